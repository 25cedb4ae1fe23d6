// DSP callbacks and built-in effects of a channel.
#include "api/export_guard.h"
#include "audio/audio_processor_state.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"

using nerla::AudioEffectChain;
using nerla::AudioProcessorState;
using nerla::guarded;

namespace {

// A channel's processor, held for the call: the channel stays alive and the
// processor element (which owns its state) keeps a reference.
struct ProcessorCall {
    nerla::ChannelUse channel;
    nerla::GstPtr<GstElement> element;
    AudioProcessorState* state = nullptr;
};

// `call.channel` is empty for an unknown channel (error set by the lookup);
// `call.state` is null when the channel has no processor.
ProcessorCall findProcessor(NerlaHandle channel) {
    ProcessorCall call{nerla::ChannelList::instance().use(channel), {}, nullptr};
    if (call.channel) {
        call.element = call.channel->audioProcessor();
        call.state = nerla::audioProcessorState(call.element.get());
    }
    return call;
}

// As findProcessor; NERLA_ERROR_NOAUDIO when the channel has no processor.
ProcessorCall processorFor(NerlaHandle channel) {
    ProcessorCall call = findProcessor(channel);
    if (call.channel && !call.state) {
        nerla::setError(NERLA_ERROR_NOAUDIO);
    }
    return call;
}

// Parameter calls answer 1 for every live channel, whatever they find; an
// effect the channel does not have sets NERLA_ERROR_ILLPARAM.
template <typename F>
int32_t withEffect(NerlaHandle channel, uint32_t fx, F&& f) {
    const ProcessorCall call = findProcessor(channel);
    if (!call.channel) {
        return 0;
    }
    AudioEffectChain* chain = call.state ? call.state->chain(false) : nullptr;
    if (const auto effect = chain ? chain->effect(fx) : nullptr) {
        f(*effect);
    } else {
        nerla::setError(call.state ? NERLA_ERROR_ILLPARAM : NERLA_ERROR_NOAUDIO);
    }
    return 1;
}

}  // namespace

extern "C" {

NERLA_API uint32_t NERLA_CALL Nerla_ChannelSetDSP(NerlaHandle channel, NerlaDSPProc callback,
                                                  void* user) {
    return guarded(0u, [&]() -> uint32_t {
        const ProcessorCall call = processorFor(channel);
        if (call.state && !callback) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return 0;
        }
        AudioEffectChain* chain = call.state ? call.state->chain(true) : nullptr;
        return chain ? chain->addDsp(callback, user) : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelRemoveDSP(NerlaHandle channel, uint32_t dsp) {
    return guarded(0, [&]() -> int32_t {
        const ProcessorCall call = processorFor(channel);
        AudioEffectChain* chain = call.state ? call.state->chain(false) : nullptr;
        if (chain && chain->removeDsp(dsp)) {
            return 1;
        }
        if (call.state) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
        }
        return 0;
    });
}

NERLA_API uint32_t NERLA_CALL Nerla_ChannelSetFX(NerlaHandle channel, int32_t type) {
    return guarded(0u, [&]() -> uint32_t {
        const ProcessorCall call = processorFor(channel);
        AudioEffectChain* chain = call.state ? call.state->chain(true) : nullptr;
        return chain ? chain->addEffect(type, call.state->format()) : 0;
    });
}

// 0 whether or not an effect went.
NERLA_API int32_t NERLA_CALL Nerla_ChannelRemoveFX(NerlaHandle channel, uint32_t fx) {
    return guarded(0, [&]() -> int32_t {
        const ProcessorCall call = processorFor(channel);
        AudioEffectChain* chain = call.state ? call.state->chain(false) : nullptr;
        if (call.state && !(chain && chain->removeEffect(fx))) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
        }
        return 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_SetFXParameters(NerlaHandle channel, uint32_t fx,
                                                   const void* parameters) {
    return guarded(0, [&] {
        return withEffect(channel, fx, [&](nerla::CBaseFX& effect) {
            if (parameters) {
                effect.SetParameters(parameters);
            }
        });
    });
}

NERLA_API int32_t NERLA_CALL Nerla_GetFXParameters(NerlaHandle channel, uint32_t fx,
                                                   void* parameters) {
    return guarded(0, [&] {
        return withEffect(channel, fx, [&](nerla::CBaseFX& effect) {
            if (parameters) {
                effect.GetParameters(parameters);
            }
        });
    });
}

}  // extern "C"
