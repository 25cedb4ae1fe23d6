// libavcodec and libavutil, loaded on first use rather than with the engine:
// the library and its ~95 dependencies cost a host 25 ms and 10 MiB that a
// program never opening a compressed stream should not pay.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

#include <gst/gst.h>

// libav's own messages and the decoder contexts' (set up by the first libav()).
GST_DEBUG_CATEGORY_EXTERN(nerla_libav_debug);

namespace nerla {

// The entry points the decoders use, of the major versions the engine was
// built against.
struct Libav {
    decltype(&::avcodec_find_decoder) avcodec_find_decoder;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_send_packet) avcodec_send_packet;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_unref) av_packet_unref;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_frame_unref) av_frame_unref;
    decltype(&::av_buffer_ref) av_buffer_ref;
    decltype(&::av_buffer_unref) av_buffer_unref;
    decltype(&::av_mallocz) av_mallocz;
    decltype(&::av_strerror) av_strerror;
    decltype(&::av_get_bytes_per_sample) av_get_bytes_per_sample;
    decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar;
    decltype(&::av_log_set_callback) av_log_set_callback;
    decltype(&::av_log_format_line2) av_log_format_line2;
};

// Loads the libraries once for the process (thread-safe; later calls return
// at once, or wait for a load under way). Null when they are missing or lack
// an entry point.
const Libav* libav();

// Starts the load on a thread of its own, so that the first stream does not
// wait for it; once per process (the process's end waits for it).
void loadLibavAhead();

}  // namespace nerla
