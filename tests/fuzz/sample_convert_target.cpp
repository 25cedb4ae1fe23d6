// The sample-format conversions on any bytes: the first byte picks the
// integer width (1..4 bytes), the rest are samples. The SSE2 routines agree
// with the plain ones within one unit, and floats come back in range.
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/sample_convert.h"
#include "fuzz_check.h"
#include "targets.h"

namespace nerlafuzz {

int sampleConversions(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int bytes = data[0] % 4 + 1;
    data += 1;
    size -= 1;

    const auto count = static_cast<uint32_t>(size / bytes);
    std::vector<float> plain(count);
    std::vector<float> fast(count);
    nerla::int2FloatReference(data, plain.data(), count, bytes);
    nerla::int2FloatSse2(data, fast.data(), count, bytes);
    const double unit = 1.0 / static_cast<double>(1u << (8 * bytes - 1));
    for (uint32_t i = 0; i < count; ++i) {
        FUZZ_CHECK(plain[i] >= -1.0f && plain[i] <= 1.0f);  // 32-bit full scale rounds to 1
        FUZZ_CHECK(std::fabs(double{plain[i]} - double{fast[i]}) <= unit);
    }

    // The same bytes as floats (NaN and infinities among them).
    const auto floats = static_cast<uint32_t>(size / 4);
    std::vector<float> source(floats);
    if (floats > 0) {
        std::memcpy(source.data(), data, size_t{floats} * 4);
    }
    std::vector<uint8_t> outPlain(size_t{floats} * bytes);
    std::vector<uint8_t> outFast(size_t{floats} * bytes);
    nerla::float2IntReference(source.data(), outPlain.data(), floats, bytes);
    nerla::float2IntSse2(source.data(), outFast.data(), floats, bytes);
    for (uint32_t i = 0; i < floats; ++i) {
        int64_t a = 0;
        int64_t b = 0;
        for (int k = bytes - 1; k >= 0; --k) {
            a = (a << 8) | outPlain[size_t{i} * bytes + k];
            b = (b << 8) | outFast[size_t{i} * bytes + k];
        }
        FUZZ_CHECK(a - b <= 1 && b - a <= 1);
    }
    return 0;
}

}  // namespace nerlafuzz
