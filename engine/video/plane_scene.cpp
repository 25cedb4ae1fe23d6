/*
 * Keeps one renderer's view state behind one mutex and draws each frame as a single textured quad
 * through the view's program. Setup binds a device and makes the vertex buffer and sampler.
 * Applying a view finds or compiles the program keyed by swap, layout, mode and sampling kind;
 * programs stay cached per device, so returning to a view compiles nothing. DrawFrame needs a
 * prior Setup on the same device, current on the calling thread; it may switch programs for the
 * frame's planes, then draws or copies a CPU-folded picture. Compile failures come back as text
 * and are shown once the lock is released.
 */
#include "video/plane_scene.h"

#include <algorithm>
#include <cstddef>

#include "frame/log.h"
#include "frame/message_hook.h"
#include "video/program_builder.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// Clears the framebuffer outside the viewport, without knowing its size.
void clearAroundViewport(const std::array<GLint, 4>& viewport) {
    const auto [x, y, width, height] = viewport;
    constexpr GLsizei kFar = 1 << 15;  // past any edge: scissors are clipped to the framebuffer
    // The bars are in GL's bottom-up window coordinates: left, right, below and above the
    // viewport. For viewport {100, 50, 800, 600} they are {0, 0, 100, kFar}, {900, 0, kFar, kFar},
    // {100, 0, 800, 50} and {100, 650, 800, kFar}.
    const std::array<std::array<GLint, 4>, 4> bars{{{0, 0, x, kFar},
                                                    {x + width, 0, kFar, kFar},
                                                    {x, 0, width, y},
                                                    {x, y + height, width, kFar}}};
    glEnable(GL_SCISSOR_TEST);
    for (const auto& [left, bottom, across, up] : bars) {
        if (across > 0 && up > 0) {
            glScissor(left, bottom, across, up);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    // Left on, the scissor would clip the quad drawn next to the last bar.
    glDisable(GL_SCISSOR_TEST);
}

// The compiler's text is shown without a caption.
constexpr std::string_view kCompileCaption = "";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kTexcoordLocation = 1;

// Bound to each plane's texture unit in drawViewLocked, so its filtering and wrap replace the
// textures' own.
GlSampler linearSampler(GLint wrap) {
    GlSampler sampler = GlSampler::create();
    glSamplerParameteri(sampler.get(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler.get(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler.get(), GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(sampler.get(), GL_TEXTURE_WRAP_T, wrap);
    return sampler;
}

}  // namespace

// The quad's corners are in triangle-strip order: top left, bottom left, top right, bottom right.
// Their texture coordinates run from (0, 0) to (1, 1), and setExtentLocked later rewrites only the
// coordinates.
CPlaneScene::CPlaneScene(const ViewProgramTable& programs)
    : programs_(programs),
      quad_{{{-1.0f, 1.0f, 0.0f, kWhite, 0.0f, 0.0f},
             {-1.0f, -1.0f, 0.0f, kWhite, 0.0f, 1.0f},
             {1.0f, 1.0f, 0.0f, kWhite, 1.0f, 0.0f},
             {1.0f, -1.0f, 0.0f, kWhite, 1.0f, 1.0f}}} {}

CPlaneScene::~CPlaneScene() {
    std::lock_guard lock(lock_);
    releaseGpuLocked();
}

// Afterwards device_ is empty, so the next Setup always creates the objects again.
void CPlaneScene::releaseGpuLocked() {
    if (!device_) {
        return;
    }
    // The device may go with the scene's reference: only after its scope.
    const std::shared_ptr<GlDevice> device = std::move(device_);
    GlDevice::SideScope side(*device);
    if (side.ok()) {
        gpu_ = GpuObjects();
    } else {
        // Without the context the objects are left to the device: each handle is released from its
        // wrapper, cached programs included, before the reset.
        GST_WARNING("scene objects left to their device");
        gpu_.vertexBuffer.release();
        gpu_.sampler.release();
        gpu_.view.program.release();
        gpu_.pictureCopy.abandon();
        for (auto& [key, program] : gpu_.built) {
            program.program.release();
        }
        gpu_ = GpuObjects();
    }
}

CPlaneScene::Status CPlaneScene::Setup(std::shared_ptr<GlDevice> device, FrameFormat format,
                                       const ViewValue& view) {
    if (!device) {
        return Status::NullArgument;
    }
    std::optional<std::string> failure;
    {
        std::lock_guard lock(lock_);
        // Objects are made again only for a new device or when no vertex buffer exists (e.g. its
        // creation failed). Setup on the same device keeps the buffer and the cached programs.
        if (device != device_ || !gpu_.vertexBuffer) {
            releaseGpuLocked();
            device_ = std::move(device);
            createObjectsLocked();
        }
        kind_ = samplingKind(format);
        if (!gpu_.vertexBuffer) {
            GST_WARNING("scene vertex buffer not created; frames will not draw");
        }
        view_ = view;
        failure = applyViewLocked();
    }
    if (failure) {
        showMessage(kCompileCaption, *failure);
    }
    return Status::Ok;
}

void CPlaneScene::SelectView(const ViewValue& view) {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(lock_);
        // The current program's own kind is used, so a view drawing eye pairs still matches.
        // Because layout_ is in the key, a layout set through SetSourceLayout rebuilds here.
        const ProgramKey shown{view.swap, layout_, view.mode, gpu_.viewKey.kind};
        const bool sameView = view.mode == view_.mode && view.swap == view_.swap;
        view_ = view;
        // The next draw reads the eye factor's uniform.
        if (!device_ || (sameView && gpu_.view.program && gpu_.viewKey == shown)) {
            return;
        }
        failure = applyViewLocked();
    }
    // Outside the lock: the host's message box may wait for the user while
    // frames go on drawing (black).
    if (failure) {
        showMessage(kCompileCaption, *failure);
    }
}

void CPlaneScene::createObjectsLocked() {
    GlDevice::SideScope side(*device_);
    if (!side.ok()) {
        return;
    }
    gpu_.vertexBuffer = GlBuffer::create();
    glBindBuffer(GL_ARRAY_BUFFER, gpu_.vertexBuffer.get());
    // Sized for the quad but left unfilled: DrawFrame uploads quad_ into it on each draw.
    glBufferData(GL_ARRAY_BUFFER, sizeof quad_, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A failed buffer is dropped, so Setup warns and each DrawFrame returns NoVertexBuffer. The
    // same follows when the context cannot be entered.
    if (glGetError() != GL_NO_ERROR) {
        gpu_.vertexBuffer.reset();
    }
    gpu_.sampler = linearSampler(GL_CLAMP_TO_EDGE);
}

std::optional<std::string> CPlaneScene::applyViewLocked() {
    std::optional<std::string> failure;
    // Each new view value gets a fresh attempt, even after a compile failure.
    viewFailed_ = false;
    if (device_) {
        GlDevice::SideScope side(*device_);
        if (side.ok()) {
            // Eye pairs are dropped when the view cannot read them or its paired program is not
            // built yet. Pairs uploaded before then come back as WrongPlanes.
            if (kind_ == SamplingKind::EyePairs && viewPairingLocked() == EyePairing::None) {
                kind_ = SamplingKind::SemiPlanar;  // the next frames come plain
            }
            failure = useProgramLocked(kind_);
            // The drawing context sees the finished program.
            glFinish();
        } else {
            GST_WARNING("device context not available; view mode %d left to the next draw",
                        view_.mode);
            // With no program, the next DrawFrame builds it in the drawing context.
            gpu_.view.program.release();
        }
    }
    // The programs place the views themselves: the whole frame, once.
    setExtentLocked(1.0f, 1.0f);
    return failure;
}

std::optional<std::string> CPlaneScene::useProgramLocked(SamplingKind kind) {
    const ProgramKey wanted{view_.swap, layout_, view_.mode, kind};
    if (gpu_.view.program && gpu_.viewKey == wanted) {
        return std::nullopt;
    }
    // The current program is parked under its key, so returning to that view takes it from the
    // cache.
    if (gpu_.view.program) {
        gpu_.built[gpu_.viewKey] = std::move(gpu_.view);
        gpu_.view = ViewProgram();
    }
    gpu_.viewKey = wanted;
    if (const auto it = gpu_.built.find(wanted); it != gpu_.built.end()) {
        gpu_.view = std::move(it->second);
        gpu_.built.erase(it);
        GST_DEBUG("view mode %d, layout %d, swap %d: program built before", view_.mode, layout_,
                  view_.swap);
        return std::nullopt;
    }
    return buildProgramLocked(kind);
}

std::optional<std::string> CPlaneScene::buildProgramLocked(SamplingKind kind) {
    gpu_.view.program.reset();
    std::optional<std::string> failure = compileLocked(kind, gpu_.view);
    if (failure) {
        // Stops DrawFrame from retrying, since it tests viewFailed_, until applyViewLocked clears
        // it.
        viewFailed_ = true;
        return failure;
    }
    buildCompanionLocked(kind);
    return std::nullopt;
}

// Eye factor values switch a pairing view between its paired and its plain
// program; both are built together so that they never compile.
void CPlaneScene::buildCompanionLocked(SamplingKind built) {
    // A plain program of a pairable view also builds its eye-pair one, and an eye-pair program
    // builds its plain one; any other kind stops. E.g. an anaglyph of side-by-side frames at
    // factor 1 builds both.
    SamplingKind other = SamplingKind::SemiPlanar;
    if (built == SamplingKind::SemiPlanar && pairableLocked() != EyePairing::None) {
        other = SamplingKind::EyePairs;
    } else if (built != SamplingKind::EyePairs) {
        return;
    }
    const ProgramKey key{view_.swap, layout_, view_.mode, other};
    if (gpu_.built.contains(key)) {
        return;
    }
    ViewProgram companion;
    // A companion that fails is not kept and no failure is reported. For the eye-pair companion,
    // viewPairingLocked then stays None.
    if (!compileLocked(other, companion)) {
        gpu_.built[key] = std::move(companion);
    }
}

std::optional<std::string> CPlaneScene::compileLocked(SamplingKind kind, ViewProgram& into) {
    const int mode = view_.mode;
    const char* text = programs_.text(view_.swap, layout_, mode);
    if (!text) {
        return "no program for view mode " + std::to_string(mode);
    }
    // Eye-factor modes get their uniform declared into the text. For eye pairs the fetches are
    // rewritten, and an empty result means the view cannot read them.
    std::string source = usesEyeFactor(mode) ? withEyeFactorUniform(text) : std::string(text);
    if (kind == SamplingKind::EyePairs) {
        source = withPairFetch(source);
        if (source.empty()) {
            return "view mode " + std::to_string(mode) + " cannot read eye pairs";
        }
    }
    // Counted here, so a missing text or a failed pair rewrite is not a build, but a compile
    // failure is.
    programBuilds_.fetch_add(1);
    // A mix that is one matrix over the eyes is drawn as one over the texels.
    std::optional<EyeMix> mix;
    if (kind == SamplingKind::EyePairs) {
        mix = probeEyeMix(source);
    }
    BuiltProgram built;
    // When the source mixes the eyes in one matrix, the folded program replaces the view's own. If
    // the folded program does not build, the view's own program is built instead.
    if (mix) {
        built = buildProgram({foldedPairsVertexSource()}, {foldedPairsFragmentSource()});
        if (!built.program) {
            GST_WARNING("folded eye pairs do not build, the view's own program draws them: %s",
                        built.log.c_str());
            mix.reset();
        }
    }
    if (!mix) {
        // The fragment program is the sampling code for the planes, the eye-factor declaration and
        // the view's source, in that order.
        built = buildProgram({quadVertexSource()},
                             {frameSamplingSource(kind), kEyeFactorDeclaration, source});
    }
    if (!built.program) {
        GST_WARNING("view mode %d does not compile: %s", mode, built.log.c_str());
        return std::move(built.log);
    }
    // Locations are looked up once per program. GL gives -1 for names the program lacks, and
    // drawViewLocked skips those.
    into.sampling.locate(built.program.get());
    into.stripes = glGetUniformLocation(built.program.get(), "stripes");
    into.screenOrigin = glGetUniformLocation(built.program.get(), kScreenOriginUniform);
    into.eyeFactor = glGetUniformLocation(built.program.get(), kEyeFactorSetting);
    into.kind = kind;
    into.mix = mix;
    if (mix) {
        into.folded.locate(built.program.get());
    }
    into.program = std::move(built.program);
    GST_DEBUG("view mode %d, layout %d, swap %d, eye factor %f, planes %d, folded %d", mode,
              layout_, view_.swap, view_.eyeFactor, static_cast<int>(kind), mix.has_value());
    return std::nullopt;
}

void CPlaneScene::SetScreenOrigin(int column, int bottomRow) {
    // Atomics rather than the lock; drawViewLocked reads them at each draw.
    screenColumn_.store(column);
    screenBottomRow_.store(bottomRow);
}

void CPlaneScene::setExtentLocked(float u, float v) {
    // Only the corners' texture coordinates change. E.g. (0.5, 1) spreads the frame's left half
    // over the whole quad. Corner 3 holds (u, v), which texExtent and pairableLocked read back.
    quad_[0].tu = 0.0f;
    quad_[0].tv = 0.0f;
    quad_[1].tu = 0.0f;
    quad_[1].tv = v;
    quad_[2].tu = u;
    quad_[2].tv = 0.0f;
    quad_[3].tu = u;
    quad_[3].tv = v;
}

void CPlaneScene::SetTexExtent(float u, float v) {
    std::lock_guard lock(lock_);
    setExtentLocked(u, v);
}

void CPlaneScene::SetSourceLayout(SourceLayout layout) {
    std::lock_guard lock(lock_);
    // Does not rebuild: the next SelectView or Setup, whose key includes layout_, builds for it.
    layout_ = layout == SourceLayout::None ? 1 : static_cast<int>(layout);
}

void CPlaneScene::SetColorControls(const ColorControls& controls) {
    std::lock_guard lock(lock_);
    colorControls_ = controls;
}

EyePairing CPlaneScene::viewPairingLocked() const {
    const EyePairing pairing = pairableLocked();
    if (pairing == EyePairing::None) {
        return pairing;
    }
    // Only once its paired program is there: an eye factor value never compiles.
    const ProgramKey key{view_.swap, layout_, view_.mode, SamplingKind::EyePairs};
    const bool built = (gpu_.view.program && gpu_.viewKey == key) || gpu_.built.contains(key);
    return built ? pairing : EyePairing::None;
}

EyePairing CPlaneScene::pairableLocked() const {
    // Pairs hold each eye once, without the other eye past its edge.
    const bool wholeFrame = quad_[3].tu == 1.0f && quad_[3].tv == 1.0f;
    // Pairs come only at an eye factor of exactly 1, over the whole frame, for side-by-side (1) or
    // top/bottom (2) frames. E.g. a layout of 3 or an extent of 0.5 gives None.
    if (view_.eyeFactor != 1.0f || !wholeFrame || (layout_ != 1 && layout_ != 2)) {
        return EyePairing::None;
    }
    // The anaglyphs (the modes that take an eye factor) read both eyes at one place.
    if (!usesEyeFactor(view_.mode)) {
        return EyePairing::None;
    }
    return layout_ == 1 ? EyePairing::SideBySide : EyePairing::TopBottom;
}

EyePairing CPlaneScene::eyePairing(FrameFormat format, int width, int height) const {
    std::lock_guard lock(lock_);
    const EyePairing pairing = viewPairingLocked();
    return FramePlanes::canPair(format, width, height, pairing) ? pairing : EyePairing::None;
}

CPlaneScene::Status CPlaneScene::DrawFrame(const GlDevice* device, const FramePlanes* frame) {
    if (!device || !frame || frame->empty()) {
        return Status::NullArgument;
    }
    std::unique_lock lock(lock_);
    if (!gpu_.vertexBuffer) {
        return Status::NoVertexBuffer;
    }
    if (device != device_.get()) {
        return Status::WrongDevice;
    }
    if (!device->isCurrent()) {
        return Status::NotCurrent;
    }
    // A frame whose planes the program was not built for: built once here, in
    // the drawing context, and kept until the next view value.
    if (frame->pairing() != EyePairing::None && frame->pairing() != viewPairingLocked()) {
        return Status::WrongPlanes;
    }
    kind_ = samplingKind(*frame);
    std::optional<std::string> failure;
    // A program is switched here only when none exists or the frame's planes differ. After a
    // failure none is attempted, so frames stay black.
    if (!viewFailed_ && (!gpu_.view.program || gpu_.view.kind != kind_)) {
        failure = useProgramLocked(kind_);
    }

    glBindBuffer(GL_ARRAY_BUFFER, gpu_.vertexBuffer.get());
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad_, quad_.data());

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    const ViewProgram& view = gpu_.view;
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // The picture covers the viewport. A GPU clears whole targets for free (and
    // tiled ones skip reloading them); software GL fills every cleared pixel.
    if (view.program && device_->softwareRendered()) {
        clearAroundViewport(viewport);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (view.program) {
        const std::array<float, 16> colorMatrix =
            frameColorMatrix(samplingKind(frame->format()), frame->colorMatrix(),
                             frame->colorRange(), colorControls_);
        // The CPU fold runs only for a folded program, a paired frame and foldsOnCpuLocked. When
        // it cannot copy, the program draws as usual.
        const bool copied =
            view.mix && frame->pairing() != EyePairing::None && foldsOnCpuLocked() &&
            copyFoldedPictureLocked(*frame, foldWeights(*view.mix, colorMatrix), viewport);
        if (!copied) {
            drawViewLocked(*frame, colorMatrix, viewport[3]);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    lock.unlock();
    if (failure) {
        showMessage(kCompileCaption, *failure);
    }
    return Status::Ok;
}

void CPlaneScene::drawViewLocked(const FramePlanes& frame, const std::array<float, 16>& colorMatrix,
                                 int viewportHeight) {
    // Must follow DrawFrame's buffer bind: the attribute pointers are offsets into the bound
    // vertex buffer.
    const ViewProgram& view = gpu_.view;
    const int planes = frame.textures();
    const GLuint sampler = gpu_.sampler.get();
    // Plane i goes to texture unit i, each with the one clamped sampler.
    for (int i = 0; i < planes; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, frame.texture(i));
        glBindSampler(i, sampler);
    }
    glUseProgram(view.program.get());
    view.sampling.apply(frame, colorMatrix);
    if (view.mix) {
        view.folded.apply(*view.mix, colorMatrix);
    }
    if (view.eyeFactor >= 0) {
        // Read from view_ at each draw, so a SelectView that changes only the factor takes effect
        // here.
        glUniform1f(view.eyeFactor, view_.eyeFactor);
    }
    if (view.stripes >= 0) {
        // Half the viewport's height, e.g. 540 for 1080 rows.
        glUniform1f(view.stripes, static_cast<float>(viewportHeight) / 2.0f);
    }
    if (view.screenOrigin >= 0) {
        glUniform2f(view.screenOrigin, static_cast<float>(screenColumn_.load()),
                    static_cast<float>(screenBottomRow_.load()));
    }
    glEnableVertexAttribArray(kPositionLocation);
    glEnableVertexAttribArray(kTexcoordLocation);
    glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kTexcoordLocation, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, tu)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    glDisableVertexAttribArray(kPositionLocation);
    glDisableVertexAttribArray(kTexcoordLocation);
    glUseProgram(0);
    // Unbinding runs downward so unit 0 is the active one afterwards.
    for (int i = planes - 1; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(i, 0);
    }
}

bool CPlaneScene::foldsOnCpuLocked() const {
    // An override from SetCpuFold wins. Otherwise software-rendered devices fold on the CPU, and
    // with no device nothing folds on the CPU.
    return cpuFold_.value_or(device_ && device_->softwareRendered());
}

bool CPlaneScene::copyFoldedPictureLocked(const FramePlanes& frame, const FoldedWeights& weights,
                                          const std::array<GLint, 4>& viewport) {
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Four bytes a pixel at the viewport's size, e.g. 8,294,400 bytes for 1920x1080. The buffer is
    // reused across draws.
    folded_.resize(static_cast<size_t>(width) * height * 4);
    // In the target's own order and layout the copy is a row copy on software GL.
    const PixelOrder order = gpu_.pictureCopy.takesBgra() ? PixelOrder::Bgra : PixelOrder::Rgba;
    const PictureCopy::Rows rows = PictureCopy::rowsOfDrawTarget();
    const int stride = width * 4;
    // For a target that stores its bottom row first, CpuFold starts at the last row with a
    // negative stride. E.g. height 1080 and stride 7680 start at offset 1079 * 7680, so the buffer
    // ends up in the target's order.
    uint8_t* const firstRow = rows == PictureCopy::Rows::TopFirst
                                  ? folded_.data()
                                  : folded_.data() + static_cast<ptrdiff_t>(height - 1) * stride;
    cpuFolder_.draw(frame.pairedTexels(0), frame.pairMap(0), frame.pairedTexels(1),
                    frame.pairMap(1), weights, order, width, height, firstRow,
                    rows == PictureCopy::Rows::TopFirst ? stride : -stride);
    return gpu_.pictureCopy.copy(folded_.data(), rows, viewport);
}

void CPlaneScene::SetCpuFold(std::optional<bool> on) {
    std::lock_guard lock(lock_);
    cpuFold_ = on;
}

bool CPlaneScene::foldsOnCpu() const {
    std::lock_guard lock(lock_);
    return foldsOnCpuLocked();
}

ViewValue CPlaneScene::view() const {
    std::lock_guard lock(lock_);
    return view_;
}

int CPlaneScene::viewMode() const {
    std::lock_guard lock(lock_);
    return view_.mode;
}

bool CPlaneScene::swapped() const {
    std::lock_guard lock(lock_);
    return view_.swap;
}

float CPlaneScene::eyeFactor() const {
    std::lock_guard lock(lock_);
    return view_.eyeFactor;
}

int CPlaneScene::sourceLayout() const {
    std::lock_guard lock(lock_);
    return layout_;
}

std::array<float, 2> CPlaneScene::texExtent() const {
    std::lock_guard lock(lock_);
    return {quad_[3].tu, quad_[3].tv};
}

bool CPlaneScene::hasProgram() const {
    std::lock_guard lock(lock_);
    // False after a failed compile or a context that could not be entered.
    return static_cast<bool>(gpu_.view.program);
}

}  // namespace nerla
