/*
 * Writes a WAV file whose header is completed last. create checks the format, opens the file, and
 * writes and flushes a 44-byte header whose two size fields are still zero. write appends raw
 * sample bytes and adds them to byteCount_, which starts at the header size. close seeks back to
 * fill in the RIFF size (all bytes after the first eight) and the data size (all bytes after the
 * header), then closes the file. One mutex guards both the file and the count across threads.
 */
#include "graph/wav_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace nerla {
namespace {

// Little-endian, as RIFF stores numbers: put16(at, 0x1234) writes 0x34, then 0x12.
void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t blockAlignOf(uint16_t channels, uint16_t bits) {
    return uint64_t{channels} * bits / 8;
}

// The format fits (WavEncoder::formatFits).
std::array<uint8_t, WavEncoder::kHeaderSize> header(uint16_t channels, uint16_t bits,
                                                    uint32_t rate) {
    std::array<uint8_t, WavEncoder::kHeaderSize> h{};
    const auto blockAlign = static_cast<uint16_t>(blockAlignOf(channels, bits));
    std::memcpy(&h[0], "RIFF", 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], bits == 32 ? 3 : 1);  // IEEE float, else PCM
    put16(&h[22], channels);
    put32(&h[24], rate);
    // Bytes per second. formatFits keeps this within 32 bits, e.g. 48000 * 4 = 192000 for 16-bit
    // stereo.
    put32(&h[28], rate * blockAlign);
    put16(&h[32], blockAlign);
    put16(&h[34], bits);
    std::memcpy(&h[36], "data", 4);
    return h;  // both sizes 0 until closed
}

}  // namespace

bool WavEncoder::formatFits(uint16_t channels, uint16_t bitsPerSample, uint32_t sampleRate) {
    const uint64_t blockAlign = blockAlignOf(channels, bitsPerSample);
    return blockAlign <= 0xFFFF && blockAlign * sampleRate <= 0xFFFFFFFF;
}

std::unique_ptr<WavEncoder> WavEncoder::create(const std::string& path, uint16_t channels,
                                               uint16_t bitsPerSample, uint32_t sampleRate) {
    if (!formatFits(channels, bitsPerSample, sampleRate)) {
        return nullptr;
    }
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return nullptr;
    }
    const auto h = header(channels, bitsPerSample, sampleRate);
    // Flushed at once: a file that is never closed still starts with it.
    if (std::fwrite(h.data(), 1, h.size(), file.get()) != h.size() ||
        std::fflush(file.get()) != 0) {
        return nullptr;
    }
    return std::unique_ptr<WavEncoder>(new WavEncoder(std::move(file)));
}

WavEncoder::~WavEncoder() {
    close();
}

size_t WavEncoder::write(const void* data, size_t bytes) {
    std::lock_guard guard(lock_);
    if (!file_ || byteCount_ >= kMaxFileSize) {
        return 0;
    }
    const size_t allowed =
        static_cast<size_t>(std::min<uint64_t>(bytes, kMaxFileSize - byteCount_));
    const size_t written = std::fwrite(data, 1, allowed, file_.get());
    byteCount_ += written;
    return written;
}

bool WavEncoder::writeSize(long offset, uint64_t value) {
    uint8_t field[4];
    put32(field, static_cast<uint32_t>(value));
    return std::fseek(file_.get(), offset, SEEK_SET) == 0 &&
           std::fwrite(field, 1, sizeof field, file_.get()) == sizeof field;
}

bool WavEncoder::close() {
    std::lock_guard guard(lock_);
    if (!file_) {
        return false;
    }
    // Every step runs even after an earlier one fails. Releasing file_ before fclose leaves it
    // null, so a later close, such as the destructor's, returns false at once.
    bool ok = writeSize(4, byteCount_ - 8);
    ok = writeSize(40, byteCount_ - kHeaderSize) && ok;
    ok = std::fclose(file_.release()) == 0 && ok;
    return ok;
}

uint64_t WavEncoder::byteCount() const {
    std::lock_guard guard(lock_);
    return byteCount_;
}

void WavEncoder::setByteCountForTest(uint64_t count) {
    std::lock_guard guard(lock_);
    byteCount_ = count;
}

}  // namespace nerla
