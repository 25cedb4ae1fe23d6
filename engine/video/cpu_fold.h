// Eye pairs folded on the CPU: the picture the folded program draws, computed
// from the paired texels the frame keeps in memory. For GL devices that shade
// in software, where an output pixel's two filtered fetches cost more than
// this pass and one copy of the result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "video/folded_pairs.h"
#include "video/frame_planes.h"

namespace nerla {

enum class PixelOrder { Rgba, Bgra };

class CpuFold {
  public:
    CpuFold();
    ~CpuFold();
    CpuFold(const CpuFold&) = delete;
    CpuFold& operator=(const CpuFold&) = delete;

    // Draws width x height pixels in `order` into `out` (top row first) as the
    // folded program would: `luma` holds RG texels (first eye's Y, second
    // eye's Y), `chroma` RGBA ones (first eye's U and V, second eye's),
    // read through GL's linear filter clamped to their edges at the view
    // coordinate mapped by `lumaMap` and `chromaMap` (t * xy + zw). A
    // negative stride writes the rows upwards from `out`. The rows are shared
    // with a worker thread.
    void draw(const TexelPlane& luma, const std::array<float, 4>& lumaMap, const TexelPlane& chroma,
              const std::array<float, 4>& chromaMap, const FoldedWeights& weights, PixelOrder order,
              int width, int height, uint8_t* out, int stride);

  private:
    class Worker;
    struct Geometry;

    std::unique_ptr<Geometry> geometry_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace nerla
