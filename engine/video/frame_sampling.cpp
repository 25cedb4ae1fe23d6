#include "video/frame_sampling.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace nerla {
namespace {

#define HEAD                                                          \
    "#version 300 es\nprecision highp float;\nprecision highp int;\n" \
    "uniform highp sampler2D plane0;\n"
#define FRAME                                                                      \
    "flat in mat4 texelToRgb;  // to full-range RGB, colour controls included\n\n" \
    "vec4 frame(vec2 c) {\n    return vec4((texelToRgb * vec4(fetch(c), 1.0)).rgb, 1.0);\n}\n\n"
// A view read within its columns (side by side) or rows (top/bottom) of the
// frame: each plane's coordinate kept half a texel inside them, so the
// filter never reaches the other view. The sampler clamps to the frame's
// own edges.
#define WITHIN(fetchColumns, fetchRows)                                              \
    "uniform vec4 halfTexels;  // half a texel of plane 0 (xy) and plane 1 (zw)\n\n" \
    "vec4 frameInColumns(vec2 c, float first, float last) {\n" fetchColumns          \
    "    return vec4((texelToRgb * vec4(texel, 1.0)).rgb, 1.0);\n}\n\n"              \
    "vec4 frameInRows(vec2 c, float first, float last) {\n" fetchRows                \
    "    return vec4((texelToRgb * vec4(texel, 1.0)).rgb, 1.0);\n}\n\n"
#define PLANE_COLUMN(plane, margin) \
    "texture(" plane ", vec2(clamp(c.x, first + " margin ", last - " margin "), c.y))"
#define PLANE_ROW(plane, margin) \
    "texture(" plane ", vec2(c.x, clamp(c.y, first + " margin ", last - " margin ")))"

constexpr char kSemiPlanar[] = HEAD
    "uniform highp sampler2D plane1;\n\n"
    "vec3 fetch(vec2 c) {\n    return vec3(texture(plane0, c).r, texture(plane1, "
    "c).rg);\n}\n\n" FRAME WITHIN(
        "    vec3 texel = vec3(" PLANE_COLUMN("plane0", "halfTexels.x") ".r,\n"
        "                      " PLANE_COLUMN("plane1", "halfTexels.z") ".rg);\n",
        "    vec3 texel = vec3(" PLANE_ROW("plane0", "halfTexels.y") ".r,\n"
        "                      " PLANE_ROW("plane1", "halfTexels.w") ".rg);\n");
constexpr char kRgb[] =
    HEAD "\nvec3 fetch(vec2 c) {\n    return texture(plane0, c).rgb;\n}\n\n" FRAME WITHIN(
        "    vec3 texel = " PLANE_COLUMN("plane0", "halfTexels.x") ".rgb;\n",
        "    vec3 texel = " PLANE_ROW("plane0", "halfTexels.y") ".rgb;\n");
// The eye is told by the coordinate's half along the paired axis; both eyes
// come from the one fetch at the view's own coordinate. The pairs hold each
// eye's edge texels past its edges: a view needs no clamp.
constexpr char kEyePairs[] = HEAD
    "uniform highp sampler2D plane1;\n"
    "uniform vec4 lumaMap;    // view coordinate to pair texture: t * xy + zw\n"
    "uniform vec4 chromaMap;\n"
    "uniform vec2 eyeAxis;    // (1, 0) side by side, (0, 1) top/bottom\n"
    "vec4 lumaPair;\nvec4 chromaPair;\n\n"
    "void fetchPairs(vec2 t) {\n"
    "    lumaPair = texture(plane0, t * lumaMap.xy + lumaMap.zw);\n"
    "    chromaPair = texture(plane1, t * chromaMap.xy + chromaMap.zw);\n}\n\n"
    "vec3 fetch(vec2 c) {\n"
    "    return dot(c, eyeAxis) < 0.5 ? vec3(lumaPair.r, chromaPair.rg)\n"
    "                                 : vec3(lumaPair.g, chromaPair.ba);\n}\n\n" FRAME
    "vec4 frameInColumns(vec2 c, float first, float last) {\n    return frame(c);\n}\n\n"
    "vec4 frameInRows(vec2 c, float first, float last) {\n    return frame(c);\n}\n\n"
    // Calls at the eyes' own coordinates skip the test above.
    "vec4 firstEye() {\n"
    "    return vec4((texelToRgb * vec4(lumaPair.r, chromaPair.rg, 1.0)).rgb, 1.0);\n}\n\n"
    "vec4 secondEye() {\n"
    "    return vec4((texelToRgb * vec4(lumaPair.g, chromaPair.ba, 1.0)).rgb, 1.0);\n}\n\n";

constexpr std::string_view kMainOpening = "void main() {\n";
// The calls the view programs make at each eye's coordinate (the second with
// its eye factor, as withEyeFactorUniform writes it), side by side and
// top/bottom; in paired programs they read the eye without the test.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEyeCalls = {{
    {"frameInColumns(vec2(0.5 * tex.x, tex.y), 0.0, 0.5)", "firstEye()"},
    {"frameInColumns(vec2(0.5 * tex.x * eyeFactor + 0.5, tex.y), 0.5, 1.0)", "secondEye()"},
    {"frameInColumns(second, 0.5, 1.0)", "secondEye()"},
    {"frameInRows(vec2(tex.x, 0.5 * tex.y), 0.0, 0.5)", "firstEye()"},
    {"frameInRows(vec2(tex.x, 0.5 * tex.y * eyeFactor + 0.5), 0.5, 1.0)", "secondEye()"},
}};

#undef HEAD
#undef FRAME
#undef WITHIN
#undef PLANE_COLUMN
#undef PLANE_ROW

constexpr double kVideoBlack = 16.0 / 255.0;
constexpr double kVideoScale = 219.0 / 255.0;
constexpr double kChromaZero = 128.0 / 255.0;
// Video-range chroma spans 224 steps where luma spans 219.
constexpr double kChromaRange = 219.0 / 224.0;

// Row-major affine maps of (x, y, z, 1).
struct Affine {
    double m[4][4];

    static Affine identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

    Affine operator*(const Affine& next) const {
        Affine product{};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                for (int k = 0; k < 4; ++k) {
                    product.m[r][c] += m[r][k] * next.m[k][c];
                }
            }
        }
        return product;
    }
};

// (Y, Cb - zero, Cr - zero) to video-range RGB, from the luma weights.
struct Weights {
    double kr, kb;

    double kg() const { return 1.0 - kr - kb; }
    double redFromCr() const { return 2.0 * (1.0 - kr) * kChromaRange; }
    double blueFromCb() const { return 2.0 * (1.0 - kb) * kChromaRange; }
    double greenFromCb() const { return -2.0 * (1.0 - kb) * kb / kg() * kChromaRange; }
    double greenFromCr() const { return -2.0 * (1.0 - kr) * kr / kg() * kChromaRange; }
};

Weights weightsOf(ColorMatrix matrix) {
    switch (matrix) {
        case ColorMatrix::Bt601:
            return {0.299, 0.114};
        case ColorMatrix::Bt2020:
            return {0.2627, 0.0593};
        case ColorMatrix::Bt709:
            break;
    }
    return {0.2126, 0.0722};
}

Affine toRgb(const Weights& w) {
    return {{{1, 0, w.redFromCr(), 0},
             {1, w.greenFromCb(), w.greenFromCr(), 0},
             {1, w.blueFromCb(), 0, 0},
             {0, 0, 0, 1}}};
}

// Video-range RGB to (Y, Cb - zero, Cr - zero): the inverse of toRgb.
Affine fromRgb(const Weights& w) {
    const double kg = w.kg();
    return {{{w.kr, kg, w.kb, 0},
             {-w.kr / w.blueFromCb(), -kg / w.blueFromCb(), (1.0 - w.kb) / w.blueFromCb(), 0},
             {(1.0 - w.kr) / w.redFromCr(), -kg / w.redFromCr(), -w.kb / w.redFromCr(), 0},
             {0, 0, 0, 1}}};
}

Affine controlsOf(const ColorControls& controls) {
    const double hue = controls.hue * std::numbers::pi / 180.0;
    const double c = std::cos(hue) * controls.saturation;
    const double s = std::sin(hue) * controls.saturation;
    const double k = controls.contrast;
    return {{{k, 0, 0, kVideoBlack * (1.0 - k) + controls.brightness / 255.0},
             {0, c, -s, 0},
             {0, s, c, 0},
             {0, 0, 0, 1}}};
}

}  // namespace

SamplingKind samplingKind(FrameFormat format) {
    switch (format) {
        case FrameFormat::I420:
        case FrameFormat::Nv12:
            return SamplingKind::SemiPlanar;
        case FrameFormat::Rgbx:
        case FrameFormat::Bgrx:
            break;
    }
    return SamplingKind::Rgb;
}

SamplingKind samplingKind(const FramePlanes& frame) {
    return frame.pairing() != EyePairing::None ? SamplingKind::EyePairs
                                               : samplingKind(frame.format());
}

std::string withPairFetch(std::string_view text) {
    const size_t at = text.find(kMainOpening);
    if (at == std::string_view::npos) {
        return {};
    }
    std::string copy(text);
    copy.insert(at + kMainOpening.size(), "    fetchPairs(tex);\n");
    for (const auto& [call, eye] : kEyeCalls) {
        for (size_t found = copy.find(call); found != std::string::npos;
             found = copy.find(call, found + eye.size())) {
            copy.replace(found, call.size(), eye);
        }
    }
    return copy;
}

std::string_view frameSamplingSource(SamplingKind kind) {
    switch (kind) {
        case SamplingKind::SemiPlanar:
            return kSemiPlanar;
        case SamplingKind::EyePairs:
            return kEyePairs;
        case SamplingKind::Rgb:
            break;
    }
    return kRgb;
}

std::array<float, 16> frameColorMatrix(SamplingKind kind, ColorMatrix matrix, ColorRange range,
                                       const ColorControls& controls) {
    const Weights weights = weightsOf(matrix);
    Affine input;
    if (kind == SamplingKind::Rgb) {
        // Full-range RGB into video range, then apart into luma and chroma.
        const Affine toVideo = {{{kVideoScale, 0, 0, kVideoBlack},
                                 {0, kVideoScale, 0, kVideoBlack},
                                 {0, 0, kVideoScale, kVideoBlack},
                                 {0, 0, 0, 1}}};
        input = fromRgb(weights) * toVideo;
    } else if (range == ColorRange::Full) {
        // Full-range luma and chroma into video range.
        constexpr double kChroma = 224.0 / 255.0;
        input = {{{kVideoScale, 0, 0, kVideoBlack},
                  {0, kChroma, 0, -kChromaZero * kChroma},
                  {0, 0, kChroma, -kChromaZero * kChroma},
                  {0, 0, 0, 1}}};
    } else {
        input = {{{1, 0, 0, 0}, {0, 1, 0, -kChromaZero}, {0, 0, 1, -kChromaZero}, {0, 0, 0, 1}}};
    }
    // Video-range RGB stretched to full range: black 0, white 1.
    const Affine toFull = {{{1.0 / kVideoScale, 0, 0, -kVideoBlack / kVideoScale},
                            {0, 1.0 / kVideoScale, 0, -kVideoBlack / kVideoScale},
                            {0, 0, 1.0 / kVideoScale, -kVideoBlack / kVideoScale},
                            {0, 0, 0, 1}}};
    const Affine whole = toFull * toRgb(weights) * controlsOf(controls) * input;
    std::array<float, 16> columns{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            columns[static_cast<size_t>(c * 4 + r)] = static_cast<float>(whole.m[r][c]);
        }
    }
    return columns;
}

void FrameSamplingUniforms::locate(GLuint program) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "plane0"), 0);
    glUniform1i(glGetUniformLocation(program, "plane1"), 1);
    glUniform1i(glGetUniformLocation(program, "plane2"), 2);
    glUseProgram(0);
    colorMatrix_ = glGetUniformLocation(program, "colorMatrix");
    lumaMap_ = glGetUniformLocation(program, "lumaMap");
    chromaMap_ = glGetUniformLocation(program, "chromaMap");
    eyeAxis_ = glGetUniformLocation(program, "eyeAxis");
    halfTexels_ = glGetUniformLocation(program, "halfTexels");
}

void FrameSamplingUniforms::apply(const FramePlanes& frame,
                                  const std::array<float, 16>& colorMatrix) const {
    glUniformMatrix4fv(colorMatrix_, 1, GL_FALSE, colorMatrix.data());
    if (halfTexels_ >= 0) {
        const bool yuv = frame.textures() > 1;
        const float width = static_cast<float>(frame.width());
        const float height = static_cast<float>(frame.height());
        const float chromaWidth = yuv ? static_cast<float>((frame.width() + 1) / 2) : width;
        const float chromaHeight = yuv ? static_cast<float>((frame.height() + 1) / 2) : height;
        // The chroma texture's texels stand for two of the frame's: its half
        // texel in frame coordinates is that of the texture's own width.
        glUniform4f(halfTexels_, 0.5f / width, 0.5f / height, 0.5f / chromaWidth,
                    0.5f / chromaHeight);
    }
    if (lumaMap_ >= 0) {
        glUniform4fv(lumaMap_, 1, frame.pairMap(0).data());
        glUniform4fv(chromaMap_, 1, frame.pairMap(1).data());
        const bool sideBySide = frame.pairing() == EyePairing::SideBySide;
        glUniform2f(eyeAxis_, sideBySide ? 1.0f : 0.0f, sideBySide ? 0.0f : 1.0f);
    }
}

}  // namespace nerla
