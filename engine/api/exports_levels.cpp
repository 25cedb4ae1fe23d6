// Levels and data of what a channel plays.
#include "api/export_guard.h"
#include "audio/audio_processor_state.h"
#include "audio/levels.h"
#include "audio/stream_time.h"
#include "frame/stream_flags.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"

using nerla::guarded;

namespace {

// A channel's processor with the play position in it, held for the call.
struct LevelCall {
    nerla::ChannelUse channel;
    nerla::GstPtr<GstElement> element;  // owns the state
    nerla::AudioProcessorState* state = nullptr;
    int64_t now = 0;
};

// `state` is null for an unknown channel (error set by the lookup), without
// a processor (NERLA_ERROR_NOAUDIO), and for a channel whose data comes from
// its audio renderer, which has none (NERLA_ERROR_NOAUDIO without a renderer
// either).
LevelCall processorOf(NerlaHandle channel) {
    LevelCall call{nerla::ChannelList::instance().use(channel), {}, nullptr, 0};
    if (!call.channel) {
        return call;
    }
    if (nerla::dataFromRenderer(call.channel->GetFlags())) {
        if (!call.channel->hasAudioRenderer()) {
            nerla::setError(NERLA_ERROR_NOAUDIO);
        }
        return call;
    }
    call.element = call.channel->audioProcessor();
    call.state = nerla::audioProcessorState(call.element.get());
    if (!call.state) {
        nerla::setError(NERLA_ERROR_NOAUDIO);
        return call;
    }
    call.now = nerla::playPosition100ns(GST_ELEMENT(call.channel->GetGraph()), call.element.get());
    return call;
}

}  // namespace

extern "C" {

NERLA_API int32_t NERLA_CALL Nerla_ChannelGetData(NerlaHandle channel, void* buffer,
                                                  int32_t lengthOrFlags) {
    return guarded(0, [&]() -> int32_t {
        const LevelCall call = processorOf(channel);
        if (!call.state) {
            return 0;
        }
        if (!buffer) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return 0;
        }
        return nerla::readChannelData(*call.state, call.now, buffer, lengthOrFlags);
    });
}

NERLA_API uint32_t NERLA_CALL Nerla_ChannelGetLevel(NerlaHandle channel) {
    return guarded(0u, [&]() -> uint32_t {
        const LevelCall call = processorOf(channel);
        return call.state ? nerla::readChannelLevel(*call.state, call.now) : 0;
    });
}

}  // extern "C"
