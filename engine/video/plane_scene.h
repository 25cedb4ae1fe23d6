// The stereoscopic scene: the view state of one renderer and the one program
// that draws each frame as a single textured quad.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "frame/stream_flags.h"
#include "video/cpu_fold.h"
#include "video/folded_pairs.h"
#include "video/frame_planes.h"
#include "video/frame_sampling.h"
#include "video/gl/gl_device.h"
#include "video/gl/gl_object.h"
#include "video/picture_copy.h"
#include "video/view_programs.h"
#include "video/view_value.h"

namespace nerla {

class CPlaneScene {
  public:
    // Clip-space position, ARGB diffuse colour (unused by the programs) and
    // texture coordinate; (0, 0) is the top-left corner of the frame.
    struct Vertex {
        float x, y, z;
        uint32_t diffuse;
        float tu, tv;
    };
    static_assert(sizeof(Vertex) == 24);

    enum class Status {
        Ok,
        NullArgument,    // no device, or no frame to draw
        NoVertexBuffer,  // not set up, or setting up failed
        WrongDevice,     // not the device the scene was set up with
        NotCurrent,      // the device is not current on the drawing thread
        WrongPlanes,     // eye pairs the current view cannot read: upload again
    };

    explicit CPlaneScene(const ViewProgramTable& programs = storedViewPrograms());
    ~CPlaneScene();
    CPlaneScene(const CPlaneScene&) = delete;
    CPlaneScene& operator=(const CPlaneScene&) = delete;

    // Binds the scene to the presenter's device (from any thread): creates
    // the scene's objects in the device's share group, then shows `view` for
    // frames of `format`. Called again after the device was recreated or the
    // frames changed, with the view the renderer keeps; the layout keeps its
    // value. Only a null device fails: a vertex buffer that could not be made
    // fails every later draw instead.
    Status Setup(std::shared_ptr<GlDevice> device, FrameFormat format = FrameFormat::I420,
                 const ViewValue& view = ViewValue());

    // Shows `view`. A new mode or swap state makes its program current
    // (built once per device); a new eye factor alone only sets the
    // program's uniform (it builds the view only when there is no program
    // yet, e.g. after a compile failure). A compile failure is shown through
    // the message hook and leaves frames black.
    void SelectView(const ViewValue& view);

    void SetTexExtent(float u, float v);
    // From the stream-creation flags; no pattern means side by side.
    void SetSourceLayout(SourceLayout layout);
    void SetColorControls(const ColorControls& controls);
    // The screen column of the target's left edge and the screen row of its
    // bottom row (its top's row + height - 1), for the interleaved outputs.
    void SetScreenOrigin(int column, int bottomRow);

    // How frames of this format and size are best uploaded for the current
    // view: paired when the view reads both eyes at the same place in each
    // (an anaglyph of side-by-side or top/bottom frames at eye factor 1).
    EyePairing eyePairing(FrameFormat format, int width, int height) const;

    // Draws `frame` into the framebuffer and viewport bound on `device`, which
    // must be current on this thread. The caller presents. A frame with other
    // planes than the last builds the view's program for them once. Paired
    // planes the view has changed away from are not drawn (WrongPlanes).
    Status DrawFrame(const GlDevice* device, const FramePlanes* frame);

    // Whether folded eye pairs are drawn on the CPU and copied into the
    // viewport: by default when the device shades in software, where that
    // costs less than the folded program. `on` overrides it; nullopt goes
    // back to the default.
    void SetCpuFold(std::optional<bool> on);
    bool foldsOnCpu() const;

    ViewValue view() const;
    int viewMode() const;
    bool swapped() const;
    float eyeFactor() const;
    int sourceLayout() const;
    std::array<float, 2> texExtent() const;
    bool hasProgram() const;
    // Programs compiled so far (attempts, failed ones included).
    uint64_t programBuilds() const { return programBuilds_.load(); }

  private:
    // The view's program, built for one way of reading the frame planes.
    struct ViewProgram {
        GlProgram program;
        FrameSamplingUniforms sampling;
        GLint stripes = -1;
        GLint screenOrigin = -1;
        GLint eyeFactor = -1;
        SamplingKind kind = SamplingKind::SemiPlanar;
        // Eye pairs of a view whose colour is affine in its eyes: the
        // program is the folded one, drawing this mix.
        std::optional<EyeMix> mix;
        FoldedPairUniforms folded;
    };
    // Which program a view needs.
    struct ProgramKey {
        bool swap = false;
        int layout = 1;
        int mode = 0;
        SamplingKind kind = SamplingKind::SemiPlanar;
        auto operator<=>(const ProgramKey&) const = default;
    };
    // Objects in the device's share group.
    struct GpuObjects {
        GlBuffer vertexBuffer;
        // Clamped to the planes' edges: no view reads past the frame's edge,
        // and eye pairs carry each eye's edge past it.
        GlSampler sampler;
        ViewProgram view;
        ProgramKey viewKey;
        // Programs built before for this device: going back to a view (or
        // Setup on the same device) compiles nothing.
        std::map<ProgramKey, ViewProgram> built;
        PictureCopy pictureCopy;
    };

    void createObjectsLocked();
    // Rebuilds the program and the extents; returns the compiler's text on failure.
    std::optional<std::string> applyViewLocked();
    // Builds the current view for `kind` on the current context; the
    // compiler's text on failure.
    std::optional<std::string> buildProgramLocked(SamplingKind kind);
    // Builds, into the built ones, the other program of a view that pairs.
    void buildCompanionLocked(SamplingKind built);
    // Compiles the current view for `kind` into `into`; the compiler's text
    // on failure.
    std::optional<std::string> compileLocked(SamplingKind kind, ViewProgram& into);
    // Makes the current view's program for `kind` current: from the built
    // ones when it was built before, else built now.
    std::optional<std::string> useProgramLocked(SamplingKind kind);
    void setExtentLocked(float u, float v);
    // The pairing the current view reads, None when it reads the plain planes
    // (also while its paired program is not built).
    EyePairing viewPairingLocked() const;
    // The pairing the current view could read at all.
    EyePairing pairableLocked() const;
    void releaseGpuLocked();
    bool foldsOnCpuLocked() const;
    // Folds the frame's pairs on the CPU at the viewport's size and copies the
    // picture into the viewport {x, y, width, height}; false when it could
    // not, and the view's program draws instead.
    bool copyFoldedPictureLocked(const FramePlanes& frame, const FoldedWeights& weights,
                                 const std::array<GLint, 4>& viewport);
    // The frame's planes through the view's program onto the quad.
    void drawViewLocked(const FramePlanes& frame, const std::array<float, 16>& colorMatrix,
                        int viewportHeight);

    const ViewProgramTable& programs_;
    mutable std::mutex lock_;
    std::shared_ptr<GlDevice> device_;
    int layout_ = 1;
    ViewValue view_;
    std::array<Vertex, 4> quad_;
    ColorControls colorControls_;
    // The planes of the frames drawn last (or announced by Setup).
    SamplingKind kind_ = SamplingKind::SemiPlanar;
    // The current view does not compile: frames stay black without new
    // attempts until the next view value.
    bool viewFailed_ = false;
    GpuObjects gpu_;
    std::atomic<uint64_t> programBuilds_{0};
    std::atomic<int> screenColumn_{0};
    std::atomic<int> screenBottomRow_{0};
    std::optional<bool> cpuFold_;
    CpuFold cpuFolder_;
    std::vector<uint8_t> folded_;  // the picture CpuFold draws
};

}  // namespace nerla
