// Resamples pictures of 4-byte pixels (each byte a channel, as RGB32 stores
// them) from one size to another. Shrinking, each output pixel is the average
// of the source area it covers; enlarging, a linear blend of the two nearest
// source pixels along each axis. Rows keep their order in memory unless the
// picture is turned over.
#pragma once

#include <cstdint>
#include <vector>

namespace nerla {

class AreaScaler {
  public:
    // All sizes positive.
    AreaScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // Reads sourceWidth x sourceHeight pixels, writes targetWidth x
    // targetHeight pixels; with `turnOver` the target's rows are stored last
    // to first.
    void scale(const uint8_t* source, uint8_t* target, bool turnOver) const;

  private:
    // The source pixels making one target pixel along one axis.
    struct Span {
        uint32_t first;   // first source pixel
        uint32_t count;   // how many follow from there
        uint32_t weight;  // index of their first weight
    };
    struct Axis {
        std::vector<Span> spans;
        std::vector<float> weights;
    };
    static Axis makeAxis(int sourceLength, int targetLength);
    void scaleRow(const uint8_t* row, float* widened, float* out) const;

    int sourceWidth_;
    int targetWidth_;
    int targetHeight_;
    Axis columns_;
    Axis rows_;
};

}  // namespace nerla
