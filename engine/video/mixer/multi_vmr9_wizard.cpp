/*
 * Runs the mixer. Initialize starts the render thread, which makes the render engine and reports
 * through a promise whether it has one, so Initialize answers Ok only once the device exists.
 * Application threads attach and detach streams and streaming threads hand in frames under lock_;
 * each new frame or mixer change sets dirty_ and wakes the thread. The render loop reads window
 * events, renders when dirty and the pacing allows, and otherwise sleeps on the connection's
 * descriptor until the next due time. The engine calls uploadPending and currentFrame during a
 * pass, so frames_ is only touched on the render thread.
 */
#include "video/mixer/multi_vmr9_wizard.h"

#include <algorithm>
#include <future>
#include <vector>

#include "frame/log.h"
#include "video/frame_caps.h"
#include "video/mixer/layer_frame.h"
#include "video/mixer/multi_vmr9_render_engine.h"
#include "video/renderer/x11_window.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

CMultiVMR9Wizard::CMultiVMR9Wizard(WindowSource windowSource)
    : windowSource_(std::move(windowSource)) {
    // Any change to the mixer's layout asks for a pass.
    mixer_.setChangeHandler([this] { requestRender(); });
}

CMultiVMR9Wizard::~CMultiVMR9Wizard() {
    Terminate();
    // The handler is cleared only after Terminate has stopped the thread.
    mixer_.setChangeHandler({});
}

MixStatus CMultiVMR9Wizard::Initialize(uint32_t /*flags*/, NerlaWindow window) {
    // initLock_ keeps Initialize and Terminate from overlapping.
    std::lock_guard init(initLock_);
    if (initialised_.load()) {
        return MixStatus::WrongState;
    }
    // The window is checked before any thread is started.
    if (!X11Window::clientRect(window)) {
        return MixStatus::InvalidArg;
    }
    // The render engine is made on the render thread, which alone uses it.
    auto made = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = made->get_future();
    if (!thread_.start([this, made] { renderLoop(made); })) {
        return MixStatus::NoDevice;
    }
    // This blocks until the render thread has tried to make the engine. On failure that thread has
    // already returned, and stop still ends it.
    if (!answer.get()) {
        thread_.stop();
        return MixStatus::NoDevice;
    }
    initialised_.store(true);
    GST_DEBUG("mixer started");
    return MixStatus::Ok;
}

void CMultiVMR9Wizard::Terminate() {
    std::lock_guard init(initLock_);
    // The thread stops first, and its loop frees frames_ on the way out, before the streams are
    // dropped.
    thread_.stop();
    initialised_.store(false);
    std::lock_guard guard(lock_);
    for (const auto& [id, stream] : streams_) {
        mixer_.RemoveStream(id);
    }
    streams_.clear();
}

void CMultiVMR9Wizard::requestRender() {
    // dirty_ is set before the wake so the woken loop sees it.
    dirty_.store(true);
    thread_.wake();
}

void CMultiVMR9Wizard::renderLoop(std::shared_ptr<std::promise<bool>> made) {
    engine_ = CMultiVMR9RenderEngine::create(mixer_, ui_);
    made->set_value(engine_ != nullptr);
    if (!engine_) {
        return;
    }
    engine_->SetOwner(this);
    while (!thread_.stopping()) {
        // Exposes, resizes and a lost window all call for a redraw.
        if (engine_->serviceWindow()) {
            dirty_.store(true);
        }
        std::optional<MixRenderThread::Clock::time_point> deadline;
        if (dirty_.load()) {
            const auto now = MixRenderThread::Clock::now();
            if (engine_->due(now)) {
                // dirty_ is cleared before the pass, so a change made during it causes another
                // pass.
                dirty_.store(false);
                engine_->Render(now, windowSource_ ? windowSource_() : 0);
                passes_.fetch_add(1);
                presented_.store(engine_->presented());
                frameRate_.store(engine_->pacing().frameRate());
                presentedTo_.store(engine_->target());
                continue;  // events the pass caused are read before sleeping
            }
            // Not due yet: the wait ends at the pacing's next due time.
            deadline = engine_->nextDue();
        }
        // A failed wait means the connection broke; forgetEvents makes eventFd answer -1 from then
        // on.
        if (!thread_.wait(engine_->eventFd(), deadline)) {
            GST_WARNING("the mixer's X connection failed; window events are no longer read");
            engine_->forgetEvents();
        }
    }
    // Textures go with the context that made them (a context that cannot
    // be bound any more took them along).
    engine_->makeCurrent();
    frames_.clear();
    engine_.reset();
}

void CMultiVMR9Wizard::uploadPending() {
    // Frames are moved out under the lock and uploaded after it, so streaming threads are not held
    // during GL uploads.
    std::vector<std::pair<MixStreamId, Pending>> fresh;
    std::vector<MixStreamId> attached;
    {
        std::lock_guard guard(lock_);
        for (auto& [id, stream] : streams_) {
            attached.push_back(id);
            if (stream.pending) {
                fresh.emplace_back(id, std::move(*stream.pending));
                stream.pending.reset();
            }
        }
    }
    // Streams gone since the last pass give their textures back.
    for (auto it = frames_.begin(); it != frames_.end();) {
        const bool kept = std::find(attached.begin(), attached.end(), it->first) != attached.end();
        it = kept ? std::next(it) : frames_.erase(it);
    }
    for (auto& [id, pending] : fresh) {
        // frames_[id] makes an empty entry for a new stream; an entry left empty reads as no frame
        // in currentFrame.
        if (uploadLayerFrame(frames_[id], pending.info, pending.buffer.get())) {
            uploads_.fetch_add(1);
        }
    }
}

const FramePlanes* CMultiVMR9Wizard::currentFrame(MixStreamId id) const {
    auto it = frames_.find(id);
    return it == frames_.end() || it->second.empty() ? nullptr : &it->second;
}

MixStatus CMultiVMR9Wizard::Attach(MixStreamId& id) {
    if (!initialised()) {
        return MixStatus::WrongState;
    }
    {
        std::lock_guard guard(lock_);
        // Ids count up from 1 and are never handed out twice while the counter lasts.
        id = nextId_++;
        streams_.emplace(id, Stream{});
    }
    mixer_.AddStream(id);
    return MixStatus::Ok;
}

MixStatus CMultiVMR9Wizard::Detach(MixStreamId id) {
    {
        std::lock_guard guard(lock_);
        if (streams_.erase(id) == 0) {
            // An unknown id is NotFound while initialised and WrongState otherwise, since
            // Terminate clears all streams.
            return initialised() ? MixStatus::NotFound : MixStatus::WrongState;
        }
    }
    mixer_.RemoveStream(id);
    return MixStatus::Ok;
}

MixStatus CMultiVMR9Wizard::SetStreamFormat(MixStreamId id, const GstVideoInfo& info, int width,
                                            int height) {
    {
        std::lock_guard guard(lock_);
        if (!streams_.contains(id)) {
            return MixStatus::NotFound;
        }
    }
    return mixer_.SetStreamAspect(id, displayAspectOf(info), width, height);
}

MixStatus CMultiVMR9Wizard::PresentImage(MixStreamId id, const GstVideoInfo& info,
                                         GstBuffer* buffer) {
    if (!buffer) {
        return MixStatus::InvalidArg;
    }
    {
        std::lock_guard guard(lock_);
        auto it = streams_.find(id);
        if (it == streams_.end()) {
            return MixStatus::NotFound;
        }
        // Only the latest frame is kept: a frame not yet uploaded is replaced. The buffer takes
        // its own reference, which BufferPtr releases.
        it->second.pending = Pending{info, BufferPtr(gst_buffer_ref(buffer))};
    }
    requestRender();
    return MixStatus::Ok;
}

}  // namespace nerla
