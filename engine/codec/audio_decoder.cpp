/*
 * Wraps a libavcodec audio decoder as a GStreamer audio decoder element. set_format opens a
 * DecoderContext from the caps. handle_frame sends each packet to it and hands every decoded
 * AVFrame to a DecodedOutput, which sets the source caps when the format changes, interleaves the
 * samples into a buffer and reports them to the base class. A null buffer drains, flush drops what
 * the decoder holds, and stop releases it. The per-element state is a heap AudioDecoding made in
 * init and deleted in finalize.
 */
#include "codec/audio_decoder.h"

#include <gst/audio/audio.h>
#include <gst/audio/gstaudiodecoder.h>

#include <memory>
#include <mutex>
#include <optional>

#include "codec/audio_output_format.h"
#include "codec/codec_table.h"
#include "codec/decoder_context.h"
#include "frame/gst_ptr.h"

GST_DEBUG_CATEGORY_STATIC(nerla_audio_decoder_debug);
#define GST_CAT_DEFAULT nerla_audio_decoder_debug

// Interleaved, in the formats libav's decoders give.
#define NERLA_AUDIO_DECODER_SRC_CAPS \
    "audio/x-raw, format = (string) { U8, " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(S32) ", " \
    GST_AUDIO_NE(F32) ", " GST_AUDIO_NE(F64) " }, layout = (string) interleaved, "            \
    "rate = (int) [ 1, MAX ], channels = (int) [ 1, 64 ]"

namespace {

// The streaming thread's (or the stopped element's): the opened decoder and
// the format last set on the source pad.
struct AudioDecoding {
    // Null until set_format opens a decoder, and null again after stop or a failed open.
    std::unique_ptr<nerla::DecoderContext> context;
    // Empty until the first frame arrives, so that frame's format always sets the source caps.
    std::optional<nerla::AudioOutputFormat> output;
    // A running count of packets sent, passed to DecoderContext::send; only stop sets it back to
    // 0.
    int64_t packets = 0;
};

}  // namespace

G_BEGIN_DECLS
#define NERLA_TYPE_AUDIO_DECODER (nerla_audio_decoder_get_type())
G_DECLARE_FINAL_TYPE(NerlaAudioDecoder, nerla_audio_decoder, NERLA, AUDIO_DECODER, GstAudioDecoder)
G_END_DECLS

struct _NerlaAudioDecoder {
    GstAudioDecoder parent;
    // A raw pointer, because GObject does not construct C++ members; it is made in init and
    // deleted in finalize.
    AudioDecoding* decoding;
};

G_DEFINE_TYPE(NerlaAudioDecoder, nerla_audio_decoder, GST_TYPE_AUDIO_DECODER)

static GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(NERLA_AUDIO_DECODER_SRC_CAPS));

namespace {

// What one packet (or the drain) decodes to goes downstream: while a packet
// decodes, every frame but the last is a part of its input frame and the
// last one finishes it; a packet without output finishes it empty (AAC's
// priming), so that the base class's time stamps stay on the input's.
class DecodedOutput {
  public:
    DecodedOutput(GstAudioDecoder* decoder, AudioDecoding& decoding, bool draining)
        : decoder_(decoder), decoding_(decoding), draining_(draining) {}

    void take(const AVFrame& frame) {
        // After a failure, the rest of the packet's frames are dropped.
        if (flow_ != GST_FLOW_OK) {
            return;
        }
        const nerla::Libav* api = nerla::libav();
        std::optional<nerla::AudioOutputFormat> format =
            api ? nerla::outputFormatOf(*api, frame) : std::nullopt;
        // GST_AUDIO_DECODER_ERROR counts one error against max-errors and turns flow_ into an
        // error only once that limit is passed. Below the limit, the frame is simply dropped.
        if (!format) {
            GST_AUDIO_DECODER_ERROR(decoder_, 1, STREAM, DECODE, (nullptr),
                                    ("a decoded frame of sample format %d, %d channels, %d Hz "
                                     "has no raw audio format",
                                     frame.format, frame.ch_layout.nb_channels, frame.sample_rate),
                                    flow_);
            return;
        }
        if (!decoding_.output || !decoding_.output->sameAs(*format)) {
            // What the old format decoded goes out before the caps change.
            pushHeld();
            if (flow_ != GST_FLOW_OK) {
                return;
            }
            // A refusal leaves the old format recorded, so a later packet's frame tries to set
            // these caps again.
            if (!gst_audio_decoder_set_output_format(decoder_, &format->info)) {
                GST_ELEMENT_ERROR(
                    decoder_, CORE, NEGOTIATION, (nullptr),
                    ("the decoded format (%d Hz, %d channels) is refused",
                     GST_AUDIO_INFO_RATE(&format->info), GST_AUDIO_INFO_CHANNELS(&format->info)));
                flow_ = GST_FLOW_NOT_NEGOTIATED;
                return;
            }
            GST_DEBUG_OBJECT(decoder_, "output %s, %d Hz, %d channels",
                             GST_AUDIO_INFO_NAME(&format->info), GST_AUDIO_INFO_RATE(&format->info),
                             GST_AUDIO_INFO_CHANNELS(&format->info));
            decoding_.output = std::move(format);
        }
        // The buffer comes from the base class's allocator, sized by outputSize for this frame in
        // the recorded format.
        const size_t size = decoding_.output->outputSize(frame);
        nerla::BufferPtr buffer(gst_audio_decoder_allocate_output_buffer(decoder_, size));
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE)) {
            GST_ELEMENT_ERROR(decoder_, RESOURCE, FAILED, (nullptr),
                              ("no output buffer of %" G_GSIZE_FORMAT " bytes", size));
            flow_ = GST_FLOW_ERROR;
            return;
        }
        nerla::interleave(frame, *decoding_.output, map.data);
        gst_buffer_unmap(buffer.get(), &map);
        if (draining_) {
            // No input frame is left to finish: the base class takes it as
            // the end's own output.
            flow_ = gst_audio_decoder_finish_frame(decoder_, buffer.release(), 1);
            return;
        }
        // The previous frame goes out as a subframe and this one is held, so the packet's last
        // frame is left for finish. Example with frames A, B, C: A is held; B pushes A and is
        // held; C pushes B and is held; finish sends C with the input frame.
        pushHeld();
        held_ = std::move(buffer);
    }

    // Finishes the packet's input frame.
    GstFlowReturn finish() {
        if (draining_) {
            return flow_;
        }
        // After an earlier failure the input frame is still finished, with no buffer, so the base
        // class keeps its frame count and stamps in line. The first failure wins over this call's
        // result.
        const GstFlowReturn finished = gst_audio_decoder_finish_frame(
            decoder_, flow_ == GST_FLOW_OK ? held_.release() : nullptr, 1);
        return flow_ != GST_FLOW_OK ? flow_ : finished;
    }

  private:
    void pushHeld() {
        // Once the flow has failed, a held buffer is dropped rather than pushed.
        if (held_ && flow_ == GST_FLOW_OK) {
            flow_ = gst_audio_decoder_finish_subframe(decoder_, held_.release());
        }
        held_.reset();
    }

    GstAudioDecoder* decoder_;
    AudioDecoding& decoding_;
    const bool draining_;
    nerla::BufferPtr held_;
    GstFlowReturn flow_ = GST_FLOW_OK;
};

AudioDecoding& decodingOf(GstAudioDecoder* decoder) {
    return *NERLA_AUDIO_DECODER(decoder)->decoding;
}

nerla::GCharPtr capsText(const GstCaps* caps) {
    return nerla::GCharPtr(gst_caps_to_string(caps));
}

}  // namespace

// Clears all state, so after a restart nothing is decoded until new caps open a decoder.
static gboolean nerla_audio_decoder_stop(GstAudioDecoder* decoder) {
    AudioDecoding& decoding = decodingOf(decoder);
    decoding.context.reset();
    decoding.output.reset();
    decoding.packets = 0;
    return TRUE;
}

// New caps open a new decoder (its configuration is in them).
static gboolean nerla_audio_decoder_set_format(GstAudioDecoder* decoder, GstCaps* caps) {
    // Caps without a matching codec refuse negotiation with only a warning.
    const std::optional<AVCodecID> codec = nerla::codecForCaps(nerla::CodecKind::Audio, caps);
    if (!codec) {
        GST_WARNING_OBJECT(decoder, "no codec for %s", capsText(caps).get());
        return FALSE;
    }
    if (!nerla::libav()) {
        GST_ELEMENT_ERROR(decoder, LIBRARY, INIT,
                          ("The audio cannot be decoded: libavcodec is not installed."),
                          ("libavcodec or libavutil does not load"));
        return FALSE;
    }
    AudioDecoding& decoding = decodingOf(decoder);
    // The old decoder and format go before the open. A failed open therefore leaves no decoder,
    // and the next data is refused as data before caps.
    decoding.context.reset();
    decoding.output.reset();
    decoding.context = nerla::DecoderContext::open(*codec, caps, nerla::Threading::None);
    if (!decoding.context) {
        GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("The audio decoder does not open."),
                          ("libavcodec refuses %s", capsText(caps).get()));
        return FALSE;
    }
    GST_DEBUG_OBJECT(decoder, "decoding %s", capsText(caps).get());
    return TRUE;
}

// A null buffer drains the decoder (the end, or new caps).
static GstFlowReturn nerla_audio_decoder_handle_frame(GstAudioDecoder* decoder, GstBuffer* buffer) {
    AudioDecoding& decoding = decodingOf(decoder);
    // A drain without caps has nothing to drain, while data without caps is a negotiation error.
    if (!decoding.context) {
        if (!buffer) {
            return GST_FLOW_OK;
        }
        GST_ELEMENT_ERROR(decoder, CORE, NEGOTIATION, (nullptr), ("data before caps"));
        return GST_FLOW_NOT_NEGOTIATED;
    }
    DecodedOutput output(decoder, decoding, buffer == nullptr);
    auto receive = [&output](const AVFrame* frame) { output.take(*frame); };
    if (!buffer) {
        decoding.context->drain(receive);
        return output.finish();
    }
    const gsize size = gst_buffer_get_size(buffer);
    // The packet index is taken before the increment, so it is 0 for the first packet after stop.
    const int result = decoding.context->send(buffer, decoding.packets++, receive).error;
    if (result >= 0) {
        return output.finish();
    }
    // A broken packet counts towards the base class's max-errors and gives
    // no samples of its own.
    GstFlowReturn flow = GST_FLOW_OK;
    GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, (nullptr),
                            ("a packet of %" G_GSIZE_FORMAT " bytes does not decode: %s", size,
                             nerla::DecoderContext::errorText(result).c_str()),
                            flow);
    // Any frames decoded before the failure still finish the input frame. The error flow wins only
    // when max-errors has been passed.
    const GstFlowReturn finished = output.finish();
    return flow != GST_FLOW_OK ? flow : finished;
}

// A seek: what the decoder holds belongs to the old position.
static void nerla_audio_decoder_flush(GstAudioDecoder* decoder, gboolean) {
    AudioDecoding& decoding = decodingOf(decoder);
    // A flush may arrive before caps, when there is no decoder yet.
    if (decoding.context) {
        decoding.context->flush();
    }
}

static void nerla_audio_decoder_finalize(GObject* object) {
    delete NERLA_AUDIO_DECODER(object)->decoding;
    G_OBJECT_CLASS(nerla_audio_decoder_parent_class)->finalize(object);
}

static void nerla_audio_decoder_class_init(NerlaAudioDecoderClass* klass) {
    GST_DEBUG_CATEGORY_INIT(nerla_audio_decoder_debug, "nerlaaudiodec", 0,
                            "Nerla's libavcodec audio decoder");
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    GstAudioDecoderClass* decoderClass = GST_AUDIO_DECODER_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Nerla Audio Decoder",
                                          "Codec/Decoder/Audio",
                                          "Decodes AAC, AC-3 and E-AC-3 with libavcodec", "Nerla");
    // The sink template lists the codec table's audio caps and is built at class init.
    const nerla::CapsPtr sinkCaps(nerla::decoderSinkCaps(nerla::CodecKind::Audio));
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sinkCaps.get()));
    gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
    G_OBJECT_CLASS(klass)->finalize = nerla_audio_decoder_finalize;
    decoderClass->stop = nerla_audio_decoder_stop;
    decoderClass->set_format = nerla_audio_decoder_set_format;
    decoderClass->handle_frame = nerla_audio_decoder_handle_frame;
    decoderClass->flush = nerla_audio_decoder_flush;
}

static void nerla_audio_decoder_init(NerlaAudioDecoder* self) {
    self->decoding = new AudioDecoding();
    GstAudioDecoder* decoder = GST_AUDIO_DECODER(self);
    // needs_format makes the base class refuse data before caps. drainable lets it call
    // handle_frame with a null buffer to drain.
    gst_audio_decoder_set_needs_format(decoder, TRUE);
    gst_audio_decoder_set_drainable(decoder, TRUE);
}

namespace nerla {

// Registers at most once per process and caches the result. Rank PRIMARY + 1 lets autoplugging
// choose this decoder ahead of primary-ranked decoders for the same caps.
bool registerAudioDecoder() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        registered = gst_element_register(nullptr, kAudioDecoderFactory, GST_RANK_PRIMARY + 1,
                                          NERLA_TYPE_AUDIO_DECODER);
    });
    return registered;
}

}  // namespace nerla
