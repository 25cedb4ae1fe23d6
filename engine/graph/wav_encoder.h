// A WAV file written block by block: the 44-byte header first, the sizes
// filled in on closing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace nerla {

class WavEncoder {
  public:
    static constexpr uint64_t kHeaderSize = 44;
    // The RIFF size field (file size - 8) is 32 bits wide.
    static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull + 8;

    // Whether the header can state the format: the block align (channels *
    // bits / 8) fits 16 bits and the bytes per second 32 bits.
    static bool formatFits(uint16_t channels, uint16_t bitsPerSample, uint32_t sampleRate);
    // Null when the format does not fit (the file is left alone), the file
    // cannot be created or the header not written.
    static std::unique_ptr<WavEncoder> create(const std::string& path, uint16_t channels,
                                              uint16_t bitsPerSample, uint32_t sampleRate);
    ~WavEncoder();
    WavEncoder(const WavEncoder&) = delete;
    WavEncoder& operator=(const WavEncoder&) = delete;

    // Appends the bytes as they are; a block that would take the file past
    // kMaxFileSize is cut there. The number of bytes written.
    size_t write(const void* data, size_t bytes);
    // Writes both size fields and closes the file; false when that failed.
    bool close();

    uint64_t byteCount() const;
    // Test seam: pretends the file already holds `count` bytes.
    void setByteCountForTest(uint64_t count);

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    explicit WavEncoder(File file) : file_(std::move(file)) {}
    bool writeSize(long offset, uint64_t value);

    // Writes may come from a streaming thread while the host closes.
    mutable std::mutex lock_;
    File file_;
    uint64_t byteCount_ = kHeaderSize;
};

}  // namespace nerla
