// The C boundary's text arguments and results: ANSI and UTF-16 arguments of
// any bytes, and results cut to a caller's buffer of any size. The first
// bytes choose the buffer size; the rest is the text.
#include <glib.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/text.h"
#include "fuzz_check.h"
#include "targets.h"

namespace nerlafuzz {

int textConversions(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // Up to 1023 units: around the 260 of a path buffer and past it.
    const size_t limit = ((size_t{data[0]} << 8) | data[1]) & 0x3FF;
    data += 2;
    size -= 2;

    // ANSI: the bytes up to the terminator, as they are.
    std::vector<char> ansi(data, data + size);
    ansi.push_back('\0');
    const auto bytes = nerla::readText(ansi.data(), nerla::TextEncoding::Ansi);
    FUZZ_CHECK(bytes && *bytes == std::string(ansi.data()));

    // UTF-16: nothing, or valid UTF-8.
    std::vector<char16_t> units(size / 2 + 1, u'\0');
    std::memcpy(units.data(), data, size / 2 * 2);
    const auto wide = nerla::readText(units.data(), nerla::TextEncoding::Utf16);
    if (wide) {
        FUZZ_CHECK(g_utf8_validate(wide->c_str(), static_cast<gssize>(wide->size()), nullptr));
    }
    FUZZ_CHECK(!nerla::readText(nullptr, nerla::TextEncoding::Utf16));

    // Results: within the buffer with its terminator, a start of the whole
    // text, never half a character.
    const std::string text = *bytes;
    const std::string cut = nerla::toAnsi(text, limit);
    FUZZ_CHECK(limit == 0 ? cut.empty() : cut.size() <= limit - 1);
    FUZZ_CHECK(text.compare(0, cut.size(), cut) == 0);
    const bool valid = g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr);
    if (valid) {
        FUZZ_CHECK(g_utf8_validate(cut.c_str(), static_cast<gssize>(cut.size()), nullptr));
    }
    const std::u16string cut16 = nerla::toUtf16(text, limit);
    FUZZ_CHECK(limit == 0 ? cut16.empty() : cut16.size() <= limit - 1);
    if (valid && limit > 0) {
        const std::u16string whole = nerla::toUtf16(text, text.size() * 2 + 2);
        FUZZ_CHECK(whole.compare(0, cut16.size(), cut16) == 0);
        FUZZ_CHECK(cut16.size() == std::min(whole.size(), limit - 1) ||
                   cut16.size() + 1 == limit - 1);
        if (!cut16.empty()) {
            FUZZ_CHECK(!(cut16.back() >= 0xD800 && cut16.back() <= 0xDBFF));
        }
    }
    return 0;
}

}  // namespace nerlafuzz
