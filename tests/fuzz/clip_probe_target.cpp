// The clip probe on any bytes as the start of a transport stream, and the
// distance of two timestamps on the wrap of 33 bits.
#include <cstring>
#include <span>

#include "fuzz_check.h"
#include "quarnex/clip_probe.h"
#include "targets.h"

namespace nerlafuzz {

int clipProbe(const uint8_t* data, size_t size) {
    constexpr uint64_t kWrap = uint64_t{1} << 33;
    const auto first = quarnex::firstTimestamp(std::span<const uint8_t>(data, size));
    if (first) {
        FUZZ_CHECK(*first < kWrap);
    }
    if (size >= 16) {
        uint64_t a = 0;
        uint64_t b = 0;
        std::memcpy(&a, data, 8);
        std::memcpy(&b, data + 8, 8);
        a %= kWrap;
        b %= kWrap;
        const int64_t distance = quarnex::timestampDistance(a, b);
        // The shorter way round: at most half the wrap, and b + distance is a.
        FUZZ_CHECK(distance <= int64_t{1} << 32 && distance >= -(int64_t{1} << 32));
        FUZZ_CHECK(static_cast<uint64_t>(static_cast<int64_t>(b) + distance + int64_t(kWrap)) %
                       kWrap ==
                   a);
    }
    return 0;
}

}  // namespace nerlafuzz
