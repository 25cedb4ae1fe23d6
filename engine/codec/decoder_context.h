// An opened libavcodec decoder and the packets fed to it, shared by the
// engine's video and audio decoder elements.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/libav.h"

namespace nerla {

struct AVFrameFree {
    void operator()(AVFrame* frame) const;
};
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameFree>;
AVFramePtr allocateFrame();

enum class Threading { None, Slice, FrameAndSlice };

// What became of a packet: `taken` once the decoder has it; `error` is
// libav's for the packet (not taken) or for a frame it was decoding.
struct SendResult {
    int error = 0;
    bool taken = false;
};

class DecoderContext {
  public:
    // Null (with a warning in the log) when libav is missing or the decoder
    // does not open with the caps' configuration (codec_data).
    static std::unique_ptr<DecoderContext> open(AVCodecID codec, const GstCaps* caps,
                                                Threading threading);
    // Owns both.
    DecoderContext(const Libav& api, AVCodecContext* context, AVPacket* packet)
        : api_(api), context_(context), packet_(packet) {}
    ~DecoderContext();

    DecoderContext(const DecoderContext&) = delete;
    DecoderContext& operator=(const DecoderContext&) = delete;

    AVCodecContext* context() const { return context_; }

    // Sends the buffer's bytes as one packet stamped with `id`, which comes
    // back as the decoded frame's pts. `receive` is called for every frame
    // the decoder gives meanwhile (also to make room when it is full).
    template <typename Receive>
    SendResult send(GstBuffer* buffer, int64_t id, Receive receive);
    // Gives every frame still inside the decoder, then readies it for more.
    template <typename Receive>
    void drain(Receive receive);
    // Forgets everything inside (a seek).
    void flush();

    static std::string errorText(int error);

  private:
    int sendPacket(const AVPacket* packet);
    // One frame out; AVERROR(EAGAIN) when the decoder wants more input.
    int receiveFrame(AVFrame* into) { return api_.avcodec_receive_frame(context_, into); }
    template <typename Receive>
    int receiveAll(Receive& receive);

    const Libav& api_;
    AVCodecContext* context_;
    AVPacket* packet_;
    std::vector<uint8_t> padded_;  // libav reads past the end of a packet
    AVFramePtr frame_ = allocateFrame();
};

template <typename Receive>
int DecoderContext::receiveAll(Receive& receive) {
    for (;;) {
        const int result = receiveFrame(frame_.get());
        if (result < 0) {
            return result;
        }
        receive(frame_.get());
        api_.av_frame_unref(frame_.get());
    }
}

template <typename Receive>
SendResult DecoderContext::send(GstBuffer* buffer, int64_t id, Receive receive) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {AVERROR(EINVAL), false};
    }
    padded_.assign(map.data, map.data + map.size);
    padded_.resize(map.size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    gst_buffer_unmap(buffer, &map);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(padded_.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    packet_->pts = id;
    packet_->dts = AV_NOPTS_VALUE;
    packet_->flags =
        GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) ? 0 : AV_PKT_FLAG_KEY;
    SendResult result;
    int sent = sendPacket(packet_);
    while (sent == AVERROR(EAGAIN)) {
        // Full: what it has decoded comes out first.
        const int received = receiveAll(receive);
        if (received != AVERROR(EAGAIN) && received < 0) {
            sent = received;
            break;
        }
        sent = sendPacket(packet_);
    }
    result.taken = sent >= 0;
    result.error = sent;
    if (result.taken) {
        const int received = receiveAll(receive);
        result.error = received == AVERROR(EAGAIN) || received == AVERROR_EOF ? 0 : received;
    }
    packet_->data = nullptr;
    packet_->size = 0;
    return result;
}

template <typename Receive>
void DecoderContext::drain(Receive receive) {
    if (sendPacket(nullptr) >= 0) {
        receiveAll(receive);
    }
    // After the end a decoder takes data again only once flushed.
    flush();
}

}  // namespace nerla
