// DVD channels on the fixture disc: opening, the navigator's commands, the
// disc's queries, and a click on a menu button in a side-by-side view.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"
#include "wait_until.h"

namespace {

using std::chrono::seconds;

// The flags every open() in this file passes unless a caller gives others; the UTF-16 case later
// ORs bit 31 onto this same value.
constexpr uint32_t kSingleView = 0x876543;
// The fixture disc folder, kept without a final slash so cases can append "/", "/VIDEO_TS" or
// "/missing" to it.
const std::string kDisc = NERLA_FIXTURES "/dvd";

// One report from the message hook, copied so that it outlives the call that delivered it.
struct Message {
    std::string caption;
    std::string text;
};
// Every report the hook has received in the current test, in arrival order. It is a global because
// the hook is a plain function pointer with no capture. SetUp empties it, and
// JumpsBetweenChaptersAndTimes relies on it staying empty until the one failing jump.
std::vector<Message> messages;

// Copies both C strings into std::string. The user pointer is ignored, since SetUp registers
// nullptr.
void NERLA_CALL onMessage(const char* caption, const char* text, void* /*user*/) {
    messages.push_back({caption, text});
}

// The presented picture's colour at (x, y): blue, red, green as 0xRRGGBB.
std::optional<uint32_t> colourAt(NerlaHandle channel, int x, int y) {
    // A fresh bitmap is fetched on each call and freed before returning, so only the copied colour
    // leaves this function. The answer is nullopt when the channel yields no bitmap.
    NerlaBitmap* bitmap = Nerla_ChannelGetBitmap(channel, 0);
    if (!bitmap) {
        return std::nullopt;
    }
    std::optional<uint32_t> colour;
    // A point outside the bitmap also gives nullopt, but the bitmap is still freed below.
    if (x < bitmap->width && y < bitmap->height) {
        // Pixels take 4 bytes each, and rows lie stride bytes apart. The size_t cast keeps y *
        // stride out of int arithmetic.
        const uint8_t* p = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride + x * 4;
        // Bytes in memory order blue, green, red are packed as 0xRRGGBB. For example, bytes {0x20,
        // 0x40, 0xC0, ...} give 0xC04020.
        colour = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    Nerla_FreeMem(bitmap);
    return colour;
}

// Only blue above 150 and red below 90 are checked; green is ignored. For 0x2040C8, blue is 200
// and red is 32, so the answer is true. Nullopt gives false.
bool isBlue(std::optional<uint32_t> c) {
    return c && (*c & 0xff) > 150 && (*c >> 16) < 90;
}

// The mirror of isBlue: red above 150 and blue below 90, with green ignored.
bool isRed(std::optional<uint32_t> c) {
    return c && (*c >> 16) > 150 && (*c & 0xff) < 90;
}

// A missing colour is never grey.
bool isGrey(std::optional<uint32_t> c) {
    if (!c) {
        return false;
    }
    const int r = static_cast<int>(*c >> 16);
    const int b = static_cast<int>(*c & 0xff);
    // Red and blue must both lie strictly between 100 and 160, and green is not checked. For
    // 0x808080 both are 128, so the answer is true.
    return r > 100 && r < 160 && b > 100 && b < 160;
}

class DvdChannel : public testing::Test {
  protected:
    // The library must start before anything else runs. The report list is emptied before the hook
    // is installed, so each test sees only its own reports.
    void SetUp() override {
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        messages.clear();
        Nerla_SetMessageHook(&onMessage, nullptr);
    }
    // Undoes SetUp in reverse: the hook is removed first, then the library is stopped.
    void TearDown() override {
        Nerla_SetMessageHook(nullptr, nullptr);
        Nerla_Free();
    }

    NerlaHandle open(const std::string& path, uint32_t flags = kSingleView) {
        // The two zeros are passed unchanged. A channel that fails to open comes back as 0, which
        // the first test relies on.
        return Nerla_StreamCreateDVD(path.c_str(), 0, 0, flags);
    }

    // Reads the navigator's state directly rather than through the C interface. The answer is
    // nullopt when the handle names no channel, or when withDvd hands over a null navigator. The
    // ChannelUse is held for the whole withDvd call.
    std::optional<int32_t> chapter(NerlaHandle channel) {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return std::nullopt;
        }
        return target->withDvd(
            [](nerla::DvdNavigator* dvd) { return dvd ? dvd->currentChapter() : std::nullopt; });
    }
    // The same lookup as chapter(), returning the current title instead. The menu tests expect 0
    // there.
    std::optional<int32_t> title(NerlaHandle channel) {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return std::nullopt;
        }
        return target->withDvd(
            [](nerla::DvdNavigator* dvd) { return dvd ? dvd->currentTitle() : std::nullopt; });
    }
};

TEST_F(DvdChannel, OpensAFolderWithOrWithoutItsFinalSlashAndNothingElse) {
    struct Case {
        std::string path;
        bool opens;
    };
    // A disc folder opens with or without its final slash, and so does its VIDEO_TS folder. The
    // fixtures root, a missing folder and an mp4 file all fail.
    const Case cases[] = {{kDisc + "/", true},         {kDisc, true},
                          {kDisc + "/VIDEO_TS", true}, {NERLA_FIXTURES, false},
                          {kDisc + "/missing", false}, {NERLA_FIXTURES "/2d.mp4", false}};
    for (const Case& c : cases) {
        const NerlaHandle channel = open(c.path);
        // Streaming the path names the failing case in the output.
        EXPECT_EQ(channel != 0, c.opens) << c.path;
        if (channel) {
            // Each channel that opens must also leave NERLA_OK as the error code and start out
            // stopped.
            EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
            EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_STOPPED);
            EXPECT_EQ(Nerla_StreamFree(channel), 1);
        }
    }
    // UTF-16 names by bit 31.
    std::u16string wide(kDisc.begin(), kDisc.end());
    const NerlaHandle channel =
        Nerla_StreamCreateDVD(wide.c_str(), 0, 0, kSingleView | 0x80000000u);
    EXPECT_NE(channel, 0u);
    Nerla_StreamFree(channel);
}

TEST_F(DvdChannel, AnswersTheDiscsQueries) {
    const NerlaHandle channel = open(kDisc);
    ASSERT_NE(channel, 0u);
    // Before play, the fixture disc answers fixed values. 0x10030 answers 2 for arguments 1 and 2,
    // and -1 for 0 and 3.
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10020, 0), 2);
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10030, 1), 2);
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10030, 2), 2);
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10030, 3), -1);
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10030, 0), -1);
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10040, 0), 0);
    // In the menu no title plays.
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10010, 145), -1);
    // Waits up to 20 seconds for the pixel at (480, 300) to turn grey, which marks the menu being
    // shown.
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(testwait::until([&] { return isGrey(colourAt(channel, 480, 300)); }, seconds(20)));
    // The menu holds still: the navigator takes no jump there.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 104, 2), 0);
    EXPECT_EQ(title(channel), 0);
    // Command 23 leaves the menu, and the title is polled until it reaches 1. Only then does
    // property 104 with argument 2 succeed and move playback on to title 2.
    ASSERT_EQ(Nerla_DVDChannelMenu(channel, 23, 0, 0), 1);
    ASSERT_TRUE(testwait::until([&] { return title(channel) == 1; }, seconds(20)));
    ASSERT_EQ(Nerla_DVDSetProperty(channel, 104, 2), 1);
    EXPECT_TRUE(testwait::until([&] { return title(channel) == 2; }, seconds(20)));
    // The current title's length whatever the argument.
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10010, 145), 4);
    EXPECT_EQ(Nerla_DVDGetProperty(channel, 0x10010, 146), 4);
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 104, 3), 0) << "no third title";
}

TEST_F(DvdChannel, OtherChannelsAnswerZero) {
    const NerlaHandle file = Nerla_StreamCreateFile(NERLA_FIXTURES "/2d.mp4", 0, 0, 0);
    ASSERT_NE(file, 0u);
    // A file channel answers 0 to every DVD query, setter and menu command. The error code is not
    // checked for these calls.
    for (int32_t property : {0x10010, 0x10020, 0x10030}) {
        EXPECT_EQ(Nerla_DVDGetProperty(file, property, 145), 0) << property;
    }
    for (int32_t property : {100, 101, 102, 103, 104, 105, 146}) {
        EXPECT_EQ(Nerla_DVDSetProperty(file, property, 1), 0) << property;
    }
    for (int32_t command : {21, 22, 23, 24}) {
        EXPECT_EQ(Nerla_DVDChannelMenu(file, command, 1, 1), 0) << command;
    }
    // 0x7fffffff was never issued as a handle, so this call must set the handle error as well as
    // answering 0.
    EXPECT_EQ(Nerla_DVDGetProperty(0x7fffffff, 0x10020, 0), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

TEST_F(DvdChannel, MovesTheHighlightOnlyInTheFourDirections) {
    const NerlaHandle channel = open(kDisc);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // These answers are checked right after Play, without waiting for the picture. Arguments 0 to
    // 3 are accepted; 7, -1 and 4 are refused.
    for (int32_t a : {0, 1, 2, 3}) {
        EXPECT_EQ(Nerla_DVDChannelMenu(channel, 24, a, 0), 1) << a;
    }
    for (int32_t a : {7, -1, 4}) {
        EXPECT_EQ(Nerla_DVDChannelMenu(channel, 24, a, 0), 0) << a;
    }
    // An unknown command and an unknown property number are both refused with 0.
    EXPECT_EQ(Nerla_DVDChannelMenu(channel, 25, 0, 0), 0);
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 99, 0), 0);
}

TEST_F(DvdChannel, JumpsBetweenChaptersAndTimes) {
    const NerlaHandle channel = open(kDisc);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    ASSERT_TRUE(testwait::until([&] { return isGrey(colourAt(channel, 480, 300)); }, seconds(20)));
    // Leaving the menu puts playback at title 1, chapter 1, which is the starting point for every
    // jump below.
    ASSERT_EQ(Nerla_DVDChannelMenu(channel, 23, 0, 0), 1);
    ASSERT_TRUE(testwait::until([&] { return title(channel) == 1; }, seconds(20)));
    EXPECT_EQ(chapter(channel), 1);
    // Properties 102 and 103 step forward and back one chapter. Each check polls for up to 20
    // seconds rather than reading the chapter just once.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 102, 0), 1);
    EXPECT_TRUE(testwait::until([&] { return chapter(channel) == 2; }, seconds(20)));
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 103, 0), 1);
    EXPECT_TRUE(testwait::until([&] { return chapter(channel) == 1; }, seconds(20)));
    // 2 seconds is where the second chapter starts.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 146, 2), 1);
    EXPECT_TRUE(testwait::until([&] { return chapter(channel) == 2; }, seconds(20)));
    // Property 105 with argument 1 goes straight to chapter 1.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 105, 1), 1);
    EXPECT_TRUE(testwait::until([&] { return chapter(channel) == 1; }, seconds(20)));
    // None of the successful jumps above sent a report through the hook.
    EXPECT_TRUE(messages.empty());
    // A chapter the title lacks: 0, told through the message hook.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 105, 9), 0);
    ASSERT_EQ(messages.size(), 1u);
    // Only the caption is checked, not the text.
    EXPECT_EQ(messages[0].caption, "Error!");
    // Far past the title's end.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 146, 3725), 0);
    // A negative time is refused too. The report list is not checked again after this call.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 146, -1), 0);
    // Back to the menus.
    EXPECT_EQ(Nerla_DVDSetProperty(channel, 101, 0), 1);
    EXPECT_TRUE(testwait::until([&] { return title(channel) == 0; }, seconds(20)));
}

// The side-by-side output of a 4:3 frame in the 1920x1080 picture a channel
// without a window draws: 8:3, bars of 180 rows above and below, the whole
// frame in each half. The second button (420..640, 360..480 in the frame)
// is under (1666, 705) in the right half.
TEST_F(DvdChannel, AClickOnTheSecondButtonInASideBySideViewStartsItsTitle) {
    const NerlaHandle channel = open(kDisc);
    ASSERT_NE(channel, 0u);
    // Set before Play, so the very first picture already has the layout that the click coordinates
    // assume.
    ASSERT_EQ(Nerla_ChannelSetAttribute(channel, 5, 6.0f), 1);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // The menu's grey, in the left copy of the frame.
    ASSERT_TRUE(testwait::until([&] { return isGrey(colourAt(channel, 480, 300)); }, seconds(20)));
    // On the bars nothing is pressed.
    EXPECT_EQ(Nerla_DVDChannelMenu(channel, 22, 1666, 100), 0);
    // Commands 21 and 22 each answer 1 at the same point over the second button.
    EXPECT_EQ(Nerla_DVDChannelMenu(channel, 21, 1666, 705), 1);
    EXPECT_EQ(Nerla_DVDChannelMenu(channel, 22, 1666, 705), 1);
    // Title 2 is blue (title 1 red): in both halves.
    EXPECT_TRUE(testwait::until(
        [&] { return isBlue(colourAt(channel, 480, 540)) && isBlue(colourAt(channel, 1440, 540)); },
        seconds(20)));
    // Ruling out red rules out title 1.
    EXPECT_FALSE(isRed(colourAt(channel, 480, 540)));
    EXPECT_EQ(title(channel), 2);
}

}  // namespace
