// IDirectShow: one opened medium with its pipeline, audio processor, audio
// and video renderer objects and its graph notifications.
#pragma once

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/audio_renderer.h"
#include "frame/custom_renderer_data.h"
#include "frame/gst_ptr.h"
#include "frame/pipeline_branch.h"
#include "frame/renderer_site.h"
#include "graph/async_stream.h"
#include "graph/camera_control.h"
#include "graph/channel_anchor.h"
#include "graph/dvd_navigator.h"
#include "graph/graph_builder.h"
#include "graph/graph_control.h"
#include "graph/graph_events.h"
#include "graph/graph_waiter.h"
#include "graph/plugin_filter_queue.h"
#include "graph/render_result.h"
#include "graph/stream_selection.h"
#include "graph/video_size_watch.h"
#include "nerla.h"
#include "video/layout_detection.h"
#include "video/renderer/extra_window_list.h"
#include "video/renderer/video_renderer.h"

namespace nerla {

class LayoutDetector;

class IDirectShow : public StreamRouter, public RendererSite {
  public:
    // Copies the library's custom renderer data.
    explicit IDirectShow(uint32_t flags);
    // With its own custom renderer data instead.
    IDirectShow(uint32_t flags, std::optional<CustomRendererData> custom);
    ~IDirectShow() override;
    IDirectShow(const IDirectShow&) = delete;
    IDirectShow& operator=(const IDirectShow&) = delete;

    uint32_t handle() const { return handle_; }
    void setHandle(uint32_t handle) { handle_ = handle; }

    // Open operations: true on success, else false with the last-error code set.
    bool OpenFile(const std::string& path);
    bool OpenURL(const std::string& url);
    // A medium read from `stream` by the memory source; `container` 1 (WAVE)
    // or 2 (MPEG-1 audio) spares the typefinding.
    bool OpenStream(std::unique_ptr<CAsyncStream> stream, int32_t container);
    bool AddFile(const std::string& path);
    // A live channel of video capture device `video` and audio capture
    // device `audio` (numbers from 1; 0 or below: none), without length or
    // seeking. False when neither device is there.
    bool OpenCapture(int32_t audio, int32_t video);
    // The camera of a capture channel (see CameraControl); 0 without one.
    int32_t CameraControlGetRange(int32_t property, int32_t* range);
    int32_t CameraControlGetProp(int32_t property);
    int32_t CameraControlSetProp(int32_t property, int32_t value, int32_t flags);
    // A DVD read by the navigator from `device` (a "VIDEO_TS" folder, a
    // drive or a disc image).
    bool OpenDVD(const std::string& device);

    uint32_t GetFlags() const { return flags_; }
    GstPipeline* GetGraph() const override { return pipeline_.get(); }
    int32_t GetState() const { return state_.load(); }

    // Commands: each runs under the channel's command lock, so API calls and
    // the handling of graph events never interleave on one channel.
    // Transport: 0 when the state does not allow it or the pipeline refused.
    int32_t Play();
    int32_t Pause();
    int32_t Stop();
    // Stops (when the state allows) and rewinds to 0 as one command; the
    // result is the stop's.
    int32_t StopAndRewind();
    // `high`:`low` is a whole number in `unit`.
    int32_t SetPosition(uint32_t low, uint32_t high, int32_t unit);
    int32_t SetRate(double rate);
    // Queries of the pipeline; they never wait for a command.
    // In the units of nerla.h; 0.0 when unknown.
    double GetLength(int32_t unit);
    double GetPosition(int32_t unit);
    double GetRate();
    // 1 when both the video and the audio part were filled.
    int32_t GetInfo(NerlaChannelInfo& info);
    int32_t SetSyncCallback(NerlaSyncProc callback);
    int32_t RemoveSyncCallback();

    // The window the video goes to; set before opening so that a sink that
    // asks for a window while prerolling gets this one.
    void setTargetWindow(NerlaWindow window) { targetWindow_.store(window); }
    // Shows the video in `window` (creation and Nerla_ChannelSetWindow).
    int32_t bindVideoWindow(NerlaWindow window, const NerlaRect* rect);

    // Extra output windows: a renderer object of `type` (1..6) fed through
    // the "Infinite TEE"; the channel is left stopped. 0 on failure.
    uint32_t AddWindow(NerlaWindow window, int32_t type);
    // 1 when the window existed and its renderer object is gone.
    int32_t RemoveWindow(uint32_t id);

    // Runs f(the renderer object of window `id` (0: the channel's own), or
    // null) while no command can replace or destroy it.
    template <typename F>
    auto withVideoRenderer(uint32_t id, F&& f) {
        std::lock_guard guard(renderersLock_);
        return f(id == 0 ? videoRenderer_.get() : windows_.find(id));
    }
    bool hasVideoRenderer() {
        std::lock_guard guard(renderersLock_);
        return videoRenderer_ != nullptr;
    }
    // Runs f(the audio renderer object, or null) while no command can
    // replace it (attributes set from other threads).
    template <typename F>
    auto withAudioRenderer(F&& f) {
        std::lock_guard guard(renderersLock_);
        return f(audioRenderer_.get());
    }
    bool hasAudioRenderer() {
        return withAudioRenderer([](IAudioRenderer2* renderer) { return renderer != nullptr; });
    }
    // Stops the channel and plays its audio through the renderer for
    // `choice` from now on (at volume 100, balance 0); 0 with the channel
    // left without an audio renderer when that one cannot take it.
    int32_t SetAudioDevice(int32_t choice);
    // Runs the pipeline without a clock from its next start on: its sinks
    // render as soon as data arrives.
    int32_t RemoveClock();
    // The audio processor element (a new reference), or null.
    GstPtr<GstElement> audioProcessor();
    // The video sink the graph builder inserted itself (borrowed), or null.
    GstElement* graphVideoSink() const override;
    // The layout the stereoscopic renderer shows and how it was found.
    LayoutFound layoutFound();

    // Runs f(the DVD navigator, or null on any other channel) as a command.
    template <typename F>
    auto withDvd(F&& f) {
        std::lock_guard command(commandLock_);
        return f(dvd_.get());
    }
    // The frame pixel shown at (x, y) of the video window, through where the
    // picture sits and how the view mode draws it: null outside the picture;
    // (x, y) itself for renderers that do not tell where they draw.
    std::optional<std::array<int, 2>> framePointAt(int x, int y);

    // The medium's streams, and the decoders whose streams they are.
    StreamSelection& streams() { return streams_; }
    std::vector<GstElement*> streamDecoders() {
        return builder_ ? builder_->sourceDecoders() : std::vector<GstElement*>{};
    }

  protected:
    // A bus message on the thread that created the channel.
    virtual void HandleGraphEvent(GstMessage* message);
    // Calls the sync callback, if set; false when the callback freed the channel.
    bool notifySync(uint32_t type, uintptr_t data1);

  private:
    GstPad* claimAudioInput() override;
    GstPad* claimVideoInput() override;
    void streamLinked() override;
    void streamExpected() override;

    // Under the command lock.
    int32_t playLocked();
    int32_t stopLocked();
    int32_t seekLocked(uint32_t low, uint32_t high, int32_t unit);
    // After the end callback, on the task thread: the loop seek or the stop,
    // unless the host has moved the channel since.
    void finishEnd(uint32_t seqnum);

    bool createGraph();
    RenderResult render(const std::string& uri, std::chrono::milliseconds timeout);
    void finishGraph();
    // Ends an open: the graph finished, the result applied, the channel
    // stopped and watched. False when the render failed.
    bool finishOpen(RenderResult result);
    bool openUri(const std::string& uri, std::chrono::milliseconds timeout);
    void watchBus();
    void watchVideoSize();
    // The video's frame rate; null with NERLA_ERROR_POSITION without video.
    std::optional<double> frameRate();
    std::optional<double> rateForUnit(int32_t unit);
    bool fillAudioInfo(NerlaChannelInfo& info);
    // Audio that no renderer takes any more goes on at its pace into a sink
    // that discards it.
    void dropAudio(GstPad* upstream);
    // The pad decoded video enters the channel's own renderer by, or null.
    GstPad* mainVideoInput() const;

    static GstBusSyncReply onSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
    static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    const uint32_t flags_;
    const std::optional<CustomRendererData> custom_;
    // The medium being opened, whose name may tell its layout.
    std::string medium_;
    // With layout detection: what the stereoscopic renderer's input shows.
    std::shared_ptr<LayoutDetector> layoutDetector_;
    uint32_t handle_ = 0;
    std::atomic<int32_t> state_{NERLA_STATE_NONE};
    std::atomic<NerlaWindow> targetWindow_{0};
    std::atomic<NerlaSyncProc> syncCallback_{nullptr};
    std::atomic<bool> pausePending_{false};
    // The HTTP server behind the source serves no byte ranges: no seeks.
    std::atomic<bool> seeksRefused_{false};
    // A failing output reports every buffer; the host hears of it once per Play.
    std::atomic<bool> deviceLostReported_{false};
    // Expires with the channel; lets an event handler see a callback free it.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // How the bus watch and the task thread reach the channel.
    std::shared_ptr<ChannelAnchor> anchor_ = std::make_shared<ChannelAnchor>(this);

    // Lock order: commandLock_, then renderersLock_. Both are recursive: host
    // code that the engine runs inside a command (the message hook) may call
    // back into the channel on the same thread.
    std::recursive_mutex commandLock_;
    // Guards exchanging audioRenderer_, videoRenderer_, the extra windows and
    // the processor branch against their users on other threads.
    std::recursive_mutex renderersLock_;
    GstPtr<GstPipeline> pipeline_;
    std::unique_ptr<IAudioRenderer2> audioRenderer_;
    PipelineBranch droppedAudio_;
    PipelineBranch processor_;
    std::unique_ptr<IVideoRenderer2> videoRenderer_;
    ExtraWindowList windows_;
    std::unique_ptr<GraphBuilder> builder_;
    std::unique_ptr<DvdNavigator> dvd_;
    PluginFilterQueue pluginFilters_;
    GraphWaiter waiter_;
    std::unique_ptr<GraphControl> control_;
    VideoSizeWatch sizeWatch_;
    StreamSelection streams_;
    // A capture channel's camera, when its node could be opened.
    std::unique_ptr<CameraControl> camera_;
    bool audioClaimed_ = false;  // guarded by the builder's lock
    bool videoClaimed_ = false;
    MainContextPtr context_;
    SourcePtr busWatch_;
};

}  // namespace nerla
