/*
 * Implements a GstVideoDecoder subclass that decodes through a DecoderContext. set_format picks
 * the codec from the caps, drains and replaces any open context, and records the input state.
 * handle_frame sends each access unit tagged with its frame number. Through a callback,
 * pushPicture then matches each decoded picture to its codec frame, renegotiates the output caps
 * when the picture's shape changes, and wraps or copies the picture downstream. decide_allocation
 * chooses between wrapping and copying, and finish and drain push out the pictures libav still
 * holds. The per-stream state lives in a heap VideoDecoderState that the instance owns and
 * finalize frees.
 */
#include "codec/video_decoder.h"

#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <memory>
#include <mutex>

#include "codec/codec_table.h"
#include "codec/decoder_context.h"
#include "codec/picture_buffer.h"
#include "codec/pixel_formats.h"
#include "frame/gst_ptr.h"

GST_DEBUG_CATEGORY_STATIC(nerla_video_decoder_debug);
#define GST_CAT_DEFAULT nerla_video_decoder_debug

// Every GStreamer format that kFormats in pixel_formats.cpp maps to, so any picture that maps at
// all fits the source template.
#define NERLA_VIDEO_DECODER_SRC_CAPS                                         \
    GST_VIDEO_CAPS_MAKE(                                                     \
        "{ I420, NV12, Y42B, Y444, GRAY8, I420_10LE, I422_10LE, Y444_10LE, " \
        "I420_12LE, I422_12LE, Y444_12LE, GBR, GBR_10LE, GBR_12LE }")

namespace nerla {
namespace {

// What the pictures were last negotiated as.
struct OutputShape {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    AVRational aspect{0, 1};
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVChromaLocation chroma = AVCHROMA_LOC_UNSPECIFIED;
    bool interlaced = false;

    // Built fresh from each picture, with interlaced taken from the state's sticky flag rather
    // than the picture, so a later progressive picture does not renegotiate.
    static OutputShape of(const AVFrame& picture, bool interlaced) {
        return {static_cast<AVPixelFormat>(picture.format),
                picture.width,
                picture.height,
                picture.sample_aspect_ratio,
                picture.color_range,
                picture.colorspace,
                picture.color_trc,
                picture.color_primaries,
                picture.chroma_location,
                interlaced};
    }
    // The aspect is compared term by term, so a change from 1:1 to 2:2 counts as a change and
    // renegotiates.
    bool operator==(const OutputShape& other) const {
        return format == other.format && width == other.width && height == other.height &&
               aspect.num == other.aspect.num && aspect.den == other.aspect.den &&
               range == other.range && matrix == other.matrix && transfer == other.transfer &&
               primaries == other.primaries && chroma == other.chroma &&
               interlaced == other.interlaced;
    }
};

struct VideoDecoderState {
    std::unique_ptr<DecoderContext> decoder;
    GstVideoCodecState* input = nullptr;  // the stream's caps, for the output's
    OutputShape shape;
    GstVideoInfo output{};
    bool negotiated = false;
    bool wrapPictures = false;  // downstream reads planes through the video meta
    bool interlaced = false;    // once seen, the stream stays "mixed"

    // Keeps its own reference on the codec state, so state.input stays valid while it is held; a
    // null argument only releases the old one.
    void setInput(GstVideoCodecState* state) {
        if (input) {
            gst_video_codec_state_unref(input);
        }
        input = state ? gst_video_codec_state_ref(state) : nullptr;
    }
    // Used by stop: closes the context and forgets the negotiation, so the next stream negotiates
    // from scratch; wrapPictures is left for the next allocation query to set.
    void reset() {
        decoder.reset();
        setInput(nullptr);
        shape = {};
        negotiated = false;
        interlaced = false;
    }
    ~VideoDecoderState() { setInput(nullptr); }
};

}  // namespace
}  // namespace nerla

G_BEGIN_DECLS
#define NERLA_TYPE_VIDEO_DECODER (nerla_video_decoder_get_type())
G_DECLARE_FINAL_TYPE(NerlaVideoDecoder, nerla_video_decoder, NERLA, VIDEO_DECODER, GstVideoDecoder)
G_END_DECLS

struct _NerlaVideoDecoder {
    GstVideoDecoder parent;
    nerla::VideoDecoderState* state;  // the streaming thread's, under the stream lock
};

G_DEFINE_TYPE(NerlaVideoDecoder, nerla_video_decoder, GST_TYPE_VIDEO_DECODER)

static GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(NERLA_VIDEO_DECODER_SRC_CAPS));

namespace {

using nerla::VideoDecoderState;

VideoDecoderState& stateOf(GstVideoDecoder* decoder) {
    // The state is created in init and deleted in finalize, so it is there for the element's whole
    // life.
    return *NERLA_VIDEO_DECODER(decoder)->state;
}

bool isLive(GstVideoDecoder* decoder) {
    GstQuery* query = gst_query_new_latency();
    gboolean live = FALSE;
    // Live only when the upstream peer answers the latency query and says so; an unanswered query
    // counts as not live.
    if (gst_pad_peer_query(GST_VIDEO_DECODER_SINK_PAD(decoder), query)) {
        gst_query_parse_latency(query, &live, nullptr, nullptr);
    }
    gst_query_unref(query);
    return live;
}

// Pictures libav holds back: its reordering, and one per extra frame thread.
void announceLatency(GstVideoDecoder* decoder, const AVCodecContext& context,
                     const GstVideoInfo& input) {
    // A variable or unknown frame rate gives no frame duration, so no latency is announced.
    if (GST_VIDEO_INFO_FPS_N(&input) <= 0 || GST_VIDEO_INFO_FPS_D(&input) <= 0) {
        return;
    }
    // Example: has_b_frames 2 with frame threading on 4 threads holds back 2 + 3 = 5 pictures; at
    // 30000/1001 fps that is 5 x 1001 / 30000 s, rounded up to 166833334 ns and set as both
    // minimum and maximum.
    int frames = context.has_b_frames;
    if (context.active_thread_type & FF_THREAD_FRAME) {
        frames += context.thread_count - 1;
    }
    const GstClockTime latency =
        gst_util_uint64_scale_ceil(static_cast<guint64>(frames) * GST_SECOND,
                                   GST_VIDEO_INFO_FPS_D(&input), GST_VIDEO_INFO_FPS_N(&input));
    gst_video_decoder_set_latency(decoder, latency, latency);
}

// The output caps for the picture: its format, size and colours, the rest
// (frame rate, pixel shape, stereo packing) from the stream's caps.
bool negotiate(GstVideoDecoder* decoder, const AVFrame& picture) {
    VideoDecoderState& state = stateOf(decoder);
    // Once any picture is interlaced the flag stays set until reset, so the caps become mixed
    // instead of flipping with each picture.
    state.interlaced = state.interlaced || picture.interlaced_frame;
    const nerla::OutputShape shape = nerla::OutputShape::of(picture, state.interlaced);
    // Negotiation is skipped only when nothing changed and downstream asked for no
    // reconfiguration; gst_pad_check_reconfigure also clears that request.
    if (state.negotiated && shape == state.shape &&
        !gst_pad_check_reconfigure(GST_VIDEO_DECODER_SRC_PAD(decoder))) {
        return true;
    }
    const nerla::PictureFormat format = nerla::pictureFormat(shape.format);
    if (format.format == GST_VIDEO_FORMAT_UNKNOWN) {
        GST_ELEMENT_ERROR(decoder, STREAM, FORMAT, ("Unsupported picture format."),
                          ("libav picture format %d", shape.format));
        return false;
    }
    // The output state copies frame rate, pixel aspect and the rest of the caps from state.input,
    // which set_format stored.
    GstVideoCodecState* output =
        gst_video_decoder_set_output_state(decoder, format.format, static_cast<guint>(shape.width),
                                           static_cast<guint>(shape.height), state.input);
    GstVideoInfo& info = output->info;
    const GstStructure* input = gst_caps_get_structure(state.input->caps, 0);
    // The picture's aspect is used only when the caps gave none and it is a positive ratio;
    // libav's 0:1 means unknown.
    if (!gst_structure_has_field(input, "pixel-aspect-ratio") && shape.aspect.num > 0 &&
        shape.aspect.den > 0) {
        info.par_n = shape.aspect.num;
        info.par_d = shape.aspect.den;
    }
    const GstVideoColorimetry colours = nerla::pictureColorimetry(
        shape.range, shape.matrix, shape.transfer, shape.primaries, format.fullRange);
    // Each colour field overrides the caps only where libav knew it, so a stream tagged in its
    // caps but not in the bitstream keeps the caps' value.
    if (colours.range != GST_VIDEO_COLOR_RANGE_UNKNOWN) {
        info.colorimetry.range = colours.range;
    }
    if (colours.matrix != GST_VIDEO_COLOR_MATRIX_UNKNOWN) {
        info.colorimetry.matrix = colours.matrix;
    }
    if (colours.transfer != GST_VIDEO_TRANSFER_UNKNOWN) {
        info.colorimetry.transfer = colours.transfer;
    }
    if (colours.primaries != GST_VIDEO_COLOR_PRIMARIES_UNKNOWN) {
        info.colorimetry.primaries = colours.primaries;
    }
    if (!gst_structure_has_field(input, "chroma-site")) {
        const GstVideoChromaSite site = nerla::pictureChromaSite(shape.chroma);
        if (site != GST_VIDEO_CHROMA_SITE_UNKNOWN) {
            info.chroma_site = site;
        }
    }
    // An interlaced picture in a stream whose caps said progressive makes the output mixed; an
    // interlace mode the caps gave otherwise is kept.
    if (state.interlaced && info.interlace_mode == GST_VIDEO_INTERLACE_MODE_PROGRESSIVE) {
        info.interlace_mode = GST_VIDEO_INTERLACE_MODE_MIXED;
    }
    // Edits to the returned state's info reach the caps that gst_video_decoder_negotiate builds;
    // this copy is the layout that wrapPicture and copyPicture use.
    state.output = info;
    gst_video_codec_state_unref(output);
    if (!gst_video_decoder_negotiate(decoder)) {
        GST_WARNING_OBJECT(decoder, "output caps not accepted downstream");
        // Left false so the next picture tries again even when its shape is the same.
        state.negotiated = false;
        return false;
    }
    state.shape = shape;
    state.negotiated = true;
    return true;
}

// One decoded picture to the codec frame it came from, and downstream.
GstFlowReturn pushPicture(GstVideoDecoder* decoder, const AVFrame& picture) {
    // The frame's number came back as the picture's time stamp.
    GstVideoCodecFrame* frame =
        picture.pts == AV_NOPTS_VALUE
            ? gst_video_decoder_get_oldest_frame(decoder)
            : gst_video_decoder_get_frame(decoder, static_cast<int>(picture.pts));
    if (!frame) {
        GST_DEBUG_OBJECT(decoder, "a picture of a frame already let go");
        return GST_FLOW_OK;
    }
    // Negotiation runs per picture, before any buffer is made, because the size and format come
    // from the picture rather than the caps.
    if (!negotiate(decoder, picture)) {
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    VideoDecoderState& state = stateOf(decoder);
    // Wrapping can return null (a plane outside its libav buffer, or a negative stride), and that
    // falls through to the copy below.
    if (state.wrapPictures) {
        frame->output_buffer = nerla::wrapPicture(picture, state.output);
    }
    if (!frame->output_buffer) {
        const GstFlowReturn allocated = gst_video_decoder_allocate_output_frame(decoder, frame);
        GstVideoFrame into;
        if (allocated != GST_FLOW_OK) {
            // Release takes the frame off the pending list without the accounting a drop does, and
            // the allocation's flow is passed on as it is.
            gst_video_decoder_release_frame(decoder, frame);
            return allocated;
        }
        // Mapped with the stored output info, so the planes and strides are the negotiated ones.
        if (!gst_video_frame_map(&into, &state.output, frame->output_buffer, GST_MAP_WRITE)) {
            gst_video_decoder_drop_frame(decoder, frame);
            return GST_FLOW_ERROR;
        }
        nerla::copyPicture(picture, into);
        gst_video_frame_unmap(&into);
    }
    // Flags are set per picture, so each progressive picture in a mixed stream stays unflagged.
    if (picture.interlaced_frame) {
        GST_BUFFER_FLAG_SET(frame->output_buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
        if (picture.top_field_first) {
            GST_BUFFER_FLAG_SET(frame->output_buffer, GST_VIDEO_BUFFER_FLAG_TFF);
        }
    }
    // finish_frame consumes the reference from get_frame, as the drop and release calls above do.
    return gst_video_decoder_finish_frame(decoder, frame);
}

// Frames whose pictures libav lost (to damage) would wait until the next
// seek; far more than it ever holds back, the oldest go.
void releaseForgottenFrames(GstVideoDecoder* decoder) {
    // With 50 frames pending, the loop releases the two oldest and stops at 48.
    constexpr guint kMostPending = 48;
    GList* frames = gst_video_decoder_get_frames(decoder);
    guint pending = g_list_length(frames);
    for (GList* item = frames; item && pending > kMostPending; item = item->next, --pending) {
        auto* forgotten = static_cast<GstVideoCodecFrame*>(item->data);
        GST_DEBUG_OBJECT(decoder, "frame %u never decoded", forgotten->system_frame_number);
        // release_frame consumes a reference, so one is added here; the list's own references go
        // in g_list_free_full.
        gst_video_decoder_release_frame(decoder, gst_video_codec_frame_ref(forgotten));
    }
    g_list_free_full(frames, reinterpret_cast<GDestroyNotify>(gst_video_codec_frame_unref));
}

GstFlowReturn drainDecoder(GstVideoDecoder* decoder) {
    VideoDecoderState& state = stateOf(decoder);
    GstFlowReturn flow = GST_FLOW_OK;
    if (state.decoder) {
        state.decoder->drain([&](const AVFrame* picture) {
            // After the first failing flow, the remaining pictures are still drained from libav
            // but not pushed, and that first failure is what is returned.
            if (flow == GST_FLOW_OK) {
                flow = pushPicture(decoder, *picture);
            }
        });
    }
    return flow;
}

}  // namespace

static gboolean nerla_video_decoder_set_format(GstVideoDecoder* decoder,
                                               GstVideoCodecState* input) {
    VideoDecoderState& state = stateOf(decoder);
    const auto codec = nerla::codecForCaps(nerla::CodecKind::Video, input->caps);
    if (!codec) {
        const nerla::GCharPtr caps(gst_caps_to_string(input->caps));
        GST_WARNING_OBJECT(decoder, "caps not decoded here: %s", caps.get());
        return FALSE;
    }
    // New caps (a new configuration): what the old one holds goes out first.
    drainDecoder(decoder);
    // The drain runs before setInput, so old pictures negotiate against the old caps. A live
    // source gets slice threading only, since each extra frame thread holds back a picture (see
    // announceLatency).
    state.decoder = nerla::DecoderContext::open(
        *codec, input->caps,
        isLive(decoder) ? nerla::Threading::Slice : nerla::Threading::FrameAndSlice);
    // A failed open leaves state.decoder null, and later frames are dropped with NOT_NEGOTIATED
    // until new caps open a context.
    if (!state.decoder) {
        const nerla::GCharPtr caps(gst_caps_to_string(input->caps));
        GST_ELEMENT_ERROR(
            decoder, LIBRARY, INIT, ("The video decoder cannot start."),
            ("libavcodec missing, or the stream's configuration refused: %s", caps.get()));
        return FALSE;
    }
    state.setInput(input);
    // Forces the next picture to negotiate against the new caps even when its shape matches the
    // old one.
    state.negotiated = false;
    announceLatency(decoder, *state.decoder->context(), input->info);
    return TRUE;
}

static GstFlowReturn nerla_video_decoder_handle_frame(GstVideoDecoder* decoder,
                                                      GstVideoCodecFrame* frame) {
    VideoDecoderState& state = stateOf(decoder);
    if (!state.decoder) {
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    GstFlowReturn flow = GST_FLOW_OK;
    // The frame number travels with the data, and the pictures this call yields are pushed at
    // once, possibly for earlier frames.
    const nerla::SendResult sent = state.decoder->send(
        frame->input_buffer, frame->system_frame_number, [&](const AVFrame* picture) {
            if (flow == GST_FLOW_OK) {
                flow = pushPicture(decoder, *picture);
            }
        });
    // When taken, the frame stays on the base class's pending list until its picture comes, so
    // only this call's reference is released.
    if (sent.taken) {
        gst_video_codec_frame_unref(frame);
    } else {
        // Refused: no picture comes for this frame.
        gst_video_decoder_drop_frame(decoder, frame);
    }
    // The macro leaves flow as it was unless the error limit is passed, so an earlier push failure
    // survives a tolerated decode error.
    if (sent.error < 0) {
        // Damaged data: tolerated up to the base class's error limit.
        GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("Could not decode stream."),
                                ("libav: %s", nerla::DecoderContext::errorText(sent.error).c_str()),
                                flow);
    }
    // Runs after every frame, so pictures that are lost cannot pile up pending frames beyond the
    // limit.
    releaseForgottenFrames(decoder);
    return flow;
}

static GstFlowReturn nerla_video_decoder_finish(GstVideoDecoder* decoder) {
    // At end of stream every picture libav still holds goes out.
    return drainDecoder(decoder);
}

static GstFlowReturn nerla_video_decoder_drain(GstVideoDecoder* decoder) {
    return drainDecoder(decoder);
}

static gboolean nerla_video_decoder_flush(GstVideoDecoder* decoder) {
    VideoDecoderState& state = stateOf(decoder);
    if (state.decoder) {
        // Discards the pictures libav holds without output; returns TRUE even when no context is
        // open.
        state.decoder->flush();
    }
    return TRUE;
}

static gboolean nerla_video_decoder_stop(GstVideoDecoder* decoder) {
    // Closes the context; caps must come again before the next frame.
    stateOf(decoder).reset();
    return TRUE;
}

static gboolean nerla_video_decoder_decide_allocation(GstVideoDecoder* decoder, GstQuery* query) {
    // The parent decides the pool and allocator first, and only then is the meta checked.
    if (!GST_VIDEO_DECODER_CLASS(nerla_video_decoder_parent_class)
             ->decide_allocation(decoder, query)) {
        return FALSE;
    }
    // Wrapped planes keep libav's strides and offsets, which only a video meta can describe, so
    // wrapping needs downstream to accept the meta.
    stateOf(decoder).wrapPictures =
        gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    GST_DEBUG_OBJECT(decoder, "pictures %s", stateOf(decoder).wrapPictures ? "wrapped" : "copied");
    return TRUE;
}

static void nerla_video_decoder_finalize(GObject* object) {
    delete NERLA_VIDEO_DECODER(object)->state;  // the C object's C++ member
    G_OBJECT_CLASS(nerla_video_decoder_parent_class)->finalize(object);
}

static void nerla_video_decoder_class_init(NerlaVideoDecoderClass* klass) {
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    GstVideoDecoderClass* decoder = GST_VIDEO_DECODER_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Nerla video decoder", "Codec/Decoder/Video",
                                          "Decodes H.264, H.265 and MPEG video with libavcodec",
                                          "Nerla");
    // The sink template is built at run time from the video codec table; gst_pad_template_new
    // takes its own reference, so this one is dropped.
    GstCaps* sinkCaps = nerla::decoderSinkCaps(nerla::CodecKind::Video);
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sinkCaps));
    gst_caps_unref(sinkCaps);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    G_OBJECT_CLASS(klass)->finalize = nerla_video_decoder_finalize;
    decoder->set_format = nerla_video_decoder_set_format;
    decoder->handle_frame = nerla_video_decoder_handle_frame;
    decoder->finish = nerla_video_decoder_finish;
    decoder->drain = nerla_video_decoder_drain;
    decoder->flush = nerla_video_decoder_flush;
    decoder->stop = nerla_video_decoder_stop;
    decoder->decide_allocation = nerla_video_decoder_decide_allocation;
}

static void nerla_video_decoder_init(NerlaVideoDecoder* self) {
    // Paired with the delete in finalize.
    self->state = new nerla::VideoDecoderState();
    // Whole access units come in (the parsers in front align them).
    gst_video_decoder_set_packetized(GST_VIDEO_DECODER(self), TRUE);
    // Buffers are refused until caps arrive, so set_format runs before the first handle_frame.
    gst_video_decoder_set_needs_format(GST_VIDEO_DECODER(self), TRUE);
}

namespace nerla {

bool registerVideoDecoder() {
    static std::once_flag once;
    static bool registered = false;
    // Registration runs once per process, and later calls return the first outcome, a failure
    // included.
    std::call_once(once, [] {
        GST_DEBUG_CATEGORY_INIT(nerla_video_decoder_debug, "nerlavideodec", 0,
                                "Nerla's libavcodec video decoder");
        // A null plugin registers the element for this process only; PRIMARY + 1 ranks it above
        // primary-ranked decoders when autoplugging.
        registered = gst_element_register(nullptr, kVideoDecoderFactory, GST_RANK_PRIMARY + 1,
                                          NERLA_TYPE_VIDEO_DECODER);
    });
    return registered;
}

}  // namespace nerla
