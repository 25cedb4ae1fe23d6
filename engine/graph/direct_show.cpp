/*
 * Builds and drives one playback channel on a GStreamer pipeline. Each open first creates the
 * pipeline and tries to attach the audio and video renderers. It then renders the source while the
 * waiter counts expected and linked streams, prunes what did not connect, and starts the bus and
 * size watches. Commands take commandLock_ and act through GraphControl, while renderersLock_
 * guards the renderer pointers. Bus messages arrive twice: synchronously in onSyncMessage on the
 * posting thread, then through a bus watch on the opening thread's main context that reaches the
 * channel only through the shared anchor. End of stream is finished on the ChannelTasks thread.
 */
#include "graph/direct_show.h"

#include <gst/audio/audio.h>
#include <gst/video/videooverlay.h>

#include "audio/audio_info.h"
#include "audio/audio_processor.h"
#include "audio/audio_renderer_factory.h"
#include "frame/error_detail.h"
#include "frame/file_kind.h"
#include "frame/library.h"
#include "frame/log.h"
#include "frame/stream_flags.h"
#include "graph/byte_ranges.h"
#include "graph/channel_tasks.h"
#include "graph/dropped_error_watch.h"
#include "graph/dvd_disc.h"
#include "graph/graph_filters.h"
#include "graph/media_units.h"
#include "graph/mem_reader.h"
#include "graph/mem_source_offer.h"
#include "graph/splitter_attempt.h"
#include "video/layout_detector.h"
#include "video/renderer/basic_video_renderer.h"
#include "video/renderer/infinite_tee.h"
#include "video/renderer/renderer_branch.h"
#include "video/renderer/renderer_factory.h"
#include "video/renderer/renderer_selection.h"
#include "video/renderer/vmr9_renderer_3d.h"

// The GST_DEBUG, GST_INFO and GST_WARNING calls below log to this category.
#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

// The "multiview-mode" plug-in filters are told.
const char* multiviewModeOf(SourceLayout layout) {
    // Any other layout, None included, is reported as mono.
    switch (layout) {
        case SourceLayout::SideBySide:
            return "side-by-side";
        case SourceLayout::TopBottom:
            return "top-bottom";
        default:
            return "mono";
    }
}

// A bad file fails at once; these only bound a source that never answers.
constexpr std::chrono::milliseconds kFileOpenTimeout{10000};
constexpr std::chrono::milliseconds kUrlOpenTimeout{30000};
// Given with NERLA_ERROR_FORMAT whenever opensOnlyWithAWriter accepts a path, before any pipeline
// work starts.
constexpr const char* kPipeRefused =
    "A pipe or socket is no file to play: reading it waits for a writer.";

}  // namespace

// The custom renderer setting is read from the Library singleton once, when the channel is
// constructed.
IDirectShow::IDirectShow(uint32_t flags)
    : IDirectShow(flags, Library::instance().customRenderer()) {}

// Nothing is built here: pipeline_ stays null until createGraph, so a channel that never opened
// only detaches its anchor on destruction.
IDirectShow::IDirectShow(uint32_t flags, std::optional<CustomRendererData> custom)
    : flags_(flags), custom_(custom) {}

// Teardown runs in a fixed order: anchor, pipeline state, watches and control, sync handler,
// renderers, detector, then builder and pipeline.
IDirectShow::~IDirectShow() {
    // The bus watch and the task thread are out, and stay out.
    anchor_->detach();
    // Without a pipeline no watch, renderer or builder was ever created.
    if (!pipeline_) {
        return;
    }
    // Stopping joins the streaming threads; nothing calls back after it.
    stopMemoryReads(GST_BIN(pipeline_.get()));
    gst_element_set_state(GST_ELEMENT(pipeline_.get()), GST_STATE_NULL);
    // Marked stopped only once the NULL state change has returned.
    state_.store(NERLA_STATE_STOPPED);
    // No queued message reaches the handler after this.
    busWatch_.reset();
    sizeWatch_.stop();
    // GraphControl holds the pipeline pointer, so it goes while the pipeline still exists.
    control_.reset();
    GstPtr<GstBus> bus(gst_pipeline_get_bus(pipeline_.get()));
    // onSyncMessage holds a raw pointer to this channel; clearing the handler keeps any later post
    // from reaching a freed channel.
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    if (audioRenderer_) {
        audioRenderer_->Destroy();
        audioRenderer_.reset();
    }
    // Extra windows are destroyed before the main video renderer, which feeds them through the
    // tee.
    windows_.destroyAll();
    if (videoRenderer_) {
        videoRenderer_->Destroy();
        videoRenderer_.reset();
    }
    if (layoutDetector_) {
        layoutDetector_->stop();
    }
    droppedAudio_.detach();
    processor_.detach();
    // The builder holds both the pipeline and a reference to this channel, so it is released
    // before the pipeline.
    builder_.reset();
    pipeline_.reset();
    GST_DEBUG("channel %u destroyed", handle_);
}

// Returns false only when no pipeline can be made. A renderer that cannot attach is dropped and
// the open goes on without it. finishGraph may later stand a basic renderer in for a missing video
// renderer.
bool IDirectShow::createGraph() {
    // Gives every pipeline a distinct name, e.g. "Nerla channel 1" then "Nerla channel 2", even
    // when channels open on different threads.
    static std::atomic<unsigned> serial{0};
    const std::string name = "Nerla channel " + std::to_string(++serial);
    GstElement* pipeline = gst_pipeline_new(name.c_str());
    if (!pipeline) {
        setError(NERLA_ERROR_GRAPH);
        return false;
    }
    // ref_sink takes the floating reference, so pipeline_ owns the pipeline.
    pipeline_.reset(GST_PIPELINE(gst_object_ref_sink(pipeline)));
    GstPtr<GstBus> bus(gst_pipeline_get_bus(pipeline_.get()));
    // Installed before any element is added, so messages posted while the graph is built already
    // reach the waiter.
    gst_bus_set_sync_handler(bus.get(), &IDirectShow::onSyncMessage, this, nullptr);
    state_.store(NERLA_STATE_STOPPED);
    control_ = std::make_unique<GraphControl>(pipeline_.get());

    const Library& library = Library::instance();
    std::unique_ptr<IAudioRenderer2> audio = makeAudioRenderer(library.audioRendererChoice());
    if (!audio->AttachToGraph(*this, library.audioRendererChoice())) {
        GST_INFO("audio renderer cannot attach; the channel has no sound");
        audio->Destroy();
        audio.reset();
    }
    std::unique_ptr<IVideoRenderer2> video = makeRenderer(
        chooseRenderer(flags_, library.videoRendererChoice(), custom_), flags_, custom_);
    // A layout detector exists only for the stereo renderer and only when the flags ask for
    // detection. Its first guess comes from the medium's name, so medium_ must be set before this
    // call; openUri and OpenDVD do that.
    if (auto* stereo = dynamic_cast<IVMR9Renderer3D*>(video.get());
        stereo && detectsLayout(flags_)) {
        layoutDetector_ =
            std::make_shared<LayoutDetector>(layoutFromName(mediumNameOfUri(medium_)));
        stereo->detectLayout(layoutDetector_);
    }
    // makeRenderer may give nothing, hence the null check.
    if (video && !video->AttachToGraph(*this, nullptr)) {
        GST_INFO("video renderer cannot attach; the graph's own sink may stand in");
        video->Destroy();
        video.reset();
    }
    // The renderers are published under the same lock that the window, audio and info methods take
    // to read them.
    std::lock_guard guard(renderersLock_);
    audioRenderer_ = std::move(audio);
    videoRenderer_ = std::move(video);
    // Without a processor, claimAudioInput links decoded audio straight to the renderer.
    if (!processor_.attach(pipeline_.get(), makeAudioProcessor())) {
        GST_WARNING("cannot add the audio processor");
    }
    builder_ = std::make_unique<GraphBuilder>(pipeline_.get(), *this);
    // Plug-in filters learn the layout; a detected one may change while the
    // channel plays.
    builder_->setMultiviewMode(
        multiviewModeOf(layoutDetector_ ? layoutDetector_->initialLayout() : sourceLayout(flags_)));
    if (layoutDetector_) {
        // The destructor stops the detector before the pipeline goes.
        layoutDetector_->alsoTell([pipeline = GST_BIN(pipeline_.get())](SourceLayout found) {
            tellMultiviewMode(pipeline, multiviewModeOf(found));
        });
    }
    pluginFilters_.fill(pipeline_.get());
    builder_->setPluginFilters(&pluginFilters_);
    // watchBus later attaches the bus watch to this context, so graph events run on the thread
    // that opened the channel.
    context_.reset(g_main_context_ref_thread_default());
    return true;
}

// Hands out the pad where decoded audio enters, at most once per channel. With a processor, its
// src pad is linked to the renderer and its sink pad is returned. A failed link leaves
// audioClaimed_ unset, so a later stream may try again.
GstPad* IDirectShow::claimAudioInput() {
    if (audioClaimed_ || !audioRenderer_) {
        return nullptr;
    }
    GstPad* rendererPad = audioRenderer_->sinkPad();
    GstElement* processor = processor_.element();
    if (!rendererPad) {
        return nullptr;
    }
    if (processor) {
        GstPtr<GstPad> out(gst_element_get_static_pad(processor, "src"));
        if (gst_pad_link(out.get(), rendererPad) != GST_PAD_LINK_OK) {
            return nullptr;
        }
    }
    audioClaimed_ = true;
    // Downstream first, so that data never meets a stopped element.
    audioRenderer_->Activate();
    if (processor) {
        processor_.activate();
        return processor_.sinkPad();
    }
    return rendererPad;
}

// One video stream at most takes the renderer, and only once the renderer is ready to render and
// has a sink pad.
GstPad* IDirectShow::claimVideoInput() {
    if (videoClaimed_ || !videoRenderer_ || !videoRenderer_->sinkPad() ||
        !videoRenderer_->readyToRender()) {
        return nullptr;
    }
    videoClaimed_ = true;
    GstPad* input = videoRenderer_->sinkPad();
    // Downstream first, so that data never meets a stopped element.
    RendererBranch::activateOwnerOf(input);
    return input;
}

// Each linked stream counts toward the streams the waiter expects before render's wait may end.
void IDirectShow::streamLinked() {
    waiter_.onStreamLinked();
}

void IDirectShow::streamExpected() {
    waiter_.expectStream();
}

// The builder's own sink, which stands in when no renderer offers a sink pad.
GstElement* IDirectShow::graphVideoSink() const {
    return builder_ ? builder_->ownVideoSink() : nullptr;
}

// Layout given in the flags wins over detection. A renderer other than the stereo one reports an
// empty result.
LayoutFound IDirectShow::layoutFound() {
    return withVideoRenderer(0, [&](IVideoRenderer2* renderer) -> LayoutFound {
        if (!dynamic_cast<IVMR9Renderer3D*>(renderer)) {
            return {};
        }
        if (sourceLayout(flags_) != SourceLayout::None) {
            return {sourceLayout(flags_), LayoutOrigin::Flags};
        }
        return layoutDetector_ ? layoutDetector_->found() : LayoutFound{};
    });
}

// Goes READY, lets a splitter plug-in or else the builder take the medium, then goes PAUSED and
// waits for the streams. Returns Format when neither takes the URI.
RenderResult IDirectShow::render(const std::string& uri, std::chrono::milliseconds timeout) {
    waiter_.arm();
    // Lives until render returns, so it covers both the state changes and the wait.
    const DroppedErrorWatch errors(GST_ELEMENT(pipeline_.get()), waiter_);
    // In READY first: the decoder is prepared for PAUSED inside a READY pipeline.
    gst_element_set_state(GST_ELEMENT(pipeline_.get()), GST_STATE_READY);
    // A splitter plug-in gets the medium first.
    GCharPtr path(g_str_has_prefix(uri.c_str(), "file:")
                      ? g_filename_from_uri(uri.c_str(), nullptr, nullptr)
                      : nullptr);
    const bool split = path ? trySplitters(pipeline_.get(), *builder_, path.get(), false)
                            : trySplitters(pipeline_.get(), *builder_, uri, true);
    if (!split && !builder_->addSource(uri, false)) {
        return RenderResult::Format;
    }
    if (gst_element_set_state(GST_ELEMENT(pipeline_.get()), GST_STATE_PAUSED) ==
        GST_STATE_CHANGE_FAILURE) {
        // The error message that explains it is already with the waiter.
        const RenderResult result =
            waiter_.wait(GST_ELEMENT(pipeline_.get()), std::chrono::milliseconds(0));
        // A refused state change is never reported as Ok, even when the waiter saw no error.
        return result == RenderResult::Ok ? RenderResult::Format : result;
    }
    return waiter_.wait(GST_ELEMENT(pipeline_.get()), timeout);
}

// Runs after every open and AddFile. Removes plug-in filters left unconnected and destroys
// renderers whose VerifyConnection fails. Drops the processor when no audio reached it. Tries a
// basic video renderer when no video renderer remains; it is kept only when it both attaches and
// verifies.
void IDirectShow::finishGraph() {
    pluginFilters_.removeUnconnected(pipeline_.get());
    std::lock_guard guard(renderersLock_);
    if (audioRenderer_ && !audioRenderer_->VerifyConnection(*this, nullptr)) {
        audioRenderer_->Destroy();
        audioRenderer_.reset();
    }
    if (videoRenderer_ && !videoRenderer_->VerifyConnection(*this)) {
        videoRenderer_->Destroy();
        videoRenderer_.reset();
    }
    if (processor_.element() && !processor_.sinkLinked()) {
        GST_DEBUG("no audio reaches the processor; removing it");
        processor_.detach();
    }
    if (!videoRenderer_) {
        auto basic = std::make_unique<IBasicVideoRenderer>();
        if (basic->AttachToGraph(*this, nullptr) && basic->VerifyConnection(*this)) {
            videoRenderer_ = std::move(basic);
        } else {
            basic->Destroy();
        }
    }
}

// medium_ is stored before createGraph because the layout detector reads it there.
bool IDirectShow::openUri(const std::string& uri, std::chrono::milliseconds timeout) {
    medium_ = uri;
    if (!createGraph()) {
        return false;
    }
    GST_INFO("opening %s", uri.c_str());
    const RenderResult result = render(uri, timeout);
    return finishOpen(result);
}

// finishGraph runs even for a failed result, so unconnected renderers are destroyed either way.
// The bus and size watches start only when applyRenderResult accepts the result.
bool IDirectShow::finishOpen(RenderResult result) {
    finishGraph();
    if (!applyRenderResult(result, waiter_.detail())) {
        return false;
    }
    state_.store(NERLA_STATE_STOPPED);
    // After finishGraph, because the video renderer may have been replaced by the basic one.
    watchVideoSize();
    watchBus();
    return true;
}

bool IDirectShow::OpenFile(const std::string& path) {
    GError* raw = nullptr;
    GCharPtr uri(gst_filename_to_uri(path.c_str(), &raw));
    ErrorPtr error(raw);
    // An empty path is refused even when the conversion gave a URI. ErrorPtr frees any GError on
    // every return.
    if (!uri || path.empty()) {
        setError(NERLA_ERROR_FORMAT);
        return false;
    }
    // Pipes and sockets are refused before any pipeline exists.
    if (opensOnlyWithAWriter(path)) {
        setError(NERLA_ERROR_FORMAT, kPipeRefused);
        return false;
    }
    return openUri(uri.get(), kFileOpenTimeout);
}

bool IDirectShow::OpenURL(const std::string& url) {
    if (!gst_uri_is_valid(url.c_str())) {
        setError(NERLA_ERROR_FORMAT);
        return false;
    }
    return openUri(url, kUrlOpenTimeout);
}

// The offer lives until this method returns, so the stream is available to whichever source the
// URI reaches during the whole open.
bool IDirectShow::OpenStream(std::unique_ptr<CAsyncStream> stream, int32_t container) {
    // A stream no source took is destroyed with the offer.
    const MemorySourceOffer offer(std::move(stream), container);
    if (!registerMemReader()) {
        return false;
    }
    return openUri(offer.uri(), kFileOpenTimeout);
}

// A DVD is not rendered through the builder's sources. The navigator and a subpicture element are
// added by hand, with two streams expected, then the open ends through finishOpen like the others.
bool IDirectShow::OpenDVD(const std::string& device) {
    medium_ = device;
    GstElement* element = gst_element_factory_make("rsndvdbin", "DVD Navigator");
    if (!element) {
        GST_WARNING("rsndvdbin is missing: no DVD channels");
        return false;
    }
    g_object_set(element, "device", device.c_str(), nullptr);
    dvd_ = std::make_unique<DvdNavigator>(GST_ELEMENT(gst_object_ref_sink(element)),
                                          DvdDisc::open(device));
    gst_object_unref(element);
    // The navigator is created first; when the pipeline cannot be made, it is released again.
    if (!createGraph()) {
        dvd_.reset();
        return false;
    }
    GST_INFO("opening the DVD at %s", device.c_str());
    waiter_.arm();
    // Stays Format when dvdspu cannot be made or either element cannot be added.
    RenderResult result = RenderResult::Format;
    {
        const DroppedErrorWatch errors(GST_ELEMENT(pipeline_.get()), waiter_);
        gst_element_set_state(GST_ELEMENT(pipeline_.get()), GST_STATE_READY);
        GstElement* spu = gst_element_factory_make("dvdspu", "DVD Subpictures");
        if (spu && gst_bin_add(GST_BIN(pipeline_.get()), spu) &&
            gst_bin_add(GST_BIN(pipeline_.get()), dvd_->element())) {
            // The subpicture element is brought to the pipeline's READY state at once; the
            // navigator follows with the PAUSED change below.
            gst_element_sync_state_with_parent(spu);
            // The navigator always gives a picture and a sound stream.
            waiter_.expectStream();
            waiter_.expectStream();
            // The builder links the navigator's outputs, with dvdspu on the picture path.
            builder_->linkDvdOutputs(dvd_->element(), spu);
            if (gst_element_set_state(GST_ELEMENT(pipeline_.get()), GST_STATE_PAUSED) ==
                GST_STATE_CHANGE_FAILURE) {
                result = waiter_.wait(GST_ELEMENT(pipeline_.get()), std::chrono::milliseconds(0));
                if (result == RenderResult::Ok) {
                    result = RenderResult::Format;
                }
            } else {
                result = waiter_.wait(GST_ELEMENT(pipeline_.get()), kFileOpenTimeout);
            }
        }
    }
    // Called after the error watch's scope has closed.
    return finishOpen(result);
}

// The stereo renderer maps a window point to frame coordinates; any other renderer gives the point
// back unchanged.
std::optional<std::array<int, 2>> IDirectShow::framePointAt(int x, int y) {
    return withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
        auto* stereo = dynamic_cast<IVMR9Renderer3D*>(renderer);
        return stereo ? stereo->FramePointAt(x, y) : std::array<int, 2>{x, y};
    });
}

// Adds another source to a channel that already has a pipeline, under the command lock. Unlike
// finishOpen, it starts no second bus watch but does renew the size watch.
bool IDirectShow::AddFile(const std::string& path) {
    std::lock_guard command(commandLock_);
    if (!pipeline_) {
        setError(NERLA_ERROR_GRAPH);
        return false;
    }
    GError* raw = nullptr;
    GCharPtr uri(gst_filename_to_uri(path.c_str(), &raw));
    ErrorPtr error(raw);
    if (!uri || path.empty()) {
        setError(NERLA_ERROR_FORMAT);
        return false;
    }
    if (opensOnlyWithAWriter(path)) {
        setError(NERLA_ERROR_FORMAT, kPipeRefused);
        return false;
    }
    waiter_.arm(true);
    RenderResult result = RenderResult::Format;
    {
        const DroppedErrorWatch errors(GST_ELEMENT(pipeline_.get()), waiter_);
        if (builder_->addSource(uri.get(), true)) {
            result = waiter_.wait(GST_ELEMENT(pipeline_.get()), kFileOpenTimeout);
        }
    }
    finishGraph();
    if (!applyRenderResult(result, waiter_.detail())) {
        return false;
    }
    state_.store(NERLA_STATE_STOPPED);
    watchVideoSize();
    return true;
}

// targetWindow_ is stored first, so a sink that asks for a window handle through onSyncMessage
// gets this one. Returns the renderer's result, or 1 when there is no renderer.
int32_t IDirectShow::bindVideoWindow(NerlaWindow window, const NerlaRect* rect) {
    std::lock_guard command(commandLock_);
    targetWindow_.store(window);
    return withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
        return renderer ? renderer->BindWindow(window, rect) : 1;
    });
}

// The pad that feeds the main picture, used as the tee's input. It falls back to the pad a basic
// renderer adopted. Callers hold renderersLock_.
GstPad* IDirectShow::mainVideoInput() const {
    if (!videoRenderer_) {
        return nullptr;
    }
    if (GstPad* input = videoRenderer_->sinkPad()) {
        return input;
    }
    auto* basic = dynamic_cast<IBasicVideoRenderer*>(videoRenderer_.get());
    return basic ? basic->adoptedPad() : nullptr;
}

// Returns the new window's id, or 0 for type 0, no pipeline, no tee, an unknown type or a failed
// connection. The channel is stopped first. The new renderer hangs on a fresh tee output, which is
// dropped again if the renderer cannot connect.
uint32_t IDirectShow::AddWindow(NerlaWindow window, int32_t type) {
    std::lock_guard command(commandLock_);
    if (type == 0 || !pipeline_ || !control_) {
        return 0;
    }
    stopLocked();
    GstPtr<GstElement> tee;
    {
        std::lock_guard guard(renderersLock_);
        tee = InfiniteTee::ensure(pipeline_.get(), mainVideoInput());
    }
    if (!tee) {
        return 0;
    }
    std::unique_ptr<IVideoRenderer2> renderer = makeWindowRenderer(type);
    if (!renderer) {
        GST_INFO("channel %u: no renderer of type %d", handle_, type);
        return 0;
    }
    GstPtr<GstPad> output = InfiniteTee::newOutput(tee.get());
    if (!output || !renderer->AttachToGraph(*this, output.get()) ||
        !renderer->VerifyConnection(*this)) {
        renderer->Destroy();
        InfiniteTee::dropOutput(tee.get(), output.get());
        return 0;
    }
    uint32_t id = 0;
    {
        std::lock_guard guard(renderersLock_);
        id = windows_.add(std::move(renderer), window);
    }
    // Prerolled again where it stands, the new window shows the frame too.
    control_->seek(control_->position().value_or(0));
    GST_INFO("channel %u: extra window %u", handle_, id);
    return id;
}

// Returns 1 only when the id named an extra window. The channel is stopped first, and the renderer
// is destroyed outside renderersLock_.
int32_t IDirectShow::RemoveWindow(uint32_t id) {
    std::lock_guard command(commandLock_);
    if (!hasVideoRenderer() || !windows_.contains(id)) {
        return 0;
    }
    stopLocked();
    std::unique_ptr<IVideoRenderer2> renderer;
    {
        std::lock_guard guard(renderersLock_);
        renderer = windows_.remove(id);
    }
    if (!renderer) {
        return 0;
    }
    renderer->Destroy();
    return 1;
}

// The destroy notify deletes the heap-held shared_ptr when the source goes, releasing the watch's
// share of the anchor.
void IDirectShow::watchBus() {
    GstPtr<GstBus> bus(gst_pipeline_get_bus(pipeline_.get()));
    busWatch_.reset(gst_bus_create_watch(bus.get()));
    // The watch holds the anchor, not the channel: a channel freed on another
    // thread while a message is dispatched waits for the handler.
    g_source_set_callback(busWatch_.get(), G_SOURCE_FUNC(&IDirectShow::onBusMessage),
                          new std::shared_ptr<ChannelAnchor>(anchor_), [](gpointer anchor) {
                              delete static_cast<std::shared_ptr<ChannelAnchor>*>(anchor);
                          });
    g_source_attach(busWatch_.get(), context_.get());
}

// Watches the renderer's sink pad, or else the sink pad of the graph's own video sink. Only one
// pad is watched at a time.
void IDirectShow::watchVideoSize() {
    std::lock_guard guard(renderersLock_);
    GstPad* pad = videoRenderer_ ? videoRenderer_->sinkPad() : nullptr;
    GstPtr<GstPad> own;
    if (!pad && graphVideoSink()) {
        own.reset(gst_element_get_static_pad(graphVideoSink(), "sink"));
        pad = own.get();
    }
    sizeWatch_.watch(pad);
}

// Runs on whichever thread posts, before the message is queued. It always passes, so every message
// still reaches the bus watch. The window handle must be set here, while the sink waits for it;
// with no bound window the sink is left alone.
GstBusSyncReply IDirectShow::onSyncMessage(GstBus* /*bus*/, GstMessage* message, gpointer self) {
    auto* channel = static_cast<IDirectShow*>(self);
    channel->waiter_.onMessage(message);
    channel->streams_.onMessage(message);
    // seekLocked and SetRate read seeksRefused_. A later Offered message lifts a refusal.
    switch (byteRangesOf(message)) {
        case ByteRanges::Offered:
            channel->seeksRefused_.store(false);
            break;
        case ByteRanges::Refused:
            GST_INFO("channel %u: the server serves no byte ranges; no seeks", channel->handle_);
            channel->seeksRefused_.store(true);
            break;
        case ByteRanges::Unknown:
            break;
    }
    if (gst_is_video_overlay_prepare_window_handle_message(message)) {
        const NerlaWindow window = channel->targetWindow_.load();
        if (window) {
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)),
                                                window);
        }
    }
    return GST_BUS_PASS;
}

// Runs on context_'s thread. enter() yields nothing once the anchor is detached, so messages after
// the destructor starts are ignored. Exceptions are caught here because they must not cross the C
// callback. The watch is always kept.
gboolean IDirectShow::onBusMessage(GstBus* /*bus*/, GstMessage* message, gpointer anchor) {
    try {
        if (ChannelAnchor::Entry channel =
                (*static_cast<std::shared_ptr<ChannelAnchor>*>(anchor))->enter()) {
            channel->HandleGraphEvent(message);
        }
    } catch (...) {
        GST_ERROR("exception stopped in the graph event handler");
    }
    return G_SOURCE_CONTINUE;
}

// Errors and warnings are only logged here; the waiter saw them already in onSyncMessage. Then the
// message is mapped to a GraphEvent.
void IDirectShow::HandleGraphEvent(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING: {
            GError* raw = nullptr;
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                gst_message_parse_error(message, &raw, nullptr);
            } else {
                gst_message_parse_warning(message, &raw, nullptr);
            }
            ErrorPtr error(raw);
            GST_WARNING("channel %u: %s from %s", handle_, error ? error->message : "?",
                        GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
            break;
        }
        default:
            break;
    }
    const GraphEvent event = graphEventOf(message, pipeline_.get());
    switch (event.code) {
        case GraphEventCode::Complete:
            // An end of stream whose seqnum predates the last seek belongs to the old position and
            // is ignored.
            if (!control_ || control_->endIsStale(gst_message_get_seqnum(message))) {
                GST_DEBUG("channel %u: end of stream from before the last seek", handle_);
                break;
            }
            GST_INFO("channel %u: end of stream", handle_);
            control_->endReached();
            // A false return means the callback destroyed the channel; no member may be touched
            // after it.
            if (!notifySync(NERLA_SYNC_END, 0)) {
                return;  // the callback freed the channel
            }
            // The loop seek waits for the pipeline: never on the host's loop.
            ChannelTasks::instance().post(
                [anchor = anchor_, seqnum = gst_message_get_seqnum(message)] {
                    if (ChannelAnchor::Entry channel = anchor->enter()) {
                        channel->finishEnd(seqnum);
                    }
                });
            break;
        case GraphEventCode::Repaint:
            notifySync(NERLA_SYNC_REPAINT, 0);
            break;
        case GraphEventCode::VideoSizeChanged:
            notifySync(NERLA_SYNC_SIZE_CHANGED, event.param1);
            break;
        case GraphEventCode::Paused:
            // Only the first Paused event after a Pause request is reported; pausing for stop or
            // window changes stays silent.
            if (pausePending_.exchange(false)) {
                notifySync(NERLA_SYNC_PAUSED, 0);
            }
            break;
        case GraphEventCode::DeviceLost:
            // Reported once until the next Play clears the flag.
            if (!deviceLostReported_.exchange(true)) {
                GST_WARNING("channel %u: output device lost", handle_);
                notifySync(NERLA_SYNC_PAUSED, 0);
            }
            break;
        case GraphEventCode::None:
            break;
    }
}

// Returns false only when lifetime_ expired during the callback, which means the callback freed
// the channel. Without a callback it returns true.
bool IDirectShow::notifySync(uint32_t type, uintptr_t data1) {
    const NerlaSyncProc callback = syncCallback_.load();
    if (!callback) {
        return true;
    }
    const std::weak_ptr<int> alive = lifetime_;
    callback(handle_, type, data1, 0);
    return !alive.expired();
}

int32_t IDirectShow::SetSyncCallback(NerlaSyncProc callback) {
    syncCallback_.store(callback);
    return 1;
}

int32_t IDirectShow::RemoveSyncCallback() {
    // Returns 1 only when a callback had been set.
    return syncCallback_.exchange(nullptr) ? 1 : 0;
}

// Runs on the ChannelTasks thread. It checks again under the command lock because a seek or play
// may come between posting and running. A looping channel seeks to the start; any other channel
// stops.
void IDirectShow::finishEnd(uint32_t seqnum) {
    std::lock_guard command(commandLock_);
    if (!control_ || !control_->ended() || control_->endIsStale(seqnum)) {
        GST_DEBUG("channel %u: moved since its end; nothing to finish", handle_);
        return;
    }
    if (loops(flags_)) {
        seekLocked(0, 0, NERLA_UNIT_SECONDS);
    } else {
        stopLocked();
    }
}

int32_t IDirectShow::Play() {
    std::lock_guard command(commandLock_);
    return playLocked();
}

// With no control this counts as success. From any state but paused or stopped it refuses. Both
// pause flags are cleared so later Paused and DeviceLost events report afresh.
int32_t IDirectShow::playLocked() {
    if (!control_) {
        return 1;
    }
    const int32_t state = state_.load();
    if (state != NERLA_STATE_PAUSED && state != NERLA_STATE_STOPPED) {
        return 0;
    }
    pausePending_.store(false);
    deviceLostReported_.store(false);
    if (!control_->run()) {
        return 0;
    }
    state_.store(NERLA_STATE_PLAYING);
    return 1;
}

// pausePending_ is set before pausing so the Paused event that follows is reported, and cleared
// again if the pause fails.
int32_t IDirectShow::Pause() {
    std::lock_guard command(commandLock_);
    if (!control_) {
        return 1;
    }
    if (state_.load() != NERLA_STATE_PLAYING) {
        return 0;
    }
    pausePending_.store(true);
    if (!control_->pause()) {
        pausePending_.store(false);
        return 0;
    }
    state_.store(NERLA_STATE_PAUSED);
    return 1;
}

int32_t IDirectShow::Stop() {
    std::lock_guard command(commandLock_);
    return stopLocked();
}

int32_t IDirectShow::StopAndRewind() {
    std::lock_guard command(commandLock_);
    const int32_t stopped = stopLocked();
    seekLocked(0, 0, NERLA_UNIT_SECONDS);  // also when the stop was refused
    return stopped;
}

// Only a playing or paused channel can stop; a stopped one returns 0.
int32_t IDirectShow::stopLocked() {
    const int32_t state = state_.load();
    if (!control_ || (state != NERLA_STATE_PLAYING && state != NERLA_STATE_PAUSED)) {
        return 0;
    }
    // Stopped is paused: the pipeline stays prerolled.
    if (!control_->pause()) {
        return 0;
    }
    state_.store(NERLA_STATE_STOPPED);
    return 1;
}

// Uses kDefaultFrameRate when the renderer reports no positive rate. The result stays empty, with
// a position error, when no renderer is given.
std::optional<double> IDirectShow::frameRate() {
    std::optional<double> rate;
    withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
        if (!renderer) {
            return;
        }
        NerlaChannelInfo info{};
        rate = renderer->QueryVideoInfo(info) && info.framesPerSecond > 0.0f ? info.framesPerSecond
                                                                             : kDefaultFrameRate;
    });
    if (!rate) {
        setError(NERLA_ERROR_POSITION);
    }
    return rate;
}

// The frame rate a unit needs (0 for the others); null when it needs one
// that the channel does not have.
std::optional<double> IDirectShow::rateForUnit(int32_t unit) {
    return unitNeedsFrameRate(unit) ? frameRate() : std::optional<double>(0.0);
}

// 0.0 when the channel has no state or control, when a frame unit has no frame rate, or when the
// duration is unknown.
double IDirectShow::GetLength(int32_t unit) {
    if (state_.load() == NERLA_STATE_NONE || !control_) {
        return 0.0;
    }
    const std::optional<double> fps = rateForUnit(unit);
    const std::optional<int64_t> length = fps ? control_->duration() : std::nullopt;
    return length ? lengthInUnit(*length, unit, *fps) : 0.0;
}

double IDirectShow::GetPosition(int32_t unit) {
    if (state_.load() == NERLA_STATE_NONE || !control_) {
        return 0.0;
    }
    const std::optional<double> fps = rateForUnit(unit);
    const std::optional<int64_t> position = fps ? control_->position() : std::nullopt;
    return position ? positionInUnit(*position, unit, *fps) : 0.0;
}

int32_t IDirectShow::SetPosition(uint32_t low, uint32_t high, int32_t unit) {
    std::lock_guard command(commandLock_);
    return seekLocked(low, high, unit);
}

int32_t IDirectShow::seekLocked(uint32_t low, uint32_t high, int32_t unit) {
    if (state_.load() == NERLA_STATE_NONE) {
        return 0;
    }
    if (!control_ || seeksRefused_.load()) {
        setError(NERLA_ERROR_POSITION);
        return 0;
    }
    double fps = 0.0;
    if (unitNeedsFrameRate(unit)) {
        const std::optional<double> rate = frameRate();
        if (!rate) {
            return 0;
        }
        fps = *rate;
    }
    // The 64-bit value is built from two 32-bit halves, e.g. high 1 and low 5 give 4294967301.
    const auto value = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    if (!control_->seek(mediaTimeFromUnit(value, unit, fps))) {
        setError(NERLA_ERROR_POSITION);
        return 0;
    }
    return 1;
}

// Returns 1 even when seeks are refused and the rate stays unchanged; the result of setRate is not
// checked.
int32_t IDirectShow::SetRate(double rate) {
    std::lock_guard command(commandLock_);
    if (!control_) {
        setError(NERLA_ERROR_DEVICE);
        return 0;
    }
    // A rate is a seek too: a medium that cannot seek keeps its rate.
    if (!seeksRefused_.load()) {
        control_->setRate(rate);
    }
    setError(NERLA_OK);
    return 1;
}

// With no control, reports a device error and the normal rate 1.0.
double IDirectShow::GetRate() {
    if (!control_) {
        setError(NERLA_ERROR_DEVICE);
        return 1.0;
    }
    setError(NERLA_OK);
    return control_->rate();
}

// With a null clock, the pipeline runs without clocking, as fast as data flows.
int32_t IDirectShow::RemoveClock() {
    std::lock_guard command(commandLock_);
    if (!pipeline_) {
        setError(NERLA_ERROR_GRAPH);
        return 0;
    }
    gst_pipeline_use_clock(pipeline_.get(), nullptr);
    setError(NERLA_OK);
    return 1;
}

// Stops the channel and moves whatever fed the old audio renderer to a renderer of the new choice.
// Returns 1 only when the new one takes the sound. Otherwise the sound goes to a fakesink, so the
// upstream pad is not left unlinked.
int32_t IDirectShow::SetAudioDevice(int32_t choice) {
    std::lock_guard command(commandLock_);
    if (!hasAudioRenderer() || !control_) {
        setError(NERLA_ERROR_NOAUDIO);
        return 0;
    }
    stopLocked();
    // The old renderer leaves; what fed it feeds the new one.
    std::unique_ptr<IAudioRenderer2> old;
    {
        std::lock_guard guard(renderersLock_);
        old = std::move(audioRenderer_);
    }
    // The peer is taken before Destroy, while the old renderer's pad still exists.
    GstPad* input = old->sinkPad();
    GstPtr<GstPad> upstream(input ? gst_pad_get_peer(input) : nullptr);
    if (upstream) {
        gst_pad_unlink(upstream.get(), input);
    }
    old->Destroy();
    old.reset();
    std::unique_ptr<IAudioRenderer2> next = makeAudioRenderer(choice);
    // With no upstream nothing fed the old renderer, so the new one is not even attached.
    const bool connected = upstream && next->AttachToGraph(*this, choice) &&
                           next->VerifyConnection(*this, upstream.get());
    if (connected) {
        std::lock_guard guard(renderersLock_);
        audioRenderer_ = std::move(next);
    } else {
        GST_INFO("channel %u: audio output %d cannot take the sound", handle_, choice);
        next->Destroy();
        if (upstream) {
            dropAudio(upstream.get());
        }
    }
    // Removing the old sink stopped the stream that fed it: preroll again
    // from the start, as a stopped channel stands.
    seekLocked(0, 0, NERLA_UNIT_SECONDS);
    return connected ? 1 : 0;
}

// sync TRUE makes the fakesink consume audio at clock pace, so the rest of the pipeline stays in
// time.
void IDirectShow::dropAudio(GstPad* upstream) {
    GstElement* sink = gst_element_factory_make("fakesink", "Dropped Audio");
    if (!sink) {
        return;
    }
    g_object_set(sink, "sync", TRUE, nullptr);
    if (droppedAudio_.attach(pipeline_.get(), sink) &&
        gst_pad_link(upstream, droppedAudio_.sinkPad()) == GST_PAD_LINK_OK) {
        droppedAudio_.activate();
    }
}

// Returns its own reference, so the caller can keep the element after the lock is released.
GstPtr<GstElement> IDirectShow::audioProcessor() {
    std::lock_guard guard(renderersLock_);
    return refGst(processor_.element());
}

// The processor's sink pad is asked first; the renderer answers only when there is no processor.
// With neither, the result is a no-audio error.
bool IDirectShow::fillAudioInfo(NerlaChannelInfo& info) {
    std::lock_guard guard(renderersLock_);
    if (GstPad* input = processor_.sinkPad()) {
        return audioInfoFromPad(input, info);
    }
    if (audioRenderer_) {
        return audioRenderer_->QueryAudioInfo(info);
    }
    setError(NERLA_ERROR_NOAUDIO);
    return false;
}

// info starts zeroed. Audio is filled even when video fails, and 1 needs both to succeed.
int32_t IDirectShow::GetInfo(NerlaChannelInfo& info) {
    info = NerlaChannelInfo{};
    const bool video = withVideoRenderer(
        0, [&](IVideoRenderer2* renderer) { return renderer && renderer->QueryVideoInfo(info); });
    const bool audio = fillAudioInfo(info);
    return video && audio ? 1 : 0;
}

}  // namespace nerla
