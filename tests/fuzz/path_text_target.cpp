// The splitter's UTF-16 paths: any code units give nothing or UTF-8 that
// converts back to the same units.
#include <glib.h>

#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "quarnex/path_text.h"
#include "targets.h"

namespace nerlafuzz {

int pathText(const uint8_t* data, size_t size) {
    std::vector<char16_t> units(size / 2 + 1, u'\0');
    std::memcpy(units.data(), data, size / 2 * 2);
    const auto utf8 = quarnex::utf8FromUtf16(units.data());
    if (!utf8) {
        return 0;
    }
    FUZZ_CHECK(g_utf8_validate(utf8->c_str(), static_cast<gssize>(utf8->size()), nullptr));
    glong count = 0;
    gunichar2* back = g_utf8_to_utf16(utf8->c_str(), -1, nullptr, &count, nullptr);
    FUZZ_CHECK(back != nullptr);
    size_t length = 0;
    while (units[length] != u'\0') {
        ++length;
    }
    FUZZ_CHECK(static_cast<size_t>(count) == length);
    FUZZ_CHECK(std::memcmp(back, units.data(), length * 2) == 0);
    g_free(back);
    FUZZ_CHECK(!quarnex::utf8FromUtf16(nullptr));
    return 0;
}

}  // namespace nerlafuzz
