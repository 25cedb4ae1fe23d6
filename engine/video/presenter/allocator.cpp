#include "video/presenter/allocator.h"

#include "video/picture_point.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "frame/log.h"
#include "video/frame_caps.h"
#include "video/gl/egl_display.h"
#include "video/gl/gl_device_pool.h"
#include "video/picture_point.h"
#include "video/picture_shape.h"
#include "video/presenter/device_window.h"
#include "video/presenter/egl_window_surface.h"
#include "video/presenter/presenter_thread.h"
#include "video/presenter/x11_connection.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

bool deviceGone(EGLint error) {
    return error == EGL_CONTEXT_LOST || error == EGL_BAD_SURFACE ||
           error == EGL_BAD_NATIVE_WINDOW || error == EGL_BAD_CURRENT_SURFACE;
}

}  // namespace

std::unique_ptr<CAllocator> CAllocator::create() {
    std::unique_ptr<CAllocator> allocator = start();
    if (!allocator || !allocator->deviceReady()) {
        return nullptr;
    }
    return allocator;
}

std::unique_ptr<CAllocator> CAllocator::start() {
    std::unique_ptr<CAllocator> allocator(new CAllocator());
    allocator->thread_ = std::make_unique<PresenterThread>();
    if (!allocator->thread_->running()) {
        return nullptr;
    }
    // The X connection and the EGL contexts are made while the caller goes
    // on building its pipeline.
    CAllocator* self = allocator.get();
    allocator->thread_->post([self] {
        bool made = false;
        try {
            made = self->createDevice();
        } catch (const std::exception& e) {
            GST_ERROR("making the GL device failed: %s", e.what());
        }
        if (!made) {
            GST_ERROR("the presenter has no GL device");
        }
        self->deviceMade_.set_value(made);
    });
    return allocator;
}

bool CAllocator::deviceReady() {
    return deviceTried_.get();
}

void CAllocator::Prepare(FrameFormat format) {
    thread_->post([this, format] {
        if (!format_ && device_.gl) {
            setUpScene(format);
        }
    });
}

void CAllocator::setUpScene(FrameFormat format) {
    const ViewValue view = this->view();
    scene_.Setup(device_.gl, format, view);
    showLatestView(view);
}

void CAllocator::showLatestView(ViewValue shown) {
    // No lock is held while the scene builds a program (or shows a compile
    // failure); a value kept meanwhile is handed over after it.
    for (ViewValue latest = view(); latest != shown; latest = view()) {
        scene_.SelectView(latest);
        shown = latest;
    }
    programReady_.store(scene_.hasProgram());
}

CAllocator::~CAllocator() {
    if (!thread_) {
        return;
    }
    onThread([this] {
        releaseDevice();
        thread_->watch(-1, {});
        connection_.reset();
    });
    thread_.reset();
}

bool CAllocator::createDevice() {
    if (!connection_ && X11Connection::shared()) {
        connection_ = X11Connection::open();
        if (connection_) {
            thread_->watch(connection_->fd(), [this] { serviceWindow(); });
        }
    }
    X11Connection* shared = X11Connection::shared();
    if (connection_ && shared) {
        // The EGL display lives on the shared connection; window ids are the
        // server's, so the device window of this connection takes a surface there.
        auto gl = GlDevicePool::forWindows(EglDisplay::openX11(shared->display()));
        EGLint visual = 0;
        if (gl && eglGetConfigAttrib(gl->drawing().display(), gl->drawing().config(),
                                     EGL_NATIVE_VISUAL_ID, &visual)) {
            device_.window = DeviceWindow::create(*connection_, static_cast<VisualID>(visual));
        }
        if (device_.window) {
            device_.gl = std::move(gl);
            if (target_ && !retarget(target_)) {
                target_ = 0;
            }
            if (!target_) {
                device_.window->resize(offscreenWidth_, offscreenHeight_);
            }
        }
    }
    if (!device_.gl) {
        device_.window.reset();
        device_.gl = GlDevicePool::headless();
    }
    if (!device_.gl) {
        return false;
    }
    if (format_) {
        setUpScene(*format_);
    }
    return true;
}

void CAllocator::releaseDevice() {
    if (!device_.gl) {
        return;
    }
    // The window may be gone: the objects are freed with the context alone.
    device_.surface.reset();
    const bool bound = bind();
    if (lost_ || !bound) {
        device_.gl->retire();  // not handed on with what it may still hold
    }
    if (!bound) {
        // Nothing current: the lost context's names are only forgotten.
        eglMakeCurrent(device_.gl->drawing().display(), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       EGL_NO_CONTEXT);
    }
    planes_ = FramePlanes();
    lastBuffer_.reset();
    overlay_.releaseGpu(!bound);
    device_.offscreen.reset();
    eglMakeCurrent(device_.gl->drawing().display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    device_.window.reset();
    device_.gl.reset();
    hasFrame_ = false;
}

bool CAllocator::bind() {
    const EglContext& context = device_.gl->drawing();
    const EGLSurface surface =
        device_.surface ? device_.surface->handle() : context.defaultSurface();
    if (eglGetCurrentContext() == context.handle() && eglGetCurrentSurface(EGL_DRAW) == surface) {
        return true;
    }
    if (!eglMakeCurrent(context.display(), surface, surface, context.handle())) {
        const EGLint error = eglGetError();
        GST_WARNING("presenter context cannot be bound: 0x%x", error);
        if (deviceGone(error)) {
            lost_ = true;
        }
        return false;
    }
    return true;
}

bool CAllocator::retarget(NerlaWindow target) {
    if (!device_.window || !device_.window->setTarget(static_cast<Window>(target))) {
        return false;
    }
    if (!device_.surface) {
        device_.surface = EglWindowSurface::create(device_.gl->drawing(), device_.window->id());
        if (!device_.surface) {
            return false;
        }
    }
    if (device_.offscreen && bind()) {
        device_.offscreen.reset();
    }
    return true;
}

int CAllocator::targetWidth() const {
    return device_.surface ? device_.window->width() : offscreenWidth_;
}

int CAllocator::targetHeight() const {
    return device_.surface ? device_.window->height() : offscreenHeight_;
}

void CAllocator::serviceWindow() {
    if (!connection_) {
        return;
    }
    Display* display = connection_->display();
    bool exposed = false;
    bool resized = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (!device_.window) {
            continue;  // a window of a device already released
        }
        const DeviceWindow::Changes changes = device_.window->handle(event);
        exposed = exposed || changes.exposed;
        resized = resized || changes.resized;
    }
    if (device_.window && device_.window->destroyed()) {
        if (!lost_) {
            GST_INFO("device window destroyed; the device is made again");
        }
        lost_ = true;
        return;
    }
    if (exposed || resized) {
        repaint();
    }
    if (exposed && exposeHandler_) {
        exposeHandler_();
    }
}

bool CAllocator::InitializeDevice(const GstVideoInfo& info) {
    const std::optional<FrameFormat> format = frameFormatOf(GST_VIDEO_INFO_FORMAT(&info));
    if (!format) {
        GST_WARNING("frames of format %s cannot be drawn",
                    gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)));
        return false;
    }
    onThread([&] {
        videoWidth_.store(GST_VIDEO_INFO_WIDTH(&info));
        videoHeight_.store(std::abs(GST_VIDEO_INFO_HEIGHT(&info)));
        format_ = *format;
        videoInfo_ = info;
        displayAspect_ = displayAspectOf(info);
        lastBuffer_.reset();  // read with the old caps
        planes_.setColorMatrix(colorMatrixOf(info.colorimetry.matrix));
        planes_.setColorRange(info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255
                                  ? ColorRange::Full
                                  : ColorRange::Video);
        if (device_.gl) {
            setUpScene(*format_);
        }
    });
    GST_DEBUG("presenting %dx%d %s", videoWidth_.load(), videoHeight_.load(),
              gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)));
    return true;
}

bool CAllocator::PresentImage(GstBuffer* buffer) {
    return takeFrame(buffer, true);
}

bool CAllocator::PrerollImage(GstBuffer* buffer) {
    return takeFrame(buffer, false);
}

bool CAllocator::takeFrame(GstBuffer* buffer, bool show) {
    if (!buffer) {
        return false;
    }
    // The streaming thread keeps its reference while the presenter reads the
    // buffer in place, and waits until the frame is taken: preroll and the
    // kept frame hold as soon as this returns.
    bool readable = true;
    onThread([&] { readable = presentFrame(buffer, show); });
    return readable;
}

bool CAllocator::presentFrame(GstBuffer* buffer, bool show) {
    if (lost_ || !device_.gl) {
        // This frame is skipped; the next one goes to the new device.
        releaseDevice();
        if (createDevice()) {
            lost_ = false;
            resets_.fetch_add(1);
        }
        return true;
    }
    if (!format_) {
        return true;
    }
    if (!bind()) {
        return true;
    }
    const Upload upload = uploadFrame(buffer);
    if (upload != Upload::Done) {
        return upload != Upload::Unreadable;
    }
    lastBuffer_.reset(gst_buffer_ref(buffer));
    // Offscreen, nobody sees a held frame until a repaint or a grab draws it.
    if ((show || device_.surface) && windowShown()) {
        draw(nullptr);
        present();
    }
    hasFrame_ = true;
    frames_.fetch_add(1);
    return true;
}

CAllocator::Upload CAllocator::uploadFrame(GstBuffer* buffer) {
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &videoInfo_, buffer, GST_MAP_READ)) {
        GST_WARNING("frame cannot be read");
        return Upload::Unreadable;
    }
    std::array<PlaneData, 3> planes{};
    const int count = FramePlanes::planeCount(*format_);
    static constexpr int kComponents[3] = {GST_VIDEO_COMP_Y, GST_VIDEO_COMP_U, GST_VIDEO_COMP_V};
    if (count == 1) {
        // Packed pixels start at the plane, whatever component comes first.
        planes[0].data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        planes[0].stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    } else {
        for (int i = 0; i < count; ++i) {
            planes[i].data =
                static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, kComponents[i]));
            planes[i].stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, kComponents[i]);
        }
    }
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const bool uploaded =
        planes_.upload(*format_, width, height, std::span<const PlaneData>(planes.data(), count),
                       scene_.eyePairing(*format_, width, height));
    gst_video_frame_unmap(&frame);
    return uploaded ? Upload::Done : Upload::Refused;
}

void CAllocator::draw(const OffscreenTarget* into) {
    const int width = targetWidth();
    const int height = targetHeight();
    if (into) {
        into->bind();
    } else if (device_.surface) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        if (!device_.offscreen || device_.offscreen->width() != width ||
            device_.offscreen->height() != height) {
            device_.offscreen.reset();
            device_.offscreen = OffscreenTarget::create(width, height);
            if (!device_.offscreen) {
                return;
            }
        }
        device_.offscreen->bind();
    }
    const auto& [left, top, right, bottom] = outputRect_;
    const double aspect = pictureAspect(displayAspect_, scene_.sourceLayout(), scene_.viewMode());
    const auto [x, y, w, h] =
        fitAspect(static_cast<int>(left * width), static_cast<int>((1.0f - bottom) * height),
                  static_cast<int>((right - left) * width),
                  static_cast<int>((bottom - top) * height), aspect);
    glViewport(x, y, w, h);
    // A view changed since the upload may want the frame paired otherwise.
    // A plain frame under a view that pairs is paired again too, so a kept
    // frame shows what a fresh one would (pairs may be folded on the CPU).
    // (EyePairing{} is the plain one: Xlib's None macro hides its name here.)
    if (lastBuffer_ && !planes_.empty() && planes_.pairing() == EyePairing{} &&
        scene_.eyePairing(planes_.format(), planes_.width(), planes_.height()) != EyePairing{}) {
        uploadFrame(lastBuffer_.get());
    }
    // The interleaved outputs alternate by screen column and row, so they
    // follow where the window is now (a snapshot shows what the window
    // does); without a window the picture's top-left pixel is the origin.
    const int mode = scene_.viewMode();
    int screenX = 0;
    int screenY = 0;
    if (mode == NERLA_VIEW_COLUMN_INTERLEAVED || mode == NERLA_VIEW_CHECKERBOARD) {
        if (!device_.surface || !device_.window ||
            !device_.window->screenPosition(screenX, screenY)) {
            screenX = 0;
            screenY = 0;
        }
        scene_.SetScreenOrigin(screenX, screenY + height - 1);
    }
    // (Xlib's Status macro hides the scene's type name here.)
    auto drawn = scene_.DrawFrame(device_.gl.get(), &planes_);
    for (int tries = 0; tries < 2 && drawn == decltype(drawn)::WrongPlanes && lastBuffer_ &&
                        uploadFrame(lastBuffer_.get()) == Upload::Done;
         ++tries) {
        drawn = scene_.DrawFrame(device_.gl.get(), &planes_);
    }
    if (drawn == decltype(drawn)::WrongPlanes) {
        // No frame to read again (new caps came): black, not what was there.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(0, 0, width, height);
    overlay_.draw();
    draws_.fetch_add(1);
}

void CAllocator::present() {
    if (!device_.surface) {
        glFlush();
        return;
    }
    const EGLint error = device_.surface->swap();
    if (error == EGL_SUCCESS) {
        shown_.fetch_add(1);
    } else {
        GST_WARNING("present failed: 0x%x", error);
        if (deviceGone(error)) {
            lost_ = true;
        }
    }
}

int32_t CAllocator::repaint() {
    if (lost_) {
        return kNoFrame;  // the next frame makes the device again
    }
    if (!hasFrame_ || !device_.gl) {
        return kNoFrame;
    }
    if (!windowShown()) {
        return kOk;  // drawn when it is exposed
    }
    if (!bind()) {
        return kFailed;
    }
    draw(nullptr);
    present();
    return lost_ ? kFailed : kOk;
}

bool CAllocator::windowShown() const {
    return !device_.surface || device_.window->shown();
}

int32_t CAllocator::RepaintVideo() {
    int32_t result = kFailed;
    onThread([&] {
        serviceWindow();
        result = repaint();
    });
    return result;
}

bool CAllocator::SetVideoClippingWindow(NerlaWindow target) {
    if (!target) {
        return false;
    }
    bool bound = false;
    onThread([&] {
        bound = device_.gl && retarget(target);
        if (bound) {
            target_ = target;
        }
    });
    if (!bound) {
        GST_INFO("window 0x%lx cannot be a target", static_cast<unsigned long>(target));
    }
    return bound;
}

void CAllocator::SetDevicePosition(const NerlaRect& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    onThread([&] {
        offscreenWidth_ = width;
        offscreenHeight_ = height;
        if (device_.window && !device_.surface) {
            device_.window->resize(width, height);
        }
    });
}

void CAllocator::GetNativeVideoSize(int32_t* width, int32_t* height, int32_t* aspectX,
                                    int32_t* aspectY) const {
    if (width) {
        *width = videoWidth_.load();
    }
    if (height) {
        *height = videoHeight_.load();
    }
    if (aspectX) {
        *aspectX = 4;
    }
    if (aspectY) {
        *aspectY = 3;
    }
}

bool CAllocator::SetOverlay(const NerlaOverlayBitmap& overlay) {
    if (!overlay_.set(overlay)) {
        return false;
    }
    RepaintVideo();
    return true;
}

void CAllocator::SetStreamAlpha(float alpha) {
    overlay_.setAlpha(alpha);
    RepaintVideo();
}

std::optional<std::array<int, 2>> CAllocator::FramePointAt(int x, int y) {
    std::optional<std::array<int, 2>> point;
    onThread([&] {
        if (!hasFrame_) {
            return;
        }
        const int width = targetWidth();
        const int height = targetHeight();
        const auto& [left, top, right, bottom] = outputRect_;
        PictureGeometry geometry;
        geometry.mode = scene_.viewMode();
        geometry.layout = scene_.sourceLayout();
        geometry.swapped = scene_.swapped();
        geometry.frameWidth = GST_VIDEO_INFO_WIDTH(&videoInfo_);
        geometry.frameHeight = std::abs(GST_VIDEO_INFO_HEIGHT(&videoInfo_));
        // As draw() places it, the rows counted from the top.
        geometry.area = fitAspect(static_cast<int>(left * width), static_cast<int>(top * height),
                                  static_cast<int>((right - left) * width),
                                  static_cast<int>((bottom - top) * height),
                                  pictureAspect(displayAspect_, geometry.layout, geometry.mode));
        point = framePointAt(x, y, geometry);
    });
    return point;
}

void CAllocator::SetOutputRect(const std::array<float, 4>& rect) {
    onThread([&] {
        outputRect_ = rect;
        repaint();
    });
}

void CAllocator::SetColorControls(const ColorControls& controls) {
    {
        std::lock_guard lock(colorLock_);
        if (controls == colorControls_) {
            return;  // the picture shows them already
        }
        colorControls_ = controls;
    }
    onThread([&] {
        // The latest, should another thread have set some meanwhile.
        scene_.SetColorControls(colorControls());
        repaint();
    });
}

ColorControls CAllocator::colorControls() const {
    std::lock_guard lock(colorLock_);
    return colorControls_;
}

bool CAllocator::SelectView(int value) {
    ViewValue view;
    ViewValue before;
    {
        std::lock_guard lock(viewLock_);
        before = view_;
        if (view_.apply(value) == ViewValue::Part::Ignored) {
            GST_DEBUG("view value %d ignored", value);
            return false;
        }
        view = view_;
    }
    if (view == before && programReady_.load()) {
        // Shown already: no new program, nothing to draw again (a player
        // re-sends its choices to every new channel). The scene is not
        // asked: its lock is held while a frame is drawn.
        return true;
    }
    // On the caller's thread: a program is built in the device's side
    // context, an eye factor only changes a uniform; frames go on meanwhile.
    scene_.SelectView(view);
    showLatestView(view);
    RepaintVideo();
    return true;
}

void CAllocator::ChangeSourceLayout(SourceLayout layout) {
    scene_.SetSourceLayout(layout);
    const ViewValue kept = view();
    scene_.SelectView(kept);
    showLatestView(kept);
    RepaintVideo();
}

ViewValue CAllocator::view() const {
    std::lock_guard lock(viewLock_);
    return view_;
}

std::optional<CAllocator::Picture> CAllocator::GrabPresented() {
    std::optional<Picture> picture;
    onThread([&] {
        if (!hasFrame_ || lost_ || !device_.gl || !bind()) {
            return;
        }
        std::optional<OffscreenTarget> target =
            OffscreenTarget::create(targetWidth(), targetHeight());
        if (target) {
            draw(&*target);
            picture = Picture{target->width(), target->height(), target->readPixels()};
        }
    });
    return picture;
}

void CAllocator::setExposeHandler(std::function<void()> handler) {
    if (handler) {
        thread_->post([this, handler = std::move(handler)]() mutable {
            exposeHandler_ = std::move(handler);
        });
        return;
    }
    onThread([&] { exposeHandler_ = nullptr; });
}

NerlaWindow CAllocator::deviceWindow() {
    NerlaWindow window = 0;
    onThread([&] { window = device_.window ? device_.window->id() : 0; });
    return window;
}

bool CAllocator::presentsToWindow() {
    bool shown = false;
    onThread([&] { shown = device_.surface != nullptr; });
    return shown;
}

}  // namespace nerla
