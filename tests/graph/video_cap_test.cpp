// The virtual camera feed: the driver protocol with the stand-in driver
// (tools/videocam-dummy) and with drivers written here that misbehave, the
// shared picture's checks, the exact copy, the scaled path and its flip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graph/video_cap_driver.h"
#include "graph/video_cap_feed.h"
#include "nerla.h"
#include "wait_until.h"

using nerla::CVideoCapDriver;
using nerla::CVideoCapFeed;
using nerla::VideoCapAddress;

namespace {

using Picture = std::vector<uint8_t>;
constexpr const char* kProductPicture = "/videoCamMappingObject";

// A folder of the test's own, removed with what is in it.
class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp replaces the six X's in place and returns null on failure; in that case path_
        // stays empty and socket() and path() build on an empty folder name.
        char pattern[] = "/tmp/nerla-videocap-XXXXXX";
        if (mkdtemp(pattern)) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        // The error_code overload keeps the destructor from throwing when the folder is already
        // gone or was never made.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // The name the driver listens on inside the folder; the exports tests point XDG_RUNTIME_DIR at
    // path(), so the exports and this helper end at the same socket file.
    std::string socket() const { return path_ + "/videoCamDummy"; }

  private:
    std::string path_;
};

// Sets (or, with null, removes) an environment variable until the end of
// the scope.
class ScopedEnv {
  public:
    // The old value is copied into a string before setenv or unsetenv runs, because getenv's
    // pointer may not survive the change; name_ keeps only the pointer, so the name passed in must
    // outlive this object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts back exactly the earlier state: the old value when there was one, otherwise the
    // variable is removed again.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A shared memory name no other test process uses.
std::string uniquePictureName() {
    // The process id keeps parallel test processes apart, and the counter keeps names within one
    // process apart: for process 4711 the first two calls give "/nerla-videocap-4711-1" and
    // "/nerla-videocap-4711-2".
    static int counter = 0;
    return "/nerla-videocap-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// The driver in `dir`, given all the time a busy machine may need to answer
// (the exports allow half a second).
VideoCapAddress addressOf(const ScratchDir& dir, const std::string& picture) {
    // Each test gets its own socket and picture name, so the drivers of different tests never see
    // each other's requests.
    VideoCapAddress address;
    address.socketPath = dir.socket();
    address.pictureName = picture;
    address.answerLimit = std::chrono::seconds(10);
    return address;
}

// The whole shared object; empty when it does not exist.
Picture readSection(const std::string& name) {
    // Opened read-only and without O_CREAT, so a missing object gives fd < 0 and an empty picture;
    // the tests use that to see an object was removed.
    const int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    Picture bytes;
    // The size comes from fstat, so the whole object is read, including any bytes past the
    // driver's picture.
    if (fstat(fd, &status) == 0) {
        bytes.resize(static_cast<size_t>(status.st_size));
        // A short read also yields an empty picture, so a caller never compares partial content.
        if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            bytes.clear();
        }
    }
    close(fd);
    return bytes;
}

// A shared object made by the test (as a driver would), removed at the end.
class TestSection {
  public:
    TestSection(std::string name, size_t bytes, uint8_t fill) : name_(std::move(name)) {
        // O_EXCL makes creation fail when the name is already taken; the failure is reported
        // through EXPECT, so the test goes on but is marked failed.
        const int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << name_;
        // Every byte is set to `fill`, so a later read shows whether a push wrote anything: an
        // untouched object reads back as `bytes` copies of `fill`.
        const Picture content(bytes, fill);
        // ftruncate gives the object its size before the bytes go in; with 0 bytes the object
        // exists but is empty.
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
        EXPECT_EQ(pwrite(fd, content.data(), bytes, 0), static_cast<ssize_t>(bytes));
        close(fd);
    }
    // Removes the name; the object itself disappears once no process has it open.
    ~TestSection() { shm_unlink(name_.c_str()); }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

// Four bytes per pixel, so 16x8 gives 512 bytes; the fixed seed gives the same picture on every
// run, and different seeds give different pictures.
Picture randomPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Picture picture(static_cast<size_t>(width) * height * 4);
    for (auto& byte : picture) {
        byte = static_cast<uint8_t>(random());
    }
    return picture;
}

// One request as it crosses the socket: three 32-bit fields, 12 bytes, read in a single recv of
// sizeof(Request).
struct Request {
    uint32_t message, wParam, lParam;
    bool operator==(const Request& other) const {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << "{" << r.message << ", " << r.wParam << ", " << r.lParam << "}";
}

// A driver written in the test, for answers the stand-in never gives: it
// may stay silent after the request, or close after half an answer.
class FakeDriver {
  public:
    // Answer sends all 8 bytes of value; Short sends only its first 4 bytes and closes; Silent
    // sends nothing and keeps the connection open.
    enum class Kind { Answer, Silent, Short };
    struct Reply {
        Kind kind;
        int64_t value;
    };
    using Replies = std::function<Reply(const Request&)>;

    // The socket is bound and listening before the thread starts, so a client that connects right
    // after construction waits in the backlog of 8 instead of being refused.
    FakeDriver(const std::string& path, Replies replies) : replies_(std::move(replies)) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
        // The pipe wakes run() out of its blocking poll; the destructor writes one byte to it.
        EXPECT_EQ(pipe2(wake_, O_CLOEXEC), 0);
        thread_ = std::thread([this] { run(); });
    }
    // The thread is woken and joined first, so held_ is no longer touched; then the held
    // connections are closed, which releases any client still waiting on a silent answer.
    ~FakeDriver() {
        const char stop = 1;
        EXPECT_EQ(write(wake_[1], &stop, 1), 1);
        thread_.join();
        for (const int held : held_) {
            close(held);
        }
        close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }
    // Returns a copy taken under the lock, since run() appends from its own thread.
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    // Serves one connection at a time: accept, read one request, record it, answer as replies_
    // decides, close; a second client waits in the backlog until the first is done.
    void run() {
        for (;;) {
            pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // Any byte on the wake pipe ends the loop, even when a client is also waiting to be
            // accepted.
            if (poll(watched, 2, -1) < 0 || watched[1].revents != 0) {
                return;
            }
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            Request request{};
            // MSG_WAITALL waits for all 12 bytes; a client that sends fewer bytes and closes is
            // dropped and not recorded.
            if (recv(client, &request, sizeof request, MSG_WAITALL) != sizeof request) {
                close(client);
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const Reply reply = replies_(request);
            if (reply.kind == Kind::Silent) {
                // Held connections are closed only by the destructor, so the client sees neither
                // an answer nor end-of-stream until then.
                held_.push_back(client);  // open and silent until the end
                continue;
            }
            // For Short, the first 4 bytes of the 64-bit value in memory order are sent, and the
            // close right after ends the stream halfway through an answer.
            const size_t bytes = reply.kind == Kind::Short ? 4 : sizeof reply.value;
            // MSG_NOSIGNAL turns a client that already left into an error from send rather than a
            // SIGPIPE that would end the test process.
            EXPECT_EQ(send(client, &reply.value, bytes, MSG_NOSIGNAL), static_cast<ssize_t>(bytes));
            close(client);
        }
    }

    Replies replies_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<int> held_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Answers a fixed size and 1 to anything else.
FakeDriver::Replies sized(int64_t width, int64_t height) {
    // Width and height are captured by value, so the callable stays valid after sized() returns;
    // every other message, the user-draw switch among them, gets 1.
    return [=](const Request& request) -> FakeDriver::Reply {
        switch (request.message) {
            case CVideoCapDriver::kWidth:
                return {FakeDriver::Kind::Answer, width};
            case CVideoCapDriver::kHeight:
                return {FakeDriver::Kind::Answer, height};
            default:
                return {FakeDriver::Kind::Answer, 1};
        }
    };
}

// The stand-in driver program, run for the test and stopped with it (or
// with the test process, should that die).
class StandIn {
  public:
    // Without `picture` it keeps the product's shared memory name.
    StandIn(const std::string& socket, const std::optional<std::string>& picture, int width,
            int height) {
        // The size is given as "WxH", for example 640x480; VIDEOCAM_DUMMY is both argv[0] and the
        // program execv runs.
        std::vector<std::string> args = {
            VIDEOCAM_DUMMY, "--no-device", "--socket",
            socket,         "--size",      std::to_string(width) + "x" + std::to_string(height)};
        if (picture) {
            args.push_back("--picture");
            args.push_back(*picture);
        }
        // argv points into the strings owned by args, which are no longer changed, so the pointers
        // stay valid up to execv.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // The parent's id is read before fork so the child can compare it after fork.
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The child gets SIGTERM when the parent dies; the getppid check covers a parent that
            // died before prctl took effect, in which case the child exits instead of running on.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) {
                _exit(1);
            }
            execv(argv[0], argv.data());
            // Reached only when execv fails; stop() then returns false, because the exit status is
            // not 0.
            _exit(127);
        }
        EXPECT_GT(pid_, 0);
    }
    ~StandIn() { stop(); }

    // Stops it; true when it ended on its own terms (status 0).
    bool stop() {
        // After the first stop pid_ is -1, so later calls, the destructor's among them, return the
        // first result without signalling again.
        if (pid_ <= 0) {
            return stopped_;
        }
        // SIGTERM, then a blocking wait; the result is true only when the program handled the
        // signal and exited with status 0, not when the signal killed it.
        kill(pid_, SIGTERM);
        int status = 0;
        stopped_ =
            waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return stopped_;
    }

  private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

// Serialises the tests that use the product's shared memory name between
// test processes (another build's run of this test, for one).
class ProductNameLock {
  public:
    ProductNameLock() {
        // flock on one fixed file in /tmp: each process that makes this lock blocks here until the
        // holder's descriptor is closed.
        fd_ = open("/tmp/nerla-videocap-product-name.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    // Closing the descriptor releases the flock.
    ~ProductNameLock() { close(fd_); }

  private:
    int fd_ = -1;
};

// Passes flip as an int, as the export takes it; the tests expect 1 when the picture landed and 0
// otherwise.
int32_t pushThroughExport(const Picture& picture, int width, int height, int flip) {
    return VideoCap_PushVideoData(picture.data(), width, height, flip);
}

// ---- No driver -----------------------------------------------------------

TEST(VideoCapNoDriver, AllFourExportsAnswerZero) {
    const ScratchDir dir;
    const std::string plainFile = dir.path() + "/plain";
    // An ordinary empty file, used below as a runtime folder, so the socket path under it cannot
    // exist.
    std::fclose(std::fopen(plainFile.c_str(), "w"));
    const std::string deadDir = dir.path() + "/dead";
    std::filesystem::create_directory(deadDir);
    {
        // A socket file that nobody listens on any more.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (deadDir + "/videoCamDummy").c_str(),
                     sizeof address.sun_path - 1);
        // bind creates the socket file; closing without listen leaves a file that no one accepts
        // on, so connecting to it fails.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    // 120 x's after the folder path make the socket path longer than sun_path can hold.
    const std::string longPath = dir.path() + "/" + std::string(120, 'x');
    const std::string fileAsDir = plainFile;  // "<file>/videoCamDummy" cannot exist
    struct Case {
        const char* what;
        const char* runtimeDir;
    };
    // Each case points XDG_RUNTIME_DIR where no driver can be reached; the c_str pointers stay
    // valid because their strings live through the loop.
    const Case cases[] = {
        {"no variable", nullptr},
        {"empty variable", ""},
        {"no socket", dir.path().c_str()},
        {"socket nobody listens on", deadDir.c_str()},
        {"not a folder", fileAsDir.c_str()},
        {"path too long for a socket", longPath.c_str()},
    };
    const Picture picture = randomPicture(16, 8, 1);
    for (const Case& c : cases) {
        // The variable is restored at the end of each pass, so no case carries over into the next
        // one or into later tests.
        const ScopedEnv env("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(VideoCap_GetWidth(), 0) << c.what;
        EXPECT_EQ(VideoCap_GetHeight(), 0) << c.what;
        EXPECT_EQ(VideoCap_SetUserDraw(1), 0) << c.what;
        EXPECT_EQ(pushThroughExport(picture, 16, 8, 0), 0) << c.what;
    }
}

// ---- Protocol --------------------------------------------------------------

TEST(VideoCapProtocol, RequestsCarryTheMessageAndTheFlag) {
    const ScratchDir dir;
    // Any other message is answered with wParam + 100, so the answer shows which flag arrived: 1
    // gives 101, 0 gives 100.
    const FakeDriver driver(dir.socket(), [](const Request& request) -> FakeDriver::Reply {
        switch (request.message) {
            case CVideoCapDriver::kWidth:
                return {FakeDriver::Kind::Answer, 1280};
            case CVideoCapDriver::kHeight:
                return {FakeDriver::Kind::Answer, 720};
            default:
                return {FakeDriver::Kind::Answer, int64_t{request.wParam} + 100};
        }
    });
    const ScopedEnv env("XDG_RUNTIME_DIR", dir.path().c_str());
    EXPECT_EQ(VideoCap_GetWidth(), 1280);
    EXPECT_EQ(VideoCap_GetHeight(), 720);
    EXPECT_EQ(VideoCap_SetUserDraw(1), 101);
    EXPECT_EQ(VideoCap_SetUserDraw(0), 100);
    // -1 goes out as 0xFFFFFFFF; an answer past 32 bits comes back as 0.
    EXPECT_EQ(VideoCap_SetUserDraw(-1), 0);
    // The requests in call order: width, height, then the three user-draw requests with the flag
    // in wParam; lParam is 0 in each.
    const std::vector<Request> expected = {
        {1389, 0, 0}, {1390, 0, 0}, {1391, 1, 0}, {1391, 0, 0}, {1391, 0xFFFFFFFFu, 0}};
    EXPECT_EQ(driver.requests(), expected);
}

TEST(VideoCapProtocol, AnswersAreReadAsOneSigned64BitNumber) {
    struct Case {
        FakeDriver::Reply reply;
        int32_t expected;
    };
    constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {{FakeDriver::Kind::Answer, 640}, 640},
        {{FakeDriver::Kind::Answer, -7}, -7},
        {{FakeDriver::Kind::Answer, kInt32Min}, std::numeric_limits<int32_t>::min()},
        {{FakeDriver::Kind::Answer, kInt32Max}, std::numeric_limits<int32_t>::max()},
        {{FakeDriver::Kind::Answer, kInt32Max + 1}, 0},
        {{FakeDriver::Kind::Answer, int64_t{640} << 32}, 0},  // not the high half's 640
        {{FakeDriver::Kind::Short, 640}, 0},                  // closed after 4 bytes
    };
    for (const Case& c : cases) {
        // A fresh folder and driver for each case, so no case's connection reaches the driver of
        // another.
        const ScratchDir dir;
        // c is captured by reference; the driver is destroyed at the end of the pass, before c
        // refers to the next case.
        const FakeDriver driver(dir.socket(), [&](const Request&) { return c.reply; });
        // The driver class is asked directly with an empty picture name, since only the answer to
        // the width request matters here.
        EXPECT_EQ(CVideoCapDriver(addressOf(dir, "")).width(), c.expected) << c.reply.value;
    }
}

TEST(VideoCapProtocol, SilentDriverCountsAsNoneAndHoldsNobody) {
    const ScratchDir dir;
    const FakeDriver driver(dir.socket(), [](const Request&) {
        return FakeDriver::Reply{FakeDriver::Kind::Silent, 0};
    });
    const ScopedEnv env("XDG_RUNTIME_DIR", dir.path().c_str());
    const Picture picture = randomPicture(16, 8, 2);
    // All four exports, the push included, wrapped to return int32_t so that each one can run on
    // its own thread.
    const std::vector<std::function<int32_t()>> calls = {
        [] { return VideoCap_GetWidth(); }, [] { return VideoCap_GetHeight(); },
        [] { return VideoCap_SetUserDraw(1); },
        [&] { return pushThroughExport(picture, 16, 8, 0); }};
    for (size_t i = 0; i < calls.size(); ++i) {
        // std::launch::async forces a separate thread, so a call stuck on the silent driver cannot
        // block the wait_for below.
        auto answer = std::async(std::launch::async, calls[i]);
        // Waiting forever for the driver would fail here, not hang the run.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << i;
        EXPECT_EQ(answer.get(), 0) << i;
    }
    // Each call reached the driver (a push stops at the width).
    EXPECT_EQ(driver.requests().size(), calls.size());
}

// ---- Shared picture checks -------------------------------------------------

TEST(VideoCapFeed, BadPicturesAreRefusedBeforeAskingTheDriver) {
    const ScratchDir dir;
    const FakeDriver driver(dir.socket(), sized(64, 48));
    // Filled with 0xAB, so any write would show in the check after the loop.
    const TestSection section(uniquePictureName(), 64 * 48 * 4, 0xAB);
    const CVideoCapFeed feed(addressOf(dir, section.name()));
    const Picture picture = randomPicture(64, 48, 3);
    struct Case {
        const uint8_t* pixels;
        int32_t width, height;
    };
    // A null picture, then zero and negative sizes, each with the other size valid.
    const Case cases[] = {{nullptr, 64, 48},
                          {picture.data(), 0, 48},
                          {picture.data(), 64, 0},
                          {picture.data(), -64, 48},
                          {picture.data(), 64, -48}};
    for (const Case& c : cases) {
        EXPECT_FALSE(feed.push(c.pixels, c.width, c.height, false)) << c.width << "x" << c.height;
    }
    // The object is unchanged and the driver got no request, so these checks run before any
    // connection is made.
    EXPECT_EQ(readSection(section.name()), Picture(64 * 48 * 4, 0xAB));
    EXPECT_TRUE(driver.requests().empty());
}

TEST(VideoCapFeed, DriverSizesTheSharedObjectCannotHoldWriteNothing) {
    // Width and height both 2147483647: each fits in 32 bits, but the picture's byte count is far
    // past what memory can address.
    constexpr int64_t kBig = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        int64_t width, height;
        std::optional<size_t> objectBytes;  // none: no object
    };
    // 64 * 48 * 4 = 12288 bytes, exactly one picture at the driver's size.
    const size_t exact = 64 * 48 * 4;
    const Case cases[] = {
        {"object one byte short", 64, 48, exact - 1},
        {"object empty", 64, 48, 0},
        {"no object", 64, 48, std::nullopt},
        {"width 0", 0, 48, exact},
        {"height 0", 64, 0, exact},
        {"negative width", -64, 48, exact},
        {"negative height", 64, -48, exact},
        {"width past 32 bits", int64_t{64} << 32, 48, exact},
        {"product past what memory can address", kBig, kBig, exact},
        {"16 GiB driver, small object", 65536, 65536, exact},
    };
    const Picture picture = randomPicture(64, 48, 4);
    for (const Case& c : cases) {
        const ScratchDir dir;
        const FakeDriver driver(dir.socket(), sized(c.width, c.height));
        const std::string name = uniquePictureName();
        // Left empty for the "no object" case; emplace builds the section in place.
        std::optional<TestSection> section;
        if (c.objectBytes) {
            section.emplace(name, *c.objectBytes, 0xAB);
        }
        const CVideoCapFeed feed(addressOf(dir, name));
        // The host's picture at the driver's size where it has one, else any.
        EXPECT_FALSE(feed.push(picture.data(), 64, 48, false)) << c.what;
        // A half-size, flipped picture takes the scaled path, so both paths are checked to refuse.
        EXPECT_FALSE(feed.push(picture.data(), 32, 24, true)) << c.what;
        if (c.objectBytes) {
            // The object must still be all 0xAB and keep its size.
            EXPECT_EQ(readSection(name), Picture(*c.objectBytes, 0xAB)) << c.what;
        }
    }
}

TEST(VideoCapFeed, LargerObjectThanTheDriverSizeTakesTheFirstBytes) {
    const ScratchDir dir;
    const FakeDriver driver(dir.socket(), sized(8, 4));
    // 100 bytes more than the 8 * 4 * 4 = 128 bytes of one picture.
    const TestSection section(uniquePictureName(), 8 * 4 * 4 + 100, 0xAB);
    const Picture picture = randomPicture(8, 4, 5);
    EXPECT_TRUE(CVideoCapFeed(addressOf(dir, section.name())).push(picture.data(), 8, 4, false));
    // Expected: the 128 pushed bytes, then the 100 untouched 0xAB bytes.
    Picture expected = picture;
    expected.resize(picture.size() + 100, 0xAB);
    EXPECT_EQ(readSection(section.name()), expected);
}

// ---- With the stand-in driver ----------------------------------------------

class VideoCapStandIn : public ::testing::Test {
  protected:
    void start(int width, int height) {
        standIn_.emplace(dir_.socket(), picture_, width, height);
        const CVideoCapDriver driver(addressOf(dir_, picture_));
        ASSERT_TRUE(testwait::until([&] { return driver.width() == width; }))
            << "the stand-in driver does not answer";
        ASSERT_EQ(driver.height(), height);
    }
    // A new feed on each call, built from the same address, so threads pushing at once never share
    // one.
    CVideoCapFeed feed() const { return CVideoCapFeed(addressOf(dir_, picture_)); }

    // dir_ is declared before standIn_, so standIn_ is destroyed first and the program stops
    // before its folder is removed.
    ScratchDir dir_;
    std::string picture_ = uniquePictureName();
    std::optional<StandIn> standIn_;
};

TEST_F(VideoCapStandIn, AnswersItsSizeAndTheUserDrawSwitch) {
    start(320, 200);
    const CVideoCapDriver driver(addressOf(dir_, picture_));
    EXPECT_EQ(driver.width(), 320);
    EXPECT_EQ(driver.height(), 200);
    EXPECT_EQ(driver.setUserDraw(1), 1);
    EXPECT_EQ(driver.setUserDraw(0), 1);
    EXPECT_EQ(readSection(picture_).size(), 320u * 200 * 4);
    // After a clean stop the driver answers 0 and its shared object is gone.
    EXPECT_TRUE(standIn_->stop());
    EXPECT_EQ(driver.width(), 0);
    EXPECT_TRUE(readSection(picture_).empty()) << "the stand-in left its shared memory behind";
}

TEST_F(VideoCapStandIn, PictureOfTheDriverSizeIsCopiedUnchangedWithOrWithoutFlip) {
    start(640, 480);
    for (const bool flip : {false, true}) {
        // A different seed for each pass, so the second read cannot pass on what the first push
        // left.
        const Picture picture = randomPicture(640, 480, flip ? 6 : 7);
        // At the driver's own size the bytes land as given, whatever flip says.
        EXPECT_TRUE(feed().push(picture.data(), 640, 480, flip));
        EXPECT_EQ(readSection(picture_), picture) << "flip " << flip;
    }
}

TEST_F(VideoCapStandIn, SmallerPictureIsScaledUpAndFlipTurnsItOver) {
    start(640, 480);
    // Blue rises to the right, green with the row in memory; red marks the
    // first 60 rows' first 80 pixels.
    const int w = 320, h = 240;
    Picture picture(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* pixel = &picture[(static_cast<size_t>(y) * w + x) * 4];
            // x * 255 / (w - 1) gives 0 at x = 0 and 255 at x = 319; the row channel does the same
            // from y = 0 to y = 239.
            pixel[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            pixel[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            pixel[2] = x < 80 && y < 60 ? 255 : 0;
            pixel[3] = 255;
        }
    }
    // 320x240 pushed into the 640x480 object doubles each side.
    ASSERT_TRUE(feed().push(picture.data(), w, h, false));
    const Picture upright = readSection(picture_);
    ASSERT_TRUE(feed().push(picture.data(), w, h, true));
    const Picture over = readSection(picture_);
    ASSERT_EQ(upright.size(), 640u * 480 * 4);
    ASSERT_EQ(over.size(), upright.size());

    // Byte c of pixel (x, y) in a 640-wide picture of four bytes per pixel.
    const auto at = [](const Picture& p, int x, int y, int c) {
        return p[(static_cast<size_t>(y) * 640 + x) * 4 + c];
    };
    // Upright: the rows keep their order in memory.
    for (int y = 0; y < 480; y += 7) {
        EXPECT_EQ(at(upright, 0, y, 0), 0);
        EXPECT_EQ(at(upright, 639, y, 0), 255);
        for (int x = 1; x < 640; ++x) {
            ASSERT_GE(at(upright, x, y, 0), at(upright, x - 1, y, 0)) << x << "," << y;
            ASSERT_EQ(at(upright, x, y, 3), 255);
        }
    }
    for (int x = 0; x < 640; x += 7) {
        EXPECT_EQ(at(upright, x, 0, 1), 0);
        EXPECT_EQ(at(upright, x, 479, 1), 255);
        for (int y = 1; y < 480; ++y) {
            ASSERT_GE(at(upright, x, y, 1), at(upright, x, y - 1, 1)) << x << "," << y;
        }
    }
    // The mark doubles in size; its edge blends over two pixels.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t red = at(upright, x, y, 2);
            // The 80x60 mark becomes 160x120; the pixels from 158 to 161 across and from 118 to
            // 121 down may blend, so red is checked only outside that band.
            if (x < 158 && y < 118) {
                ASSERT_EQ(red, 255) << x << "," << y;
            } else if (x > 161 || y > 121) {
                ASSERT_EQ(red, 0) << x << "," << y;
            }
        }
    }
    // The same picture in the opposite row order.
    const size_t stride = 640 * 4;
    for (int y = 0; y < 480; ++y) {
        // Row y of the upright picture must equal row 479 - y of the flipped one.
        ASSERT_TRUE(std::equal(upright.begin() + y * stride, upright.begin() + (y + 1) * stride,
                               over.begin() + (479 - y) * stride))
            << "row " << y;
    }
    const double sourceMean = std::accumulate(picture.begin(), picture.end(), 0.0) / picture.size();
    const double scaledMean = std::accumulate(upright.begin(), upright.end(), 0.0) / upright.size();
    // Scaling must keep the mean byte value within 1 of the source's.
    EXPECT_NEAR(scaledMean, sourceMean, 1.0);
}

TEST_F(VideoCapStandIn, ConcurrentPushesAllLand) {
    start(640, 480);
    const Picture small = randomPicture(320, 240, 8);
    const Picture exact = randomPicture(640, 480, 9);
    auto pushes = [&](const Picture& picture, int w, int h) {
        int landed = 0;
        for (int i = 0; i < 10; ++i) {
            // Each push builds its own feed; odd-numbered pushes flip.
            landed += feed().push(picture.data(), w, h, i % 2 == 1) ? 1 : 0;
        }
        return landed;
    };
    auto a = std::async(std::launch::async, pushes, std::cref(small), 320, 240);
    auto b = std::async(std::launch::async, pushes, std::cref(exact), 640, 480);
    EXPECT_EQ(a.get(), 10);
    EXPECT_EQ(b.get(), 10);
}

// The exports with the product's names: the socket in XDG_RUNTIME_DIR, the
// shared memory "/videoCamMappingObject".
TEST(VideoCapExports, ReachTheStandInDriverByTheProductNames) {
    const ProductNameLock lock;
    const ScratchDir dir;
    const ScopedEnv env("XDG_RUNTIME_DIR", dir.path().c_str());
    StandIn standIn(dir.socket(), std::nullopt, 640, 480);
    ASSERT_TRUE(testwait::until([] { return VideoCap_GetWidth() == 640; }));
    EXPECT_EQ(VideoCap_GetHeight(), 480);
    EXPECT_EQ(VideoCap_SetUserDraw(1), 1);
    const Picture picture = randomPicture(640, 480, 13);
    EXPECT_EQ(pushThroughExport(picture, 640, 480, 0), 1);
    EXPECT_EQ(readSection(kProductPicture), picture);
    // Both refused pushes leave the object as the last good push wrote it.
    EXPECT_EQ(pushThroughExport(picture, 640, 0, 0), 0);
    EXPECT_EQ(VideoCap_PushVideoData(nullptr, 640, 480, 0), 0);
    EXPECT_EQ(readSection(kProductPicture), picture);
    EXPECT_TRUE(standIn.stop());
    EXPECT_EQ(VideoCap_GetWidth(), 0);
    // After the stop the exports find no driver and a push lands nowhere.
    EXPECT_EQ(pushThroughExport(picture, 640, 480, 0), 0);
}

}  // namespace
