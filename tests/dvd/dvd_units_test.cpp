// The pieces of DVD channels that need no pipeline: which folder is read,
// time codes, and which frame pixel a window point shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "graph/dvd_folder.h"
#include "graph/dvd_navigator.h"
#include "nerla.h"
#include "video/picture_point.h"

namespace {

// The fixture disc folder, without a final slash.
const std::string kDisc = NERLA_FIXTURES "/dvd";

TEST(DvdFolder, TriesThePathThenVideoTsAppendedDirectlyThenAsAFolder) {
    // The attempt order is the path as given, then the path with "VIDEO_TS" appended directly,
    // then with "/VIDEO_TS". A path that already ends in a slash therefore gets a doubled slash on
    // its third attempt.
    EXPECT_EQ(nerla::dvdFolderAttempts("/media/disc/"),
              (std::vector<std::string>{"/media/disc/", "/media/disc/VIDEO_TS",
                                        "/media/disc//VIDEO_TS"}));
    struct Case {
        std::string path;
        std::optional<std::string> chosen;
        size_t attempts;  // names looked at
    };
    // The chooser stops at the first name the callback accepts. For kDisc + "/", the second
    // attempt, kDisc + "/VIDEO_TS", is taken, so 2 names are seen. For kDisc alone, the second
    // attempt is kDisc + "VIDEO_TS", which is refused, so the third is taken. When no name is
    // accepted, all three are tried and the result is nullopt.
    const Case cases[] = {
        {kDisc + "/", kDisc + "/VIDEO_TS", 2},          // the final slash: the second attempt
        {kDisc, kDisc + "/VIDEO_TS", 3},                // without it: the third
        {kDisc + "/VIDEO_TS", kDisc + "/VIDEO_TS", 1},  // the folder itself
        {NERLA_FIXTURES, std::nullopt, 3},              // no DVD there
        {kDisc + "/missing", std::nullopt, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        // The callback records each name before deferring to navigatorTakes, so the test checks
        // the order of attempts as well as the choice.
        const auto chosen = nerla::chooseDvdFolder(c.path, [&](const std::string& name) {
            seen.push_back(name);
            return nerla::navigatorTakes(name);
        });
        EXPECT_EQ(chosen, c.chosen) << c.path;
        EXPECT_EQ(seen.size(), c.attempts) << c.path;
    }
}

TEST(DvdFolder, TakesNoEmptyNameNorAFileThatIsNoDisc) {
    // An empty name, the IFO file inside VIDEO_TS and the AUDIO_TS folder are all refused.
    EXPECT_FALSE(nerla::navigatorTakes(""));
    EXPECT_FALSE(nerla::navigatorTakes(kDisc + "/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_FALSE(nerla::navigatorTakes(kDisc + "/AUDIO_TS"));
}

TEST(DvdTimeCode, SecondsBecomeHoursMinutesSeconds) {
    struct Case {
        int32_t seconds;
        int32_t hours, minutes, rest;
    };
    // 3725 is 3600 + 120 + 5, which gives 1 hour, 2 minutes and 5 seconds. 86399 is the last
    // second of a day.
    const Case cases[] = {
        {3725, 1, 2, 5}, {0, 0, 0, 0}, {59, 0, 0, 59}, {3600, 1, 0, 0}, {86399, 23, 59, 59}};
    for (const Case& c : cases) {
        const nerla::DvdTimeCode code = nerla::timeCodeOf(c.seconds);
        EXPECT_EQ(code.hours, c.hours) << c.seconds;
        EXPECT_EQ(code.minutes, c.minutes) << c.seconds;
        EXPECT_EQ(code.seconds, c.rest) << c.seconds;
        // Converting back gives whole seconds times GST_SECOND, so the round trip is exact for
        // each case.
        EXPECT_EQ(nerla::clockTimeOf(code), static_cast<GstClockTime>(c.seconds) * GST_SECOND);
    }
}

TEST(PicturePoint, MapsThroughBarsAndTheViewModesHalves) {
    struct Case {
        const char* what;
        int layout, mode;
        bool swapped;
        int x, y;
        std::optional<std::array<int, 2>> frame;
    };
    // A 720x576 frame drawn in a 1920x1080 window: area {0, 180, 1920, 720},
    // as the side-by-side output of a 4:3 picture sits there (8:3).
    const std::array<int, 4> wide{0, 180, 1920, 720};
    // In side-by-side output each half is 960 wide and holds the whole frame. At x = 1666, (1666 -
    // 960) * 720 / 960 = 529.5, which becomes 529. At y = 705, (705 - 180) * 576 / 720 = 420. At x
    // = 706 in the left half the result is also 529.5, giving 529.
    const Case cases[] = {
        {"single view, right half shows the whole frame", 3, NERLA_VIEW_SIDE_BY_SIDE, false, 1666,
         705, std::array<int, 2>{529, 420}},
        {"single view, left half too", 3, NERLA_VIEW_SIDE_BY_SIDE, false, 706, 705,
         std::array<int, 2>{529, 420}},
        {"top bar", 3, NERLA_VIEW_SIDE_BY_SIDE, false, 700, 100, std::nullopt},
        {"bottom bar", 3, NERLA_VIEW_SIDE_BY_SIDE, false, 700, 900, std::nullopt},
        {"original: the whole area is the frame", 3, NERLA_VIEW_ORIGINAL, false, 960, 540,
         std::array<int, 2>{360, 288}},
        {"packed side by side: the right half is the right view", 1, NERLA_VIEW_SIDE_BY_SIDE, false,
         1440, 540, std::array<int, 2>{540, 288}},
        {"swapped: the right half is the left view", 1, NERLA_VIEW_SIDE_BY_SIDE, true, 1440, 540,
         std::array<int, 2>{180, 288}},
        {"packed top/bottom in top/bottom output: lower half, lower view", 2, NERLA_VIEW_TOP_BOTTOM,
         false, 960, 720, std::array<int, 2>{360, 432}},
        {"an anaglyph of a packed frame shows the left view's area", 1, NERLA_VIEW_RED_CYAN, false,
         960, 540, std::array<int, 2>{180, 288}},
        {"right view only", 1, NERLA_VIEW_RIGHT, false, 0, 180, std::array<int, 2>{360, 0}},
    };
    for (const Case& c : cases) {
        nerla::PictureGeometry geometry;
        geometry.area = wide;
        geometry.frameWidth = 720;
        geometry.frameHeight = 576;
        geometry.layout = c.layout;
        geometry.mode = c.mode;
        geometry.swapped = c.swapped;
        EXPECT_EQ(nerla::framePointAt(c.x, c.y, geometry), c.frame) << c.what;
    }
    // A default geometry has no frame, so every point maps to nullopt.
    nerla::PictureGeometry none;
    EXPECT_EQ(nerla::framePointAt(0, 0, none), std::nullopt) << "no frame yet";
}

}  // namespace
