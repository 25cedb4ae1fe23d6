/*
 * Draws a picture on the CPU from a luma texel plane and a chroma texel plane. Each output pixel
 * is blended from both planes through a table of folded weights, with sampling that follows GL's
 * linear filter clamped to edge. draw keeps a Geometry built from the sizes and coordinate maps
 * and reuses it while they stay the same; it holds the per-column and per-row taps and two
 * RowParts scratch rows. For each output row, drawRows first blends two source rows vertically and
 * folds them through the weights into one colour part per texel. It then interpolates those parts
 * horizontally per output column, adds luma and chroma, and rounds. Pictures of 64 * 1024 pixels
 * or more are split in half, one half drawn by a Worker thread and the other by the caller, each
 * with its own RowParts.
 */
#include "video/cpu_fold.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nerla {
namespace {

// One output column's (or row's) two texels and the second one's weight,
// as GL's linear filter clamped to edge takes them.
struct Tap {
    int first;
    int second;
    float weight;
};

// The taps of `count` output pixels along an axis of `texels` texels, the
// view coordinate mapped by scale and offset.
std::vector<Tap> tapsOf(int count, int texels, float scale, float offset) {
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // t is the pixel centre in 0..1. The map turns it into the plane's coordinate, and -0.5
        // makes it relative to texel centres. Example, 4 outputs over 2 texels with scale 1 and
        // offset 0: i = 0 gives -0.25, so texels -1 and 0 clamp to 0 and 0 with weight 0.75. i = 1
        // gives 0.25, so texels 0 and 1 with weight 0.25.
        const double t = (i + 0.5) / count;
        const double at = (t * scale + offset) * texels - 0.5;
        const double below = std::floor(at);
        const int first = static_cast<int>(below);
        taps[static_cast<size_t>(i)] = {std::clamp(first, 0, texels - 1),
                                        std::clamp(first + 1, 0, texels - 1),
                                        static_cast<float>(at - below)};
    }
    return taps;
}

// Four floats, one per output channel.
struct Rgba {
    float c[4];
};

// What the taps depend on.
struct FoldKey {
    int width = 0;
    int height = 0;
    int lumaWidth = 0;
    int lumaHeight = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    std::array<float, 4> lumaMap{};
    std::array<float, 4> chromaMap{};

    bool operator==(const FoldKey&) const = default;
};

// One output column's texels: the first of each tap and the weight of the
// next one, repeated for the four channels (0 where the edge clamps).
struct Column {
    Rgba lumaWeight;
    Rgba chromaWeight;
    int luma;
    int chroma;
};

// The taps of every output column and row, for luma and chroma pairs.
struct FoldTaps {
    std::vector<Column> columns;
    std::vector<Tap> lumaRows;
    std::vector<Tap> chromaRows;

    explicit FoldTaps(const FoldKey& k)
        : columns(columnsOf(tapsOf(k.width, k.lumaWidth, k.lumaMap[0], k.lumaMap[2]),
                            tapsOf(k.width, k.chromaWidth, k.chromaMap[0], k.chromaMap[2]))),
          lumaRows(tapsOf(k.height, k.lumaHeight, k.lumaMap[1], k.lumaMap[3])),
          chromaRows(tapsOf(k.height, k.chromaHeight, k.chromaMap[1], k.chromaMap[3])) {}

  private:
    static std::vector<Column> columnsOf(const std::vector<Tap>& luma,
                                         const std::vector<Tap>& chroma) {
        // A clamped tap reads one texel: its second one is its first.
        auto weightOf = [](const Tap& tap) {
            // Without this, a tap clamped at the left edge (first and second both 0, weight 0.75)
            // would blend in texel 1 through toNext.
            const float w = tap.second == tap.first ? 0.0f : tap.weight;
            return Rgba{{w, w, w, w}};
        };
        std::vector<Column> columns(luma.size());
        for (size_t x = 0; x < columns.size(); ++x) {
            columns[x] = {weightOf(luma[x]), weightOf(chroma[x]), luma[x].first, chroma[x].first};
        }
        return columns;
    }
};

// A source texel's part of the output colour in one row, in 8-bit steps, and
// the step to the next texel's part (none past the last).
struct TexelPart {
    Rgba value;
    // value + toNext * w is the linear blend of texels k and k + 1 with weight w.
    Rgba toNext;
};

// The luma pairs' and the chroma pairs' (with the constant) parts of one
// row. One per band of rows drawn at the same time.
struct RowParts {
    std::vector<TexelPart> luma;
    std::vector<TexelPart> chroma;

    explicit RowParts(const FoldKey& k)
        : luma(static_cast<size_t>(k.lumaWidth)), chroma(static_cast<size_t>(k.chromaWidth)) {}
};

}  // namespace

struct CpuFold::Geometry {
    FoldKey key;
    FoldTaps taps;
    std::array<RowParts, 2> bands;

    // Two bands let the caller and the worker draw at once without sharing scratch.
    explicit Geometry(const FoldKey& k) : key(k), taps(k), bands{RowParts(k), RowParts(k)} {}
};

// Runs one job at a time on its own thread.
class CpuFold::Worker {
  public:
    // thread_ is the last member, so the mutex, condition variable and flags are constructed
    // before run starts.
    Worker() : thread_([this] { run(); }) {}
    ~Worker() {
        {
            std::lock_guard guard(lock_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // draw pairs each start with a wait.
    void start(std::function<void()> job) {
        std::lock_guard guard(lock_);
        job_ = std::move(job);
        busy_ = true;
        changed_.notify_all();
    }

    void wait() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !busy_; });
    }

  private:
    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [this] { return busy_ || quit_; });
            // Quitting is honoured only when no job is pending, so a started job always runs
            // before the thread ends.
            if (!busy_) {
                return;
            }
            std::function<void()> job = std::move(job_);
            // The job runs unlocked, so wait and the destructor can take the lock meanwhile.
            guard.unlock();
            job();
            guard.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

namespace {

#if defined(__SSE2__)
// Four bytes as four floats.
inline __m128 fourBytes(const uint8_t* bytes) {
    int32_t word;
    std::memcpy(&word, bytes, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    // Zero-extends each byte to 32 bits, then converts the results to floats.
    const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(wide, zero));
}
#endif

// A row tap's two source rows and the second one's weight.
struct SourceRows {
    const uint8_t* first;
    const uint8_t* second;
    float weight;
};

inline SourceRows sourceRows(const TexelPlane& plane, const Tap& tap) {
    return {plane.data + static_cast<ptrdiff_t>(tap.first) * plane.stride,
            plane.data + static_cast<ptrdiff_t>(tap.second) * plane.stride, tap.weight};
}

// Fills each part's step to the next one.
inline void stepsToNext(std::vector<TexelPart>& parts) {
    // parts is never empty here, because draw refuses planes of width 0.
    const size_t last = parts.size() - 1;
    for (size_t k = 0; k < last; ++k) {
        for (int c = 0; c < 4; ++c) {
            parts[k].toNext.c[c] = parts[k + 1].value.c[c] - parts[k].value.c[c];
        }
    }
    // The last texel has no neighbour, so its step is zero, matching the zero weight of an
    // edge-clamped tap.
    parts[last].toNext = Rgba{};
}

// Output rows [begin, end) of the folded picture. Not cloned under the
// sanitizers: the clones' resolver runs at load time, before their runtime
// is up, and its instrumented entry crashes the program.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void drawRows(const TexelPlane& luma, const TexelPlane& chroma, const FoldedWeights& w,
              const FoldTaps& taps, RowParts& parts, int begin, int end, uint8_t* out,
              int stride) {
    const std::vector<Column>& columns = taps.columns;
    std::vector<TexelPart>& lumaPart = parts.luma;
    std::vector<TexelPart>& chromaPart = parts.chroma;
    // Weights are indexed input * 4 + channel. Inputs 0 and 1 take the two bytes of a luma texel,
    // inputs 2 to 5 the four bytes of a chroma texel, and input 6 a constant scaled by 255.
    auto weight = [&](int input, int channel) {
        return w[static_cast<size_t>(input * 4 + channel)];
    };
    const int width = static_cast<int>(columns.size());
    for (int row = begin; row < end; ++row) {
        {
            const auto [a, b, f] = sourceRows(luma, taps.lumaRows[static_cast<size_t>(row)]);
            int k = 0;
#if defined(__SSE2__)
            // Each step reads four bytes (texels k and k + 1, two bytes each), blends the two
            // rows, then broadcasts each byte against the weights of input 0 or 1.
            const __m128 firstWeight = _mm_loadu_ps(&w[0]);
            const __m128 secondWeight = _mm_loadu_ps(&w[4]);
            const __m128 weightOfRow = _mm_set1_ps(f);
            // Two pairs at a time: (first, second, first, second).
            for (; k + 2 <= luma.width; k += 2) {
                const __m128 above = fourBytes(a + 2 * k);
                const __m128 pairs = _mm_add_ps(
                    above, _mm_mul_ps(_mm_sub_ps(fourBytes(b + 2 * k), above), weightOfRow));
                _mm_storeu_ps(
                    lumaPart[static_cast<size_t>(k)].value.c,
                    _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(pairs, pairs, 0x00), firstWeight),
                               _mm_mul_ps(_mm_shuffle_ps(pairs, pairs, 0x55), secondWeight)));
                _mm_storeu_ps(
                    lumaPart[static_cast<size_t>(k) + 1].value.c,
                    _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(pairs, pairs, 0xAA), firstWeight),
                               _mm_mul_ps(_mm_shuffle_ps(pairs, pairs, 0xFF), secondWeight)));
            }
#endif
            for (; k < luma.width; ++k) {
                // The same vertical blend and weighting as the vector loop, which leaves an odd
                // last texel here.
                const float first = a[2 * k] + f * (b[2 * k] - a[2 * k]);
                const float second = a[2 * k + 1] + f * (b[2 * k + 1] - a[2 * k + 1]);
                Rgba& part = lumaPart[static_cast<size_t>(k)].value;
                for (int c = 0; c < 4; ++c) {
                    part.c[c] = first * weight(0, c) + second * weight(1, c);
                }
            }
        }
        {
            const auto [a, b, f] = sourceRows(chroma, taps.chromaRows[static_cast<size_t>(row)]);
            int k = 0;
#if defined(__SSE2__)
            const __m128 uWeight = _mm_loadu_ps(&w[8]);
            const __m128 vWeight = _mm_loadu_ps(&w[12]);
            const __m128 secondUWeight = _mm_loadu_ps(&w[16]);
            const __m128 secondVWeight = _mm_loadu_ps(&w[20]);
            // Input 6, the constant, is prescaled by 255 to match the byte-valued inputs.
            const __m128 constant = _mm_mul_ps(_mm_set1_ps(255.0f), _mm_loadu_ps(&w[24]));
            const __m128 weightOfRow = _mm_set1_ps(f);
            // One chroma texel per step, so with SSE2 the scalar loop below has nothing left.
            for (; k < chroma.width; ++k) {
                const __m128 above = fourBytes(a + 4 * k);
                const __m128 t = _mm_add_ps(
                    above, _mm_mul_ps(_mm_sub_ps(fourBytes(b + 4 * k), above), weightOfRow));
                __m128 part = _mm_mul_ps(_mm_shuffle_ps(t, t, 0x00), uWeight);
                part = _mm_add_ps(part, _mm_mul_ps(_mm_shuffle_ps(t, t, 0x55), vWeight));
                part = _mm_add_ps(part, _mm_mul_ps(_mm_shuffle_ps(t, t, 0xAA), secondUWeight));
                part = _mm_add_ps(part, _mm_mul_ps(_mm_shuffle_ps(t, t, 0xFF), secondVWeight));
                _mm_storeu_ps(chromaPart[static_cast<size_t>(k)].value.c,
                              _mm_add_ps(part, constant));
            }
#endif
            for (; k < chroma.width; ++k) {
                float texel[4];
                for (int i = 0; i < 4; ++i) {
                    texel[i] = a[4 * k + i] + f * (b[4 * k + i] - a[4 * k + i]);
                }
                Rgba& part = chromaPart[static_cast<size_t>(k)].value;
                for (int c = 0; c < 4; ++c) {
                    part.c[c] = texel[0] * weight(2, c) + texel[1] * weight(3, c) +
                                texel[2] * weight(4, c) + texel[3] * weight(5, c) +
                                255.0f * weight(6, c);
                }
            }
        }
        // The steps need the whole row's values, so they come after both loops.
        stepsToNext(lumaPart);
        stepsToNext(chromaPart);
        uint8_t* to = out + static_cast<ptrdiff_t>(row) * stride;
        int x = 0;
#if defined(__SSE2__)
        auto pixel = [&](int at) {
            const Column& column = columns[static_cast<size_t>(at)];
            const TexelPart& l = lumaPart[static_cast<size_t>(column.luma)];
            const TexelPart& c = chromaPart[static_cast<size_t>(column.chroma)];
            const __m128 lumaAt =
                _mm_add_ps(_mm_loadu_ps(l.value.c),
                           _mm_mul_ps(_mm_loadu_ps(l.toNext.c), _mm_loadu_ps(column.lumaWeight.c)));
            const __m128 chromaAt = _mm_add_ps(
                _mm_loadu_ps(c.value.c),
                _mm_mul_ps(_mm_loadu_ps(c.toNext.c), _mm_loadu_ps(column.chromaWeight.c)));
            // _mm_cvtps_epi32 rounds to nearest even under the default rounding mode, as nearbyint
            // does below. The two saturating packs then clamp to 0..255 and put pixels x to x + 3
            // in byte order.
            return _mm_cvtps_epi32(_mm_add_ps(lumaAt, chromaAt));
        };
        for (; x + 4 <= width; x += 4) {
            const __m128i low = _mm_packs_epi32(pixel(x), pixel(x + 1));
            const __m128i high = _mm_packs_epi32(pixel(x + 2), pixel(x + 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * x), _mm_packus_epi16(low, high));
        }
#endif
        for (; x < width; ++x) {
            const Column& column = columns[static_cast<size_t>(x)];
            const TexelPart& l = lumaPart[static_cast<size_t>(column.luma)];
            const TexelPart& c = chromaPart[static_cast<size_t>(column.chroma)];
            for (int ch = 0; ch < 4; ++ch) {
                const float value = l.value.c[ch] + l.toNext.c[ch] * column.lumaWeight.c[ch] +
                                    (c.value.c[ch] + c.toNext.c[ch] * column.chromaWeight.c[ch]);
                to[4 * x + ch] =
                    static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0f, 255.0f));
            }
        }
    }
}

}  // namespace

CpuFold::CpuFold() = default;

CpuFold::~CpuFold() = default;

void CpuFold::draw(const TexelPlane& luma, const std::array<float, 4>& lumaMap,
                   const TexelPlane& chroma, const std::array<float, 4>& chromaMap,
                   const FoldedWeights& weights, PixelOrder order, int width, int height,
                   uint8_t* out, int stride) {
    // Nothing is drawn for empty or missing input.
    if (width <= 0 || height <= 0 || !luma.data || !chroma.data || luma.width <= 0 ||
        luma.height <= 0 || chroma.width <= 0 || chroma.height <= 0) {
        return;
    }
    const FoldKey key{width,        height,        luma.width, luma.height,
                      chroma.width, chroma.height, lumaMap,    chromaMap};
    // The map floats are compared exactly, and any change rebuilds all taps and scratch.
    if (!geometry_ || !(geometry_->key == key)) {
        geometry_ = std::make_unique<Geometry>(key);
    }
    Geometry& g = *geometry_;
    // Each input's weights are in output channel order.
    FoldedWeights ordered = weights;
    // Channels 0 and 2 of each input's weights are swapped, so Bgra output gets its channels in
    // byte order.
    if (order == PixelOrder::Bgra) {
        for (size_t input = 0; input < ordered.size(); input += 4) {
            std::swap(ordered[input], ordered[input + 2]);
        }
    }
    auto rows = [&](int band, int begin, int end) {
        drawRows(luma, chroma, ordered, g.taps, g.bands[static_cast<size_t>(band)], begin, end, out,
                 stride);
    };
    // Small pictures are not worth a hand-over.
    if (static_cast<long>(width) * height < 64 * 1024) {
        rows(0, 0, height);
        return;
    }
    if (!worker_) {
        worker_ = std::make_unique<Worker>();
    }
    // The worker takes rows [middle, height) with band 1 and this thread takes rows [0, middle)
    // with band 0. The ranges are disjoint, so the two threads never write the same output bytes.
    const int middle = height / 2;
    worker_->start([&] { rows(1, middle, height); });
    rows(0, 0, middle);
    // This wait must happen before returning, because the job captures ordered, luma, chroma and
    // out by reference from this frame.
    worker_->wait();
}

}  // namespace nerla
