// The stored GLSL ES texts of the view modes, indexed by swap state, source
// layout and view mode, and the eye factor put into a copy as a uniform.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "nerla.h"

namespace nerla {

inline constexpr std::string_view kEyeFactorPlaceholder = "_The_Value_Of_A_Is_Set_Here_";
inline constexpr int kViewModeCount = NERLA_VIEW_MODE_COUNT;
inline constexpr int kInterlacedMode = NERLA_VIEW_INTERLACED;
inline constexpr int kLayoutCount = 3;
// The outputs after the first thirteen: column-interleaved, checkerboard,
// amber/blue and green/magenta Dubois.
inline constexpr int kFurtherModeCount = NERLA_VIEW_MODE_END - NERLA_VIEW_MODE_COUNT;

// Each text is the fragment stage after the frame sampling functions: it
// reads `in vec2 tex`, writes `out vec4 color` and reads each view it shows
// within its part of the frame (frameInColumns, frameInRows, or frame for
// the whole).
struct ViewProgramTable {
    // Swap flag clear, per layout (1 side by side, 2 top/bottom, 3 single view).
    std::array<std::array<const char*, kViewModeCount>, kLayoutCount> swapClear;
    // Swap flag set: no interlaced entry, see interlacedSwapped.
    std::array<std::array<const char*, kViewModeCount - 1>, kLayoutCount> swapSet;
    // Interlaced with the swap flag set: the rows of the two views exchanged.
    std::array<const char*, kLayoutCount> interlacedSwapped;
    // Modes from kViewModeCount up, per layout, swap flag clear and set.
    std::array<std::array<const char*, kFurtherModeCount>, kLayoutCount> furtherClear;
    std::array<std::array<const char*, kFurtherModeCount>, kLayoutCount> furtherSet;

    // layout 1..3, mode 0..NERLA_VIEW_MODE_END - 1.
    const char* text(bool swap, int layout, int mode) const;
};

const ViewProgramTable& storedViewPrograms();

// The anaglyph modes, whose texts carry the eye-factor placeholder.
bool usesEyeFactor(int mode);

// The name the texts read the eye factor by, declared by
// kEyeFactorDeclaration (put in front of the text) as the vertex stage's
// flat varying; the program takes it in the vertex stage's uniform
// kEyeFactorSetting, so a new factor changes no program.
inline constexpr const char* kEyeFactorUniform = "eyeFactor";
inline constexpr std::string_view kEyeFactorDeclaration = "flat in float eyeFactor;\n";
inline constexpr const char* kEyeFactorSetting = "eyeFactorSetting";

// The interleaved outputs read the screen position of the target's
// bottom-left pixel (its column, and its row counted downwards) from this
// uniform vec2, so each eye keeps its screen columns and cells.
inline constexpr const char* kScreenOriginUniform = "screenOrigin";

// A copy of `text` with the first placeholder replaced by a space and the
// eye factor's uniform.
std::string withEyeFactorUniform(std::string_view text);

// The vertex stage shared by all view programs: clip-space position at
// location 0, texture coordinate at location 1, passed on as `tex`. It hands
// the per-draw values to the fragments as flat varyings, set once per
// primitive instead of read per fragment: the eye factor and the frame
// sampling's colour matrix (uniform `colorMatrix`, varying `texelToRgb`).
std::string_view quadVertexSource();

}  // namespace nerla
