/*
 * Runs each download in a separate helper program, driven from a worker thread. Start copies the
 * properties and spawns a std::thread that blocks SIGPIPE and runs HelperRun. HelperRun writes an
 * encoded request to the helper's standard input, collects the body from its standard output and
 * reads progress, ok or error lines from its status descriptor, then waits for the helper to exit.
 * The outcome and each progress report are posted back to the object's thread as queued calls,
 * where Finish joins the thread and emits Error, DoneFile or DoneString. Abort and the destructor
 * reach the worker only through the shared Control, whose eventfd wakes its poll.
 */
#include "HTTPGet.h"

#include "BodyText.h"
#include "ChildProcess.h"
#include "fetch/FetchRequest.h"

#include <QEventLoop>
#include <QMetaMethod>
#include <QPointer>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

// What the user-interface thread and the worker share.
struct THTTPGet::Control {
    std::mutex lock;
    bool aborted = false;
    // If eventfd fails the descriptor is -1, which poll skips.
    UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};  // readable after Abort
};

namespace {

constexpr char kHelperName[] = "corvane-fetch";
// How long a helper asked to stop may take before it is killed.
constexpr int kStopGraceMs = 1000;
// Beyond the transfer's own time bound: starting, TLS set-up, ending.
constexpr std::chrono::seconds kHelperSlack(10);

// The helper beside the running program (the build tree), else in the
// libexec folder of the program's own install tree, else in the installed
// one. CORVANE_FETCH_PROGRAM names another one. Empty when there is none.
std::string helperProgram() {
    // A named helper that is not executable gives an empty path rather than falling back to the
    // search below.
    if (const char* named = std::getenv("CORVANE_FETCH_PROGRAM"); named && *named) {
        return access(named, X_OK) == 0 ? named : std::string();
    }
    std::vector<std::string> places;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string folder(self, static_cast<size_t>(length));
        // The slash is kept: /usr/bin/corvane becomes /usr/bin/.
        folder.erase(folder.rfind('/') + 1);
        places.push_back(folder + kHelperName);
        places.push_back(folder + CORVANE_FETCH_RELATIVE);
    }
    places.push_back(CORVANE_FETCH_INSTALLED);
    for (const std::string& place : places) {
        if (access(place.c_str(), X_OK) == 0) {
            return place;
        }
    }
    return {};
}

std::string bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// The file name goes only into file downloads, and every request ends with an empty kEnd field.
std::string encodeRequest(const THTTPGet::Properties& p, bool toFile) {
    using namespace fetch;
    std::string request;
    appendField(request, kUrl, bytes(p.URL));
    appendField(request, kAccept, bytes(p.AcceptTypes));
    appendField(request, kAgent, bytes(p.Agent));
    appendField(request, kUser, bytes(p.UserName));
    appendField(request, kPassword, bytes(p.Password));
    appendField(request, kReferer, bytes(p.Referer));
    appendField(request, kPost, bytes(p.PostQuery));
    if (toFile) {
        appendField(request, kFile, bytes(p.FileName));
    }
    appendField(request, kUseCache, p.UseCache ? "1" : "0");
    appendField(request, kBinaryData, p.BinaryData ? "1" : "0");
    appendField(request, kConnectTimeoutMs, std::to_string(p.ConnectTimeoutMs));
    appendField(request, kTotalTimeoutMs, std::to_string(p.TotalTimeoutMs));
    appendField(request, kMaxRedirects, std::to_string(p.MaxRedirects));
    appendField(request, kMaxStringBytes, std::to_string(p.MaxStringBytes));
    appendField(request, kParent, std::to_string(getpid()));
    appendField(request, kEnd, {});
    return request;
}

// A write to a pipe whose reader has gone fails with EPIPE; the SIGPIPE that
// comes with it is blocked on the worker thread and taken off here.
void dropPipeSignal() {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    const timespec now{0, 0};
    // A zero timeout takes any pending SIGPIPEs without ever waiting.
    while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
    }
}

// One download: corvane-fetch started, given the request, its body and
// status lines read until it ends. Runs on the worker thread, which outlives
// the helper: the helper's death signal follows the thread that started it.
class HelperRun {
  public:
    HelperRun(const THTTPGet::Properties& p, bool toFile, std::string program,
              THTTPGet::Control& control, std::function<void(qint64, qint64)> progress)
        : p_(p),
          toFile_(toFile),
          program_(std::move(program)),
          control_(control),
          progress_(std::move(progress)) {}

    THTTPGet::Outcome Run() {
        THTTPGet::Outcome outcome;
        if (program_.empty()) {
            outcome.error =
                QStringLiteral("the download helper %1 is missing").arg(QLatin1String(kHelperName));
            return outcome;
        }
        std::string error;
        // The helper gets a single argument: the status option followed by 3.
        if (!child_.Start(
                program_,
                {std::string(fetch::kStatusFdOption) + std::to_string(ChildProcess::kStatusFd)},
                error)) {
            outcome.error = QString::fromStdString(error);
            return outcome;
        }
        request_ = encodeRequest(p_, toFile_);
        const QString failure = Exchange();
        if (!failure.isEmpty()) {
            // An early end stops the helper with a grace of one second.
            child_.Stop(kStopGraceMs);
            outcome.error = failure;
            return outcome;
        }
        const int status = child_.Wait();
        const bool exitedWell = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Success needs both an ok line last and exit code 0. For a string download the byte count
        // must also match what arrived: "ok 1234" needs 1234 bytes read.
        if (final_.rfind("ok ", 0) == 0 && exitedWell) {
            outcome.bytes = std::atoll(final_.c_str() + 3);
            if (!toFile_ && outcome.bytes != body_.size()) {
                outcome.error = QStringLiteral("the download helper's answer was cut short");
                return outcome;
            }
            outcome.ok = true;
            if (!toFile_) {
                outcome.text = bodyText(body_);
            }
        } else if (final_.rfind("error ", 0) == 0) {
            outcome.error = QString::fromStdString(final_.substr(6));
        } else if (status >= 0 && WIFSIGNALED(status)) {
            outcome.error =
                QStringLiteral("the download helper ended by signal %1").arg(WTERMSIG(status));
        } else {
            outcome.error = QStringLiteral("the download helper ended without an answer");
        }
        return outcome;
    }

  private:
    // Locked because Abort sets the flag from the object's thread.
    bool Aborted() {
        std::lock_guard guard(control_.lock);
        return control_.aborted;
    }

    // Feeds the request and reads until the helper closes its pipes; the
    // reason when the download has to end early.
    QString Exchange() {
        using Clock = std::chrono::steady_clock;
        // With TotalTimeoutMs at 0 or less, poll waits without limit. A value of 30000 sets a
        // deadline 40 seconds from now, slack included.
        const bool bounded = p_.TotalTimeoutMs > 0;
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(p_.TotalTimeoutMs) + kHelperSlack;
        // Runs until the helper's output and status pipes have both closed; the input usually
        // closes well before that.
        while (child_.Output() || child_.Status()) {
            pollfd fds[4];
            nfds_t count = 0;
            // The wake descriptor is always watched, so Abort ends any wait; four slots hold it
            // and the three pipes.
            fds[count++] = {control_.wake.Get(), POLLIN, 0};
            const auto watch = [&fds, &count](const UniqueFd& fd, short events) {
                if (fd) {
                    fds[count++] = {fd.Get(), events, 0};
                }
            };
            watch(child_.Input(), POLLOUT);
            watch(child_.Output(), POLLIN);
            watch(child_.Status(), POLLIN);
            int waitMs = -1;
            if (bounded) {
                waitMs = static_cast<int>(std::max<Clock::rep>(
                    0,
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                        .count()));
            }
            // poll's count is not used: every pass tries all three pipes, which are non-blocking.
            if (poll(fds, count, waitMs) < 0 && errno != EINTR) {
                return QStringLiteral("the download helper cannot be watched");
            }
            if (Aborted()) {
                return QStringLiteral("aborted");
            }
            if (bounded && Clock::now() >= deadline) {
                return QStringLiteral("the download helper did not finish in time");
            }
            FeedRequest();
            if (!ReadBody()) {
                // Example: a MaxStringBytes of 1048576 reads as 1024 KiB.
                return QStringLiteral("the answer is longer than %1 KiB")
                    .arg(p_.MaxStringBytes / 1024);
            }
            ReadStatus();
        }
        return {};
    }

    void FeedRequest() {
        UniqueFd& input = child_.Input();
        // written_ keeps its place across passes, so a partial write resumes where it stopped.
        while (input && written_ < request_.size()) {
            const ssize_t done =
                write(input.Get(), request_.data() + written_, request_.size() - written_);
            if (done > 0) {
                written_ += static_cast<size_t>(done);
            } else if (done < 0 && errno == EINTR) {
                continue;
            } else if (done < 0 && errno == EAGAIN) {
                return;
            } else {
                dropPipeSignal();  // the helper has gone; its status tells why
                input.Reset();
                return;
            }
        }
        // Also reached when the input is already closed; the reset then does nothing.
        input.Reset();  // all written: the helper sees the end
    }

    // False when a string answer grows beyond its bound.
    bool ReadBody() {
        char block[65536];
        UniqueFd& output = child_.Output();
        // Reads until the pipe is empty or ends. For file downloads the bytes are read and
        // dropped, which keeps the pipe flowing.
        while (output) {
            const ssize_t got = read(output.Get(), block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && errno == EAGAIN) {
                return true;
            }
            if (got <= 0) {
                output.Reset();
                return true;
            }
            if (!toFile_) {
                body_.append(block, got);
                // Checked after appending, so body_ can pass the bound by up to one block before
                // the download ends.
                if (body_.size() > p_.MaxStringBytes) {
                    return false;
                }
            }
        }
        return true;
    }

    void ReadStatus() {
        char block[4096];
        UniqueFd& status = child_.Status();
        while (status) {
            const ssize_t got = read(status.Get(), block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && errno == EAGAIN) {
                break;
            }
            if (got <= 0) {
                status.Reset();
                break;
            }
            lines_.append(block, static_cast<size_t>(got));
        }
        size_t end;
        // Only whole lines are handled; anything after the last newline waits in lines_ for the
        // next read.
        while ((end = lines_.find('\n')) != std::string::npos) {
            Line(lines_.substr(0, end));
            lines_.erase(0, end + 1);
        }
    }

    void Line(const std::string& line) {
        if (line.rfind("progress ", 0) == 0) {
            long long total = -1, read = 0;
            // Example: "progress 5000 1200" gives a total of 5000 and 1200 read. progress_ is
            // empty when no slot is listening.
            if (progress_ && std::sscanf(line.c_str(), "progress %lld %lld", &total, &read) == 2) {
                progress_(total, read);
            }
        } else {
            // Any other line replaces final_, so the last such line decides the outcome.
            final_ = line;
        }
    }

    // Refers to the worker lambda's copy of the properties, which lives as long as the thread
    // does.
    const THTTPGet::Properties& p_;
    const bool toFile_;
    const std::string program_;
    THTTPGet::Control& control_;
    std::function<void(qint64, qint64)> progress_;
    ChildProcess child_;
    std::string request_;
    size_t written_ = 0;
    QByteArray body_;
    std::string lines_;
    std::string final_;  // "ok BYTES" or "error TEXT"
};

}  // namespace

THTTPGet::THTTPGet(QObject* parent) : QObject(parent) {}

THTTPGet::~THTTPGet() {
    // Abort wakes the worker, and join may then wait for the helper to stop, up to its grace
    // period. Qt drops any outcome posted to this object once the object is gone.
    Abort();
    if (worker_.joinable()) {
        worker_.join();
    }
    // Lets a waiting Start return; its QPointer then sees that the object is gone.
    if (waiting_) {
        waiting_->quit();
    }
}

void THTTPGet::GetString() {
    Start(false);
}

void THTTPGet::GetFile() {
    Start(true);
}

void THTTPGet::Abort() {
    if (!control_) {
        return;
    }
    std::lock_guard guard(control_->lock);
    control_->aborted = true;
    const uint64_t one = 1;
    // Adding 1 to the eventfd makes it readable, which wakes the worker's poll.
    [[maybe_unused]] const ssize_t ignored = write(control_->wake.Get(), &one, sizeof one);
}

void THTTPGet::Start(bool toFile) {
    // A Start made while a download runs is ignored, with no signal.
    if (busy_) {
        return;
    }
    if (worker_.joinable()) {
        worker_.join();  // the last one has ended already
    }
    busy_ = true;
    // Each download has its own Control; the worker keeps its shared copy alive even after
    // control_ is replaced.
    control_ = std::make_shared<Control>();
    const QString fileName = properties_.FileName;
    std::function<void(qint64, qint64)> progress;
    // With no slot connected to Progress, no callback is made, so the worker posts no progress
    // calls.
    if (isSignalConnected(QMetaMethod::fromSignal(&THTTPGet::Progress))) {
        progress = [this](qint64 total, qint64 read) {
            QMetaObject::invokeMethod(
                this, [this, total, read] { ReportProgress(total, read); }, Qt::QueuedConnection);
        };
    }
    // The properties are copied into the thread, so later changes do not reach this download;
    // helperProgram runs here, on the calling thread.
    worker_ = std::thread([this, copy = properties_, toFile, fileName, program = helperProgram(),
                           control = control_, progress = std::move(progress)] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // SIGPIPE is blocked for this thread only; ChildProcess resets the mask for the helper.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        HelperRun run(copy, toFile, program, *control, progress);
        const Outcome outcome = run.Run();
        QMetaObject::invokeMethod(
            this, [this, outcome, toFile, fileName] { Finish(outcome, toFile, fileName); },
            Qt::QueuedConnection);
    });
    if (!properties_.WaitThread) {
        return;
    }
    // With WaitThread set, a nested event loop runs until Finish or the destructor quits it, and
    // the result signals are emitted inside that loop.
    QEventLoop loop;
    waiting_ = &loop;
    const QPointer<THTTPGet> alive(this);
    loop.exec();
    // A slot may have deleted this object during the loop; if so, its members are not touched.
    if (alive) {
        waiting_ = nullptr;
    }
}

void THTTPGet::ReportProgress(qint64 total, qint64 read) {
    // Reports that arrive once busy_ is false are dropped.
    if (busy_) {
        emit Progress(this, total, read);
    }
}

void THTTPGet::Finish(const Outcome& outcome, bool toFile, const QString& fileName) {
    // Posting the outcome is the worker's last act, so this join returns at once or nearly so.
    if (worker_.joinable()) {
        worker_.join();
    }
    // The state is set before the signals, so slots can read the result or start another download.
    result_ = outcome.ok;
    errorText_ = outcome.error;
    busy_ = false;
    const QPointer<THTTPGet> alive(this);
    if (!outcome.ok) {
        emit Error(this);
    } else if (toFile) {
        emit DoneFile(this, fileName, outcome.bytes);
    } else {
        emit DoneString(this, outcome.text);
    }
    // A slot may delete the object; alive keeps waiting_ from being read if it does.
    if (alive && waiting_) {
        waiting_->quit();
    }
}
