// WAV files written through the encoder exports: the header for each format,
// the size fields after closing, the RIFF size limit, and bad arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graph/wav_encoder.h"
#include "graph/wav_encoder_table.h"
#include "nerla.h"

namespace {

// Each test gets a new folder; path() records every name it hands out, so TearDown can unlink them
// all before rmdir.
class WavFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/nerla-wav-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    // unlink fails quietly for names never created; rmdir succeeds only once the folder is empty.
    void TearDown() override {
        for (const std::string& file : files_) {
            unlink(file.c_str());
        }
        rmdir(dir_.c_str());
    }
    std::string path(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }

    std::string dir_;
    std::vector<std::string> files_;
};

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // Lowest byte first; the top byte is cast before the shift by 24 so the shift is done on an
    // unsigned value: bytes 24 00 00 00 give 36.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

std::string text(const std::vector<uint8_t>& b, size_t at, size_t n) {
    // Reads n bytes from offset `at` as text; the caller keeps at + n within the file.
    return std::string(b.begin() + at, b.begin() + at + n);
}

TEST_F(WavFiles, HeaderForEachFormat) {
    struct Case {
        int channels, bits, rate;
        uint16_t tag, blockAlign;
        uint32_t bytesPerSecond;
    };
    // Block align is channels * bits / 8 and bytes per second is rate times block align: 6
    // channels of 24 bits give 18, times 96000 gives 1728000; the 32-bit cases expect tag 3, the
    // others 1.
    const Case cases[] = {
        {2, 16, 44100, 1, 4, 176400},
        {2, 32, 48000, 3, 8, 384000},
        {1, 8, 8000, 1, 1, 8000},
        {6, 24, 96000, 1, 18, 1728000},
        {1, 32, 22050, 3, 4, 88200},
        // the largest block align and bytes per second the fields hold
        {4095, 128, 8, 1, 65520, 524160},
        {1, 8, 2147483647, 1, 1, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        const std::string file = path("h" + std::to_string(c.channels) + std::to_string(c.bits));
        void* encoder = Nerla_WAVEncoderCreate(file.c_str(), c.channels, c.bits, c.rate, 0);
        ASSERT_NE(encoder, nullptr);
        // Before closing the header is there with both sizes 0.
        std::vector<uint8_t> b = readAll(file);
        ASSERT_EQ(b.size(), 44u);
        EXPECT_EQ(le32(b, 4), 0u);
        EXPECT_EQ(le32(b, 40), 0u);
        ASSERT_EQ(Nerla_WavEncoderClose(encoder), 1);
        b = readAll(file);
        ASSERT_EQ(b.size(), 44u);
        EXPECT_EQ(text(b, 0, 4), "RIFF");
        // 36 is the 44-byte header minus the 8 bytes of "RIFF" and this size field, with no data
        // after it.
        EXPECT_EQ(le32(b, 4), 36u);
        EXPECT_EQ(text(b, 8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(b, 16), 16u);
        EXPECT_EQ(le16(b, 20), c.tag);
        EXPECT_EQ(le16(b, 22), c.channels);
        EXPECT_EQ(le32(b, 24), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(le32(b, 28), c.bytesPerSecond);
        EXPECT_EQ(le16(b, 32), c.blockAlign);
        EXPECT_EQ(le16(b, 34), c.bits);
        EXPECT_EQ(text(b, 36, 4), "data");
        EXPECT_EQ(le32(b, 40), 0u);
    }
}

TEST_F(WavFiles, SamplesAsWrittenAndSizesOnClosing) {
    const std::string file = path("data.wav");
    void* encoder = Nerla_WAVEncoderCreate(file.c_str(), 2, 16, 44100, 0);
    ASSERT_NE(encoder, nullptr);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    // Any count, not only whole blocks.
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data.data(), 601), 601);
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data.data() + 601, 399), 399);
    ASSERT_EQ(Nerla_WavEncoderClose(encoder), 1);
    const std::vector<uint8_t> b = readAll(file);
    // 44 header bytes plus 1000 of data; the RIFF size is 1000 + 36.
    ASSERT_EQ(b.size(), 1044u);
    EXPECT_EQ(le32(b, 4), 1036u);
    EXPECT_EQ(le32(b, 40), 1000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), b.begin() + 44));
}

TEST_F(WavFiles, UnicodePathAndTruncation) {
    // The name ends in the two UTF-8 bytes of "é" and then "s.wav".
    const std::string file = path("sous-titr\xc3\xa9s.wav");
    {
        std::ofstream old(file, std::ios::binary);
        old << std::string(5000, 'x');
    }
    // The last 7 bytes are the two of "é" and the five of "s.wav"; the ASCII prefix widens byte
    // for byte into the same characters, then "é" is added as one UTF-16 unit.
    const std::u16string wide(file.begin(), file.end() - 7);  // all but "\u00e9s.wav"
    const std::u16string name = wide + u"\u00e9s.wav";
    void* encoder = Nerla_WAVEncoderCreate(name.c_str(), 1, 16, 8000, 1);
    ASSERT_NE(encoder, nullptr);
    ASSERT_EQ(Nerla_WavEncoderClose(encoder), 1);
    // A file of 5000 bytes was there before; only the 44-byte header is left.
    EXPECT_EQ(readAll(file).size(), 44u);  // the old content is gone
}

// The RIFF size field counts up to 2^32 - 1 bytes after its first 8: a block
// that would pass that is cut there, later ones write nothing.
TEST_F(WavFiles, NeverGrowsPastTheRiffLimit) {
    const std::string file = path("limit.wav");
    void* encoder = Nerla_WAVEncoderCreate(file.c_str(), 2, 16, 44100, 0);
    ASSERT_NE(encoder, nullptr);
    const auto open = nerla::WavEncoderTable::instance().find(encoder);
    ASSERT_TRUE(open);
    // The byte count covers the whole file, header included, so the limit is 2^32 - 1 plus the
    // first 8 bytes; set 10 below it, a 4096-byte write is cut to 10.
    constexpr uint64_t kLimit = 0xFFFFFFFFull + 8;
    open->setByteCountForTest(kLimit - 10);
    const std::vector<uint8_t> data(4096, 0x5a);
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data.data(), 4096), 10);
    EXPECT_EQ(open->byteCount(), kLimit);
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data.data(), 1), 0);
    ASSERT_EQ(Nerla_WavEncoderClose(encoder), 1);
    const std::vector<uint8_t> b = readAll(file);
    // 44 + 10: the size fields come from the byte count, not from the file's real length.
    ASSERT_EQ(b.size(), 54u);  // only the 10 bytes were really written
    EXPECT_EQ(le32(b, 4), 0xFFFFFFFFu);
    // The data size is the RIFF size minus the 36 header bytes after the first 8.
    EXPECT_EQ(le32(b, 40), 0xFFFFFFFFu - 36);
}

TEST_F(WavFiles, BadArguments) {
    const std::string file = path("bad.wav");
    EXPECT_EQ(Nerla_WAVEncoderCreate(nullptr, 2, 16, 44100, 0), nullptr);
    const std::string missingDir = dir_ + "/no/such/dir.wav";
    EXPECT_EQ(Nerla_WAVEncoderCreate(missingDir.c_str(), 2, 16, 44100, 0), nullptr);
    struct Format {
        int channels, bits, rate;
    };
    {
        std::ofstream old(file, std::ios::binary);
        old << "kept";
    }
    // Formats whose block align or bytes per second the header cannot state
    // are refused too, and leave an existing file as it was.
    for (const Format f :
         {Format{0, 16, 44100}, Format{2, 0, 44100}, Format{2, 16, 0}, Format{-2, 16, 44100},
          Format{70000, 16, 44100}, Format{65535, 65535, 44100}, Format{65535, 16, 44100},
          Format{4096, 128, 8}, Format{2, 16, 2147483647}}) {
        SCOPED_TRACE(std::to_string(f.channels) + " channels, " + std::to_string(f.bits) +
                     " bits, " + std::to_string(f.rate) + " Hz");
        EXPECT_EQ(Nerla_WAVEncoderCreate(file.c_str(), f.channels, f.bits, f.rate, 0), nullptr);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
        // The file still holds its 4 bytes, so each refusal comes before the file is opened.
        EXPECT_EQ(readAll(file).size(), 4u);
    }

    void* encoder = Nerla_WAVEncoderCreate(file.c_str(), 2, 16, 44100, 0);
    ASSERT_NE(encoder, nullptr);
    const char data[8] = {};
    // A null handle, null data, a zero count and a negative count each write nothing and return 0.
    EXPECT_EQ(Nerla_WavEncoderWrite(nullptr, data, 8), 0);
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, nullptr, 8), 0);
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data, 0), 0);
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data, -8), 0);
    EXPECT_EQ(Nerla_WavEncoderClose(nullptr), 0);
    ASSERT_EQ(Nerla_WavEncoderClose(encoder), 1);
    // A closed encoder is refused, never touched.
    EXPECT_EQ(Nerla_WavEncoderWrite(encoder, data, 8), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_WavEncoderClose(encoder), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    // The file ends as the 44-byte header, since none of the writes wrote anything.
    EXPECT_EQ(readAll(file).size(), 44u);
}

}  // namespace
