/*
 * Opens a libavcodec decoder from a codec id and caps, and holds the plain wrappers that the
 * header's send and drain templates call. Every libav call goes through the table from libav(), so
 * nothing works when loading failed.
 */
#include "codec/decoder_context.h"

#include <cstring>
#include <string>

#define GST_CAT_DEFAULT nerla_libav_debug

namespace nerla {

// Frames are freed only when libav is loaded.
void AVFrameFree::operator()(AVFrame* frame) const {
    if (const Libav* api = libav()) {
        api->av_frame_free(&frame);
    }
}

AVFramePtr allocateFrame() {
    const Libav* api = libav();
    // Null without libav, which open rejects through its frame_ check.
    return AVFramePtr(api ? api->av_frame_alloc() : nullptr);
}

std::unique_ptr<DecoderContext> DecoderContext::open(AVCodecID codec, const GstCaps* caps,
                                                     Threading threading) {
    const Libav* api = libav();
    if (!api) {
        return nullptr;
    }
    const AVCodec* decoder = api->avcodec_find_decoder(codec);
    if (!decoder) {
        GST_WARNING("libavcodec has no decoder for codec %d", codec);
        return nullptr;
    }
    AVCodecContext* context = api->avcodec_alloc_context3(decoder);
    AVPacket* packet = api->av_packet_alloc();
    // Built before the null checks so that its destructor frees whichever of context and packet
    // were allocated on an early return.
    auto opened = std::make_unique<DecoderContext>(*api, context, packet);
    if (!context || !packet || !opened->frame_) {
        return nullptr;
    }
    const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const GValue* data = structure ? gst_structure_get_value(structure, "codec_data") : nullptr;
    // codec_data is copied into zeroed, padded extradata that the context holds. A failed map or
    // allocation opens the decoder without configuration.
    if (data && G_VALUE_HOLDS(data, GST_TYPE_BUFFER)) {
        GstBuffer* config = gst_value_get_buffer(data);
        GstMapInfo map;
        if (gst_buffer_map(config, &map, GST_MAP_READ)) {
            context->extradata =
                static_cast<uint8_t*>(api->av_mallocz(map.size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (context->extradata) {
                std::memcpy(context->extradata, map.data, map.size);
                context->extradata_size = static_cast<int>(map.size);
            }
            gst_buffer_unmap(config, &map);
        }
    }
    switch (threading) {
        case Threading::None:
            context->thread_count = 1;
            break;
        // A thread per processor: libav's own choice (one more) holds one
        // more picture (3 MiB at 1080p) for no gain while playing.
        case Threading::Slice:
            // For example, 8 processors give 8 threads.
            context->thread_count = static_cast<int>(g_get_num_processors());
            context->thread_type = FF_THREAD_SLICE;
            break;
        case Threading::FrameAndSlice:
            context->thread_count = static_cast<int>(g_get_num_processors());
            context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            break;
    }
    const int result = api->avcodec_open2(context, decoder, nullptr);
    if (result < 0) {
        GST_WARNING("%s does not open: %s", decoder->name, errorText(result).c_str());
        // Returning here destroys opened, which frees the context.
        return nullptr;
    }
    GST_DEBUG("%s opened, %d threads", decoder->name, context->thread_count);
    return opened;
}

// Both free calls null the members they are given.
DecoderContext::~DecoderContext() {
    api_.avcodec_free_context(&context_);
    api_.av_packet_free(&packet_);
}

int DecoderContext::sendPacket(const AVPacket* packet) {
    return api_.avcodec_send_packet(context_, packet);
}

void DecoderContext::flush() {
    api_.avcodec_flush_buffers(context_);
}

std::string DecoderContext::errorText(int error) {
    // Zeroed, so an unloaded libav yields an empty string.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (const Libav* api = libav()) {
        api->av_strerror(error, text, sizeof text);
    }
    return text;
}

}  // namespace nerla
