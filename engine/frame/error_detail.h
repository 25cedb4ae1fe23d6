// What explains the last-error code beyond its number: a text per code and
// the detail of the failure that set it (kept beside the code, library.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nerla {

// Sets the code with the text that explains this failure; setError(code)
// clears the text.
void setError(int32_t code, std::string_view detail);

// The detail of the current code, empty when its failure gave none.
std::string errorDetail();

// A short English text for `code`; never null.
const char* errorText(int32_t code);

}  // namespace nerla
