// The subtitle plug-in's cue list: which cues show at a time, how a cue
// without a duration ends, loaded files beside the medium's stream, and the
// markup made of plain text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tirrow/ass_events.h"
#include "tirrow/cue_list.h"

namespace {

using tirrow::Cue;
using tirrow::CueList;

// One second in GStreamer clock time (nanoseconds), so cue times below read as seconds.
constexpr GstClockTime kS = GST_SECOND;

TEST(TirrowCues, ShowingAtATime) {
    CueList cues;
    cues.addStreamCue({1 * kS, 3 * kS, "one"});
    cues.addStreamCue({2 * kS, 4 * kS, "two"});
    cues.addLoaded({{0, 10 * kS, "file"}});
    struct Case {
        GstClockTime time;
        const char* text;
    };
    // Cue spans are half-open: at 2.5 s all three show, at 3 s "one" has ended, and at 10 s the
    // file cue has too. The loaded cue comes first, then stream cues in start order, joined by
    // newlines.
    const Case cases[] = {
        {0, "file"},           {1 * kS, "file\none"}, {2 * kS + kS / 2, "file\none\ntwo"},
        {3 * kS, "file\ntwo"},  // the end is not part of the cue
        {4 * kS, "file"},      {10 * kS, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cues.textAt(c.time), c.text) << c.time;
    }
    // Clearing the loaded cues leaves the stream cues in place; clearStream then empties what
    // remains.
    cues.clearLoaded();
    EXPECT_EQ(cues.textAt(0), "");
    EXPECT_EQ(cues.textAt(1 * kS), "one");
    cues.clearStream();
    EXPECT_EQ(cues.textAt(1 * kS), "");
}

TEST(TirrowCues, OpenCueEndsAtTheNext) {
    CueList cues;
    // A cue with no duration is given kOpenCueLength; the test expects only "next" at 2.5 s, so
    // the following cue's start cuts it off.
    cues.addStreamCue({1 * kS, 1 * kS + tirrow::kOpenCueLength, "open"});
    cues.addStreamCue({2 * kS, 3 * kS, "next"});
    EXPECT_EQ(cues.textAt(1 * kS + kS / 2), "open");
    EXPECT_EQ(cues.textAt(2 * kS + kS / 2), "next");
}

TEST(TirrowCues, PlainTextBecomesMarkup) {
    // Text in "utf8" has & and < escaped; "pango-markup" text passes through as it is.
    EXPECT_EQ(tirrow::cueMarkup("a < b & c", "utf8"), "a &lt; b &amp; c");
    EXPECT_EQ(tirrow::cueMarkup("<i>as is</i>", "pango-markup"), "<i>as is</i>");
}

TEST(TirrowCues, AssDialogueAsPlainText) {
    const std::string script =
        "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize\nStyle: Default,Arial,20\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Comment: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,not shown\n"
        "Dialogue: 0,0:00:00.50,0:00:03.00,Default,,0,0,0,,Hello {\\i1}ASS{\\i0}, friends\\Nline "
        "two\r\n"
        "Dialogue: 0,1:02:03.04,1:02:05.00,Default,,0,0,0,,a < b\n"
        "Dialogue: 0,0:00:05.00,0:00:04.00,Default,,0,0,0,,ends before it starts\n"
        "Dialogue: broken line\n";
    // Comment lines, a cue ending before it starts and a malformed line all yield nothing, which
    // leaves 2 cues. Override tags in braces are dropped, \N becomes a newline and the trailing \r
    // goes. 1:02:03.04 is 3600 + 120 + 3 = 3723 s plus 4 hundredths, that is 40 ms.
    const std::vector<Cue> cues = tirrow::assCues(script);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].start, kS / 2);
    EXPECT_EQ(cues[0].end, 3 * kS);
    EXPECT_EQ(cues[0].markup, "Hello ASS, friends\nline two");
    EXPECT_EQ(cues[1].start, 3723 * kS + 40 * GST_MSECOND);
    EXPECT_EQ(cues[1].markup, "a &lt; b");
    EXPECT_TRUE(tirrow::assCues("[Events]\nno dialogue\n").empty());
}

}  // namespace
