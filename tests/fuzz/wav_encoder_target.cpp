// The WAV writer with any format and any sequence of block sizes, into a
// scratch file. Input: channels (2 bytes), bits (2), rate (4), a mode byte,
// then the block sizes (2 bytes each). With the mode's low bit set the
// writer starts just below its size limit (the room in the next 2 bytes), so
// the cut at the limit is reached without writing gigabytes. Demands: a
// format is refused exactly when the header cannot state it; the header
// read back is the one written; each write takes what fits and no more; the
// RIFF and data sizes after closing agree with what was written.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "graph/wav_encoder.h"
#include "targets.h"

namespace nerlafuzz {
namespace {

using nerla::WavEncoder;

struct Input {
    const uint8_t* at;
    size_t left;
    uint32_t take(size_t bytes) {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes && left > 0; ++i, ++at, --left) {
            value |= static_cast<uint32_t>(*at) << (8 * i);
        }
        return value;
    }
};

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    }
    return value;
}

std::string scratchPath() {
    return (std::filesystem::temp_directory_path() /
            ("nerla-fuzz-wav-" + std::to_string(getpid()) + ".wav"))
        .string();
}

void checkHeader(const std::vector<uint8_t>& b, uint16_t channels, uint16_t bits, uint32_t rate) {
    const uint64_t blockAlign = uint64_t{channels} * bits / 8;
    FUZZ_CHECK(b.size() >= WavEncoder::kHeaderSize);
    FUZZ_CHECK(std::memcmp(b.data(), "RIFF", 4) == 0);
    FUZZ_CHECK(std::memcmp(b.data() + 8, "WAVEfmt ", 8) == 0);
    FUZZ_CHECK(le(b, 16, 4) == 16);
    FUZZ_CHECK(le(b, 20, 2) == (bits == 32 ? 3u : 1u));
    FUZZ_CHECK(le(b, 22, 2) == channels);
    FUZZ_CHECK(le(b, 24, 4) == rate);
    FUZZ_CHECK(le(b, 28, 4) == blockAlign * rate);
    FUZZ_CHECK(le(b, 32, 2) == blockAlign);
    FUZZ_CHECK(le(b, 34, 2) == bits);
    FUZZ_CHECK(std::memcmp(b.data() + 36, "data", 4) == 0);
}

}  // namespace

int wavEncoder(const uint8_t* data, size_t size) {
    Input input{data, size};
    const auto channels = static_cast<uint16_t>(input.take(2));
    const auto bits = static_cast<uint16_t>(input.take(2));
    const uint32_t rate = input.take(4);
    const uint32_t mode = input.take(1);
    const bool nearLimit = (mode & 1) != 0;
    const uint64_t room = nearLimit ? input.take(2) : WavEncoder::kMaxFileSize;

    const std::string path = scratchPath();
    std::filesystem::remove(path);
    const uint64_t blockAlign = uint64_t{channels} * bits / 8;
    const bool fits = blockAlign <= 0xFFFF && blockAlign * rate <= 0xFFFFFFFF;
    FUZZ_CHECK(WavEncoder::formatFits(channels, bits, rate) == fits);
    auto encoder = WavEncoder::create(path, channels, bits, rate);
    if (!fits) {
        FUZZ_CHECK(!encoder);
        FUZZ_CHECK(!std::filesystem::exists(path));
        return 0;
    }
    FUZZ_CHECK(encoder);
    {
        // Before closing: the header with both sizes 0.
        const std::vector<uint8_t> b = readAll(path);
        FUZZ_CHECK(b.size() == WavEncoder::kHeaderSize);
        checkHeader(b, channels, bits, rate);
        FUZZ_CHECK(le(b, 4, 4) == 0 && le(b, 40, 4) == 0);
    }
    const uint64_t start = nearLimit ? WavEncoder::kMaxFileSize - room : WavEncoder::kHeaderSize;
    if (nearLimit) {
        encoder->setByteCountForTest(start);
    }

    std::vector<uint8_t> block;
    std::vector<uint8_t> samples;  // what went into the file
    uint64_t count = start;
    uint8_t next = 0;
    for (int blocks = 0; input.left >= 2 && blocks < 64; ++blocks) {
        const size_t asked = input.take(2) & 0x3FFF;
        block.resize(asked);
        for (uint8_t& byte : block) {
            byte = next++;
        }
        const size_t written = encoder->write(block.data(), asked);
        FUZZ_CHECK(written == std::min<uint64_t>(asked, WavEncoder::kMaxFileSize - count));
        samples.insert(samples.end(), block.begin(), block.begin() + written);
        count += written;
        FUZZ_CHECK(encoder->byteCount() == count);
        FUZZ_CHECK(count <= WavEncoder::kMaxFileSize);
    }
    FUZZ_CHECK(encoder->close());
    FUZZ_CHECK(!encoder->close());
    FUZZ_CHECK(encoder->write("x", 1) == 0);
    encoder.reset();

    const std::vector<uint8_t> b = readAll(path);
    std::filesystem::remove(path);
    FUZZ_CHECK(b.size() == WavEncoder::kHeaderSize + samples.size());
    checkHeader(b, channels, bits, rate);
    FUZZ_CHECK(std::equal(samples.begin(), samples.end(), b.begin() + WavEncoder::kHeaderSize));
    // The sizes state the count, which the cut keeps within 32 bits.
    FUZZ_CHECK(le(b, 4, 4) == count - 8);
    FUZZ_CHECK(le(b, 40, 4) == count - WavEncoder::kHeaderSize);
    return 0;
}

}  // namespace nerlafuzz
