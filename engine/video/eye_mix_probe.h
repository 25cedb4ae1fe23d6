// Reads a paired view program's eye mix back as numbers: the program is run
// on chosen eye colours and its output taken from an integer target, so a
// view whose colour is an affine map of its two eyes can be drawn as one
// matrix over the fetched texels.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace nerla {

// color = sum over k of rows[.][k] * input[k] + rows[.][6], where input is
// (first.r, first.g, first.b, second.r, second.g, second.b) and the rows are
// the output's r, g, b, a. The eyes' alpha is 1 (in the last column).
struct EyeMix {
    static constexpr int kInputs = 6;
    std::array<std::array<float, kInputs + 1>, 4> rows{};
};

// The mix of `pairedText` (a view program as withPairFetch writes it, at eye
// factor 1): nullopt when the text does not compile in the probe, or its
// output is not affine in the eyes or changes with where in the frame it is
// drawn. Needs a current context; leaves the GL bindings it changes as they
// were.
std::optional<EyeMix> probeEyeMix(std::string_view pairedText);

}  // namespace nerla
