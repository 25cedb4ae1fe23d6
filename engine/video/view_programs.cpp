#include "video/view_programs.h"

namespace nerla {
namespace {

// The texts are composed from these pieces at compile time, so every table
// entry below reads as its formula. P is the first view, S the second; each
// is read within its own part of the frame, never past its edge.
// clang-format off
#define EYE_FACTOR "_The_Value_Of_A_Is_Set_Here_"
#define HEAD "in vec2 tex;\nout vec4 color;\n\nvoid main() {\n"
#define TAIL "}\n"

// A view read at `at` within its part of the frame: the left or right
// columns, the upper or lower rows, or the whole frame.
#define SBS_FIRST(at) "frameInColumns(" at ", 0.0, 0.5)"
#define SBS_SECOND(at) "frameInColumns(" at ", 0.5, 1.0)"
#define TB_FIRST(at) "frameInRows(" at ", 0.0, 0.5)"
#define TB_SECOND(at) "frameInRows(" at ", 0.5, 1.0)"
#define WHOLE(at) "frame(" at ")"

// Where the views are read for the output coordinate t: P and S without the
// eye factor.
#define SBS_P_AT(t) "vec2(0.5 * " t ".x, " t ".y)"
#define SBS_S0_AT(t) "vec2(0.5 * " t ".x + 0.5, " t ".y)"
#define TB_P_AT(t) "vec2(" t ".x, 0.5 * " t ".y)"
#define TB_S0_AT(t) "vec2(" t ".x, 0.5 * " t ".y + 0.5)"
#define MONO_S0_AT(t) "vec2(0.99 * " t ".x, " t ".y)"

// The views at the output coordinate t: P, S with the eye factor, S without.
#define SBS_P(t) SBS_FIRST(SBS_P_AT(t))
#define SBS_S(t) SBS_SECOND("vec2(0.5 * " t ".x *" EYE_FACTOR " + 0.5, " t ".y)")
#define SBS_S0(t) SBS_SECOND(SBS_S0_AT(t))
#define TB_P(t) TB_FIRST(TB_P_AT(t))
#define TB_S(t) TB_SECOND("vec2(" t ".x, 0.5 * " t ".y *" EYE_FACTOR " + 0.5)")
#define TB_S0(t) TB_SECOND(TB_S0_AT(t))
#define MONO_P(t) WHOLE(t)
#define MONO_S(t) WHOLE("vec2(0.99 * " t ".x *" EYE_FACTOR ", " t ".y)")
#define MONO_S0(t) WHOLE(MONO_S0_AT(t))

// l and r feed the left-eye and right-eye colour roles.
#define VIEWS(left, right) \
    "    vec4 l = " left ";\n" \
    "    vec4 r = " right ";\n"
// Side by side: black where the second view's coordinate passes the right edge.
#define SECOND_AT_EDGE SBS_SECOND("second")
#define EDGE_VIEWS(left, right) \
    "    vec2 second = vec2(0.5 * tex.x *" EYE_FACTOR " + 0.5, tex.y);\n" \
    "    if (second.x > 1.0) {\n" \
    "        color = vec4(0.0);\n" \
    "        return;\n" \
    "    }\n" \
    VIEWS(left, right)

#define BLUE_YELLOW "    color = vec4(l.r, l.g, r.b, 1.0);\n"
#define RED_CYAN "    color = vec4(l.r, r.g, r.b, 1.0);\n"
#define GREEN_MAGENTA "    color = vec4(r.r, l.g, r.b, 1.0);\n"
#define MONOCHROME \
    "    float lm = (l.r * 299.0 + l.g * 587.0 + l.b * 114.0) / 1000.0;\n" \
    "    float rm = (r.r * 299.0 + r.g * 587.0 + r.b * 114.0) / 1000.0;\n" \
    "    color = vec4(lm, rm, rm, 1.0);\n"
#define HALF_COLOUR \
    "    color = vec4((l.r * 299.0 + l.g * 587.0 + l.b * 114.0) / 1000.0, r.g, r.b, 1.0);\n"
#define OPTIMISED \
    "    color = vec4((l.g * 450.0 + l.b * 1050.0) / 1000.0, r.g, r.b, 1.0);\n"
#define DUBOIS \
    "    color = vec4(\n" \
    "        (l.r * 456.0 + l.g * 500.0 + l.b * 176.0 - r.r * 43.0 - r.g * 88.0 - r.b * 2.0) / 1000.0,\n" \
    "        (-l.r * 40.0 - l.g * 38.0 - l.b * 16.0 + r.r * 378.0 + r.g * 734.0 - r.b * 18.0) / 1000.0,\n" \
    "        (-l.r * 15.0 - l.g * 21.0 - l.b * 5.0 - r.r * 72.0 - r.g * 113.0 + r.b * 1226.0) / 1000.0,\n" \
    "        1.0);\n"

// Least-squares anaglyph matrices published by Eric Dubois for amber/blue
// (ColorCode 3-D style) and green/magenta glasses ("A projection method to
// generate anaglyph stereo images", ICASSP 2001, and his anaglyph page's
// tables for those glasses); l is the amber and the green eye.
#define AMBER_BLUE_DUBOIS \
    "    color = vec4(\n" \
    "        (l.r * 1062.0 - l.g * 205.0 + l.b * 299.0 - r.r * 16.0 - r.g * 123.0 - r.b * 17.0) / 1000.0,\n" \
    "        (-l.r * 26.0 + l.g * 908.0 + l.b * 68.0 + r.r * 6.0 + r.g * 62.0 - r.b * 17.0) / 1000.0,\n" \
    "        (-l.r * 38.0 - l.g * 173.0 + l.b * 22.0 + r.r * 94.0 + r.g * 185.0 + r.b * 911.0) / 1000.0,\n" \
    "        1.0);\n"
#define GREEN_MAGENTA_DUBOIS \
    "    color = vec4(\n" \
    "        (-l.r * 62.0 - l.g * 158.0 - l.b * 39.0 + r.r * 529.0 + r.g * 705.0 + r.b * 24.0) / 1000.0,\n" \
    "        (l.r * 284.0 + l.g * 668.0 + l.b * 143.0 - r.r * 16.0 - r.g * 15.0 - r.b * 65.0) / 1000.0,\n" \
    "        (-l.r * 15.0 - l.g * 27.0 + l.b * 21.0 + r.r * 9.0 + r.g * 75.0 + r.b * 937.0) / 1000.0,\n" \
    "        1.0);\n"

#define ANAGLYPH(views, mix) HEAD views mix TAIL
#define ONE_VIEW(view) HEAD "    color = " view ";\n" TAIL
// Two views shown in turn, each pixel read once: `later` (the right half,
// the lower half, or every other row from the top's first) shows the view
// at secondAt, the rest the view at firstAt; `read` and `parts` give both
// views' part of the frame.
#define IN_TURN(later, read, firstAt, secondAt, parts) \
    "    bool later = " later ";\n" \
    "    color = " read "(later ? " secondAt " : " firstAt parts ");\n"
// Side by side or one above the other: t is the coordinate within the half.
#define BESIDE(read, firstAt, secondAt, parts) HEAD \
    "    vec2 t = vec2(tex.x >= 0.5 ? 2.0 * tex.x - 1.0 : 2.0 * tex.x, tex.y);\n" \
    IN_TURN("tex.x >= 0.5", read, firstAt, secondAt, parts) TAIL
#define ABOVE(read, firstAt, secondAt, parts) HEAD \
    "    vec2 t = vec2(tex.x, tex.y >= 0.5 ? 2.0 * tex.y - 1.0 : 2.0 * tex.y);\n" \
    IN_TURN("tex.y >= 0.5", read, firstAt, secondAt, parts) TAIL
// Half the target height in stripe pairs: each stripe is one output row.
#define INTERLACED(read, firstAt, secondAt, parts) \
    "uniform float stripes;\n\n" HEAD \
    IN_TURN("fract(stripes * tex.y) < 0.5", read, firstAt, secondAt, parts) TAIL
// Every other screen column, or every other cell of a checkerboard, shows
// the view at secondAt: odd screen columns (or cells whose column and row
// sum to an odd number), with the row counted down the screen.
#define SCREEN_CELL "    vec2 cell = vec2(screenOrigin.x + floor(gl_FragCoord.x), screenOrigin.y - floor(gl_FragCoord.y));\n"
#define COLUMNS(read, firstAt, secondAt, parts) \
    "uniform vec2 screenOrigin;\n\n" HEAD SCREEN_CELL \
    IN_TURN("mod(cell.x, 2.0) >= 1.0", read, firstAt, secondAt, parts) TAIL
#define CHECKERBOARD(read, firstAt, secondAt, parts) \
    "uniform vec2 screenOrigin;\n\n" HEAD SCREEN_CELL \
    IN_TURN("mod(cell.x + cell.y, 2.0) >= 1.0", read, firstAt, secondAt, parts) TAIL
// The parts as read's bounds: P's first and S's later, or the other way round.
#define IN_ORDER ", later ? 0.5 : 0.0, later ? 1.0 : 0.5"
#define SWAPPED ", later ? 0.0 : 0.5, later ? 0.5 : 1.0"

// The whole frame as it is stored.
constexpr const char kPassThrough[] = HEAD "    color = frame(tex);\n" TAIL;
// clang-format on

constexpr std::array<const char*, kViewModeCount> kSideBySide = {
    kPassThrough,
    ANAGLYPH(EDGE_VIEWS(SBS_P("tex"), SECOND_AT_EDGE), BLUE_YELLOW),
    ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), RED_CYAN),
    ANAGLYPH(EDGE_VIEWS(SBS_P("tex"), SECOND_AT_EDGE), GREEN_MAGENTA),
    ONE_VIEW(SBS_P("tex")),
    ONE_VIEW(SBS_S0("tex")),
    BESIDE("frameInColumns", SBS_P_AT("t"), SBS_S0_AT("t"), IN_ORDER),
    ABOVE("frameInColumns", SBS_P_AT("t"), SBS_S0_AT("t"), IN_ORDER),
    ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), MONOCHROME),
    ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), HALF_COLOUR),
    ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), OPTIMISED),
    ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), DUBOIS),
    INTERLACED("frameInColumns", SBS_P_AT("tex"), SBS_S0_AT("tex"), IN_ORDER),
};

constexpr std::array<const char*, kViewModeCount - 1> kSideBySideSwapped = {
    kPassThrough,
    ANAGLYPH(EDGE_VIEWS(SECOND_AT_EDGE, SBS_P("tex")), BLUE_YELLOW),
    ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), RED_CYAN),
    ANAGLYPH(EDGE_VIEWS(SECOND_AT_EDGE, SBS_P("tex")), GREEN_MAGENTA),
    ONE_VIEW(SBS_S0("tex")),
    ONE_VIEW(SBS_P("tex")),
    BESIDE("frameInColumns", SBS_S0_AT("t"), SBS_P_AT("t"), SWAPPED),
    ABOVE("frameInColumns", SBS_S0_AT("t"), SBS_P_AT("t"), SWAPPED),
    ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), MONOCHROME),
    ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), HALF_COLOUR),
    ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), OPTIMISED),
    ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), DUBOIS),
};

constexpr std::array<const char*, kViewModeCount> kTopBottom = {
    kPassThrough,
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), BLUE_YELLOW),
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), RED_CYAN),
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), GREEN_MAGENTA),
    ONE_VIEW(TB_P("tex")),
    ONE_VIEW(TB_S0("tex")),
    BESIDE("frameInRows", TB_P_AT("t"), TB_S0_AT("t"), IN_ORDER),
    ABOVE("frameInRows", TB_P_AT("t"), TB_S0_AT("t"), IN_ORDER),
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), MONOCHROME),
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), HALF_COLOUR),
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), OPTIMISED),
    ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), DUBOIS),
    INTERLACED("frameInRows", TB_P_AT("tex"), TB_S0_AT("tex"), IN_ORDER),
};

constexpr std::array<const char*, kViewModeCount - 1> kTopBottomSwapped = {
    kPassThrough,
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), BLUE_YELLOW),
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), RED_CYAN),
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), GREEN_MAGENTA),
    ONE_VIEW(TB_S0("tex")),
    ONE_VIEW(TB_P("tex")),
    BESIDE("frameInRows", TB_S0_AT("t"), TB_P_AT("t"), SWAPPED),
    ABOVE("frameInRows", TB_S0_AT("t"), TB_P_AT("t"), SWAPPED),
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), MONOCHROME),
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), HALF_COLOUR),
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), OPTIMISED),
    ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), DUBOIS),
};

// A single view shows the frame twice in the output modes, either way round.
constexpr std::array<const char*, kViewModeCount> kSingleView = {
    kPassThrough,
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), BLUE_YELLOW),
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), RED_CYAN),
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), GREEN_MAGENTA),
    kPassThrough,
    kPassThrough,
    BESIDE("frame", "t", "t", ""),
    ABOVE("frame", "t", "t", ""),
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), MONOCHROME),
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), HALF_COLOUR),
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), OPTIMISED),
    ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), DUBOIS),
    INTERLACED("frame", "tex", MONO_S0_AT("tex"), ""),
};

constexpr std::array<const char*, kViewModeCount - 1> kSingleViewSwapped = {
    kPassThrough,
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), BLUE_YELLOW),
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), RED_CYAN),
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), GREEN_MAGENTA),
    kPassThrough,
    kPassThrough,
    BESIDE("frame", "t", "t", ""),
    ABOVE("frame", "t", "t", ""),
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), MONOCHROME),
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), HALF_COLOUR),
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), OPTIMISED),
    ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), DUBOIS),
};

constexpr std::array<std::array<const char*, kFurtherModeCount>, kLayoutCount> kFurtherClear = {{
    {
        COLUMNS("frameInColumns", SBS_P_AT("tex"), SBS_S0_AT("tex"), IN_ORDER),
        CHECKERBOARD("frameInColumns", SBS_P_AT("tex"), SBS_S0_AT("tex"), IN_ORDER),
        ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), AMBER_BLUE_DUBOIS),
        ANAGLYPH(VIEWS(SBS_P("tex"), SBS_S("tex")), GREEN_MAGENTA_DUBOIS),
    },
    {
        COLUMNS("frameInRows", TB_P_AT("tex"), TB_S0_AT("tex"), IN_ORDER),
        CHECKERBOARD("frameInRows", TB_P_AT("tex"), TB_S0_AT("tex"), IN_ORDER),
        ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), AMBER_BLUE_DUBOIS),
        ANAGLYPH(VIEWS(TB_P("tex"), TB_S("tex")), GREEN_MAGENTA_DUBOIS),
    },
    {
        COLUMNS("frame", "tex", MONO_S0_AT("tex"), ""),
        CHECKERBOARD("frame", "tex", MONO_S0_AT("tex"), ""),
        ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), AMBER_BLUE_DUBOIS),
        ANAGLYPH(VIEWS(MONO_P("tex"), MONO_S("tex")), GREEN_MAGENTA_DUBOIS),
    },
}};

constexpr std::array<std::array<const char*, kFurtherModeCount>, kLayoutCount> kFurtherSet = {{
    {
        COLUMNS("frameInColumns", SBS_S0_AT("tex"), SBS_P_AT("tex"), SWAPPED),
        CHECKERBOARD("frameInColumns", SBS_S0_AT("tex"), SBS_P_AT("tex"), SWAPPED),
        ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), AMBER_BLUE_DUBOIS),
        ANAGLYPH(VIEWS(SBS_S("tex"), SBS_P("tex")), GREEN_MAGENTA_DUBOIS),
    },
    {
        COLUMNS("frameInRows", TB_S0_AT("tex"), TB_P_AT("tex"), SWAPPED),
        CHECKERBOARD("frameInRows", TB_S0_AT("tex"), TB_P_AT("tex"), SWAPPED),
        ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), AMBER_BLUE_DUBOIS),
        ANAGLYPH(VIEWS(TB_S("tex"), TB_P("tex")), GREEN_MAGENTA_DUBOIS),
    },
    {
        COLUMNS("frame", MONO_S0_AT("tex"), "tex", ""),
        CHECKERBOARD("frame", MONO_S0_AT("tex"), "tex", ""),
        ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), AMBER_BLUE_DUBOIS),
        ANAGLYPH(VIEWS(MONO_S("tex"), MONO_P("tex")), GREEN_MAGENTA_DUBOIS),
    },
}};

constexpr std::array<const char*, kLayoutCount> kInterlacedSwapped = {
    INTERLACED("frameInColumns", SBS_S0_AT("tex"), SBS_P_AT("tex"), SWAPPED),
    INTERLACED("frameInRows", TB_S0_AT("tex"), TB_P_AT("tex"), SWAPPED),
    INTERLACED("frame", MONO_S0_AT("tex"), "tex", ""),
};

#undef EYE_FACTOR
#undef HEAD
#undef TAIL
#undef SBS_FIRST
#undef SBS_SECOND
#undef TB_FIRST
#undef TB_SECOND
#undef WHOLE
#undef SBS_P
#undef SBS_S
#undef SBS_S0
#undef TB_P
#undef TB_S
#undef TB_S0
#undef MONO_P
#undef MONO_S
#undef MONO_S0
#undef VIEWS
#undef SECOND_AT_EDGE
#undef EDGE_VIEWS
#undef BLUE_YELLOW
#undef RED_CYAN
#undef GREEN_MAGENTA
#undef MONOCHROME
#undef HALF_COLOUR
#undef OPTIMISED
#undef DUBOIS
#undef AMBER_BLUE_DUBOIS
#undef GREEN_MAGENTA_DUBOIS
#undef SCREEN_CELL
#undef COLUMNS
#undef CHECKERBOARD
#undef ANAGLYPH
#undef ONE_VIEW
#undef BESIDE
#undef ABOVE
#undef INTERLACED
#undef IN_TURN
#undef IN_ORDER
#undef SWAPPED
#undef SBS_P_AT
#undef SBS_S0_AT
#undef TB_P_AT
#undef TB_S0_AT
#undef MONO_S0_AT

constexpr ViewProgramTable kStored = {
    {kSideBySide, kTopBottom, kSingleView},
    {kSideBySideSwapped, kTopBottomSwapped, kSingleViewSwapped},
    kInterlacedSwapped,
    kFurtherClear,
    kFurtherSet,
};

constexpr std::string_view kQuadVertex = R"(#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
uniform mat4 colorMatrix;
uniform float eyeFactorSetting;
out vec2 tex;
flat out mat4 texelToRgb;
flat out float eyeFactor;

void main() {
    tex = texcoord;
    texelToRgb = colorMatrix;
    eyeFactor = eyeFactorSetting;
    gl_Position = vec4(position, 1.0);
}
)";

}  // namespace

const char* ViewProgramTable::text(bool swap, int layout, int mode) const {
    if (layout < 1 || layout > kLayoutCount || mode < 0 || mode >= NERLA_VIEW_MODE_END) {
        return nullptr;
    }
    const size_t row = static_cast<size_t>(layout - 1);
    if (mode >= kViewModeCount) {
        const size_t further = static_cast<size_t>(mode - kViewModeCount);
        return swap ? furtherSet[row][further] : furtherClear[row][further];
    }
    if (!swap) {
        return swapClear[row][static_cast<size_t>(mode)];
    }
    if (mode == kInterlacedMode) {
        return interlacedSwapped[row];
    }
    return swapSet[row][static_cast<size_t>(mode)];
}

const ViewProgramTable& storedViewPrograms() {
    return kStored;
}

bool usesEyeFactor(int mode) {
    switch (mode) {
        case NERLA_VIEW_BLUE_YELLOW:
        case NERLA_VIEW_RED_CYAN:
        case NERLA_VIEW_GREEN_MAGENTA:
        case NERLA_VIEW_RED_CYAN_MONO:
        case NERLA_VIEW_HALF_COLOUR:
        case NERLA_VIEW_OPTIMISED:
        case NERLA_VIEW_DUBOIS:
        case NERLA_VIEW_AMBER_BLUE_DUBOIS:
        case NERLA_VIEW_GREEN_MAGENTA_DUBOIS:
            return true;
        default:
            return false;
    }
}

std::string withEyeFactorUniform(std::string_view text) {
    std::string copy(text);
    const size_t at = copy.find(kEyeFactorPlaceholder);
    if (at != std::string::npos) {
        copy.replace(at, kEyeFactorPlaceholder.size(), std::string(" ") + kEyeFactorUniform);
    }
    return copy;
}

std::string_view quadVertexSource() {
    return kQuadVertex;
}

}  // namespace nerla
