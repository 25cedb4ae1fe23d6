// The Blu-ray playlist reader on any bytes: it answers nothing or play items
// that hold what it promises.
#include <span>

#include "fuzz_check.h"
#include "quarnex/mpls_reader.h"
#include "targets.h"

namespace nerlafuzz {

int mplsReader(const uint8_t* data, size_t size) {
    const auto playlist = quarnex::parseMpls(std::span<const uint8_t>(data, size));
    if (!playlist) {
        return 0;
    }
    FUZZ_CHECK(!playlist->items.empty());
    for (const quarnex::PlayItem& item : playlist->items) {
        FUZZ_CHECK(item.clip.size() == 5);
        for (const char c : item.clip) {
            FUZZ_CHECK(c >= '0' && c <= '9');
        }
        FUZZ_CHECK(item.outTime > item.inTime);
    }
    // Every item takes at least its minimal size from the input.
    FUZZ_CHECK(playlist->items.size() * 22 <= size);
    return 0;
}

}  // namespace nerlafuzz
