// Playback control, position, length, information and sync callbacks.
#include <cstdint>

#include "api/export_guard.h"
#include "frame/library.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/media_units.h"
#include "nerla.h"

using nerla::guarded;
using nerla::IDirectShow;

namespace {

nerla::ChannelUse channelOf(NerlaHandle channel) {
    return nerla::ChannelList::instance().use(channel);
}

// Transport calls start from a clean error code.
template <typename Operation>
int32_t transport(NerlaHandle channel, Operation operation) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target) {
            return 0;
        }
        // The error is cleared only after the handle resolves, so an unknown handle returns 0
        // before the error is touched, and any error left after the call is set during the
        // operation.
        nerla::setError(NERLA_OK);
        return operation(*target.get());
    });
}

}  // namespace

extern "C" {

NERLA_API int32_t NERLA_CALL Nerla_ChannelPlay(NerlaHandle channel) {
    return transport(channel, [](IDirectShow& target) { return target.Play(); });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelPause(NerlaHandle channel) {
    return transport(channel, [](IDirectShow& target) { return target.Pause(); });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelStop(NerlaHandle channel) {
    return transport(channel, [](IDirectShow& target) { return target.StopAndRewind(); });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelGetState(NerlaHandle channel) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        // Unlike transport, there is no NERLA_OK reset here, so a successful call keeps the
        // previous error code.
        return target ? target->GetState() : 0;
    });
}

NERLA_API double NERLA_CALL Nerla_ChannelGetLength(NerlaHandle channel, int32_t unit) {
    return guarded(0.0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        return target ? target->GetLength(unit) : 0.0;
    });
}

NERLA_API double NERLA_CALL Nerla_ChannelGetPosition(NerlaHandle channel, int32_t unit) {
    return guarded(0.0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        return target ? target->GetPosition(unit) : 0.0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelSetPositionVB(NerlaHandle channel, uint32_t low,
                                                        uint32_t high, int32_t unit) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        // low and high are the two 32-bit halves of one 64-bit position, passed on unchanged; what
        // they count depends on unit.
        return target ? target->SetPosition(low, high, unit) : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelSetPosition(NerlaHandle channel, double position,
                                                      int32_t unit) {
    // The truncated value is reinterpreted as unsigned, so a negative position keeps its bit
    // pattern; if truncation yields 4294967299, low becomes 3 and high becomes 1.
    const auto value = static_cast<uint64_t>(nerla::truncateToInt64(position));
    return Nerla_ChannelSetPositionVB(channel, static_cast<uint32_t>(value),
                                      static_cast<uint32_t>(value >> 32), unit);
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelGetInfo(NerlaHandle channel, NerlaChannelInfo* info) {
    return guarded(0, [&] {
        // The record is zeroed before the lookup, so the caller gets an empty record on every
        // failure path, including an unknown handle.
        if (info) {
            *info = NerlaChannelInfo{};
        }
        const nerla::ChannelUse target = channelOf(channel);
        if (!target) {
            return 0;
        }
        // A null record is reported as an illegal parameter only for a live channel, because an
        // unknown handle has already returned 0.
        if (!info) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return 0;
        }
        return target->GetInfo(*info);
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelSetCallbackSync(NerlaHandle channel,
                                                          NerlaSyncProc callback) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target) {
            return 0;
        }
        // As in transport, the error is cleared only for a live channel.
        nerla::setError(NERLA_OK);
        return target->SetSyncCallback(callback);
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelRemCallbackSync(NerlaHandle channel) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        return target ? target->RemoveSyncCallback() : 0;
    });
}

}  // extern "C"
