// WAV files written block by block, the encoder lists, and running a channel
// without a clock.
#include <limits>

#include "api/export_guard.h"
#include "frame/library.h"
#include "frame/text.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/encoder_list.h"
#include "graph/wav_encoder.h"
#include "graph/wav_encoder_table.h"
#include "nerla.h"

using nerla::guarded;

namespace {

// Counts every encoder of the kind; names go to the callback as UTF-16
// (0x80000000) or ANSI (0, at most 260 bytes), and to none for another
// encoding.
int32_t listEncodersFor(nerla::EncoderKind kind, NerlaDeviceProc callback, uint32_t encoding,
                        void* user) {
    if (!nerla::Library::instance().initialised()) {
        nerla::setError(NERLA_ERROR_INIT);
        return 0;
    }
    const auto form = nerla::encodingFromExactForm(encoding);
    const std::vector<nerla::EncoderEntry> encoders = nerla::listEncoders(kind);
    for (const nerla::EncoderEntry& encoder : encoders) {
        if (!callback || !form) {
            continue;
        }
        if (*form == nerla::TextEncoding::Utf16) {
            const std::u16string name = nerla::toUtf16(encoder.name, 32768);
            callback(name.c_str(), encoder.clsid, user);
        } else {
            const std::string name = nerla::toAnsi(encoder.name, 260);
            callback(name.c_str(), encoder.clsid, user);
        }
    }
    nerla::setError(NERLA_OK);
    return static_cast<int32_t>(encoders.size());
}

bool inU16(int32_t value) {
    return value > 0 && value <= std::numeric_limits<uint16_t>::max();
}

}  // namespace

extern "C" {

NERLA_API int32_t NERLA_CALL Nerla_GetAudioEncoders(NerlaDeviceProc callback, uint32_t encoding,
                                                    void* user) {
    return guarded(
        0, [&] { return listEncodersFor(nerla::EncoderKind::Audio, callback, encoding, user); });
}

NERLA_API int32_t NERLA_CALL Nerla_GetVideoEncoders(NerlaDeviceProc callback, uint32_t encoding,
                                                    void* user) {
    return guarded(
        0, [&] { return listEncodersFor(nerla::EncoderKind::Video, callback, encoding, user); });
}

NERLA_API int32_t NERLA_CALL Nerla_EncoderRemoveClock(NerlaHandle channel) {
    return guarded(0, [&]() -> int32_t {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        return target ? target->RemoveClock() : 0;
    });
}

// Null for a null or unreadable path, a file that cannot be created, or a
// format no header can state (channels and bits 1..65535, a positive rate).
NERLA_API void* NERLA_CALL Nerla_WAVEncoderCreate(const void* path, int32_t channels,
                                                  int32_t bitsPerSample, int32_t sampleRate,
                                                  uint32_t encoding) {
    return guarded<void*>(nullptr, [&]() -> void* {
        if (!path) {
            return nullptr;
        }
        if (!inU16(channels) || !inU16(bitsPerSample) || sampleRate <= 0 ||
            !nerla::WavEncoder::formatFits(static_cast<uint16_t>(channels),
                                           static_cast<uint16_t>(bitsPerSample),
                                           static_cast<uint32_t>(sampleRate))) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return nullptr;
        }
        const auto name = nerla::readText(path, nerla::encodingFromZeroForm(encoding));
        if (!name) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return nullptr;
        }
        auto encoder = nerla::WavEncoder::create(*name, static_cast<uint16_t>(channels),
                                                 static_cast<uint16_t>(bitsPerSample),
                                                 static_cast<uint32_t>(sampleRate));
        return encoder ? nerla::WavEncoderTable::instance().add(std::move(encoder)) : nullptr;
    });
}

// The number of bytes written; 0 for a null or closed encoder, null data or
// a count below 1.
NERLA_API int32_t NERLA_CALL Nerla_WavEncoderWrite(void* encoder, const void* data, int32_t bytes) {
    return guarded(0, [&]() -> int32_t {
        if (!encoder || !data || bytes <= 0) {
            return 0;
        }
        const auto open = nerla::WavEncoderTable::instance().find(encoder);
        if (!open) {
            nerla::setError(NERLA_ERROR_HANDLE);
            return 0;
        }
        return static_cast<int32_t>(open->write(data, static_cast<size_t>(bytes)));
    });
}

// 1 when the sizes were written and the file closed; 0 for a null or closed
// encoder, or when the file could not be finished (the encoder is gone then
// too).
NERLA_API int32_t NERLA_CALL Nerla_WavEncoderClose(void* encoder) {
    return guarded(0, [&]() -> int32_t {
        if (!encoder) {
            return 0;
        }
        const auto open = nerla::WavEncoderTable::instance().remove(encoder);
        if (!open) {
            nerla::setError(NERLA_ERROR_HANDLE);
            return 0;
        }
        return open->close() ? 1 : 0;
    });
}

}  // extern "C"
