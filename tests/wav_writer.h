// Writes small 16-bit PCM WAV files for tests that need a known sound.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace testwav {

// `seconds` of 16-bit PCM at `rate` with `channels` equal channels, each
// frame's sample from sample(frame index) in -1..1. Empty on failure.
inline std::string write(const std::string& path, int channels, uint32_t rate, double seconds,
                         const std::function<double(uint32_t)>& sample) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return {};
    }
    const auto put16 = [f](uint16_t v) {
        std::fputc(v & 0xFF, f);
        std::fputc(v >> 8, f);
    };
    const auto put32 = [&](uint32_t v) {
        put16(static_cast<uint16_t>(v & 0xFFFF));
        put16(static_cast<uint16_t>(v >> 16));
    };
    const auto frames = static_cast<uint32_t>(seconds * rate);
    const auto blockAlign = static_cast<uint16_t>(2 * channels);
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + frames * blockAlign);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);  // PCM
    put16(static_cast<uint16_t>(channels));
    put32(rate);
    put32(rate * blockAlign);
    put16(blockAlign);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(frames * blockAlign);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<uint16_t>(static_cast<int16_t>(std::lround(16000.0 * sample(i))));
        for (int c = 0; c < channels; ++c) {
            put16(s);
        }
    }
    const bool ok = std::fclose(f) == 0;
    return ok ? path : std::string();
}

}  // namespace testwav
