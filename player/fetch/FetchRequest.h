// The request the player hands corvane-fetch on its standard input: fields of
// "NAME LENGTH\n" followed by LENGTH bytes, closed by the field "end". Values
// may hold any bytes (line breaks included) without running into the next
// field. Plain C++: the player writes it, the helper reads it.
#pragma once

#include <string>
#include <string_view>

namespace fetch {

// The names of the fields; all but "url" and "end" may be left out.
inline constexpr std::string_view kUrl = "url";
inline constexpr std::string_view kAccept = "accept";
inline constexpr std::string_view kAgent = "agent";
inline constexpr std::string_view kUser = "user";
inline constexpr std::string_view kPassword = "password";
inline constexpr std::string_view kReferer = "referer";
inline constexpr std::string_view kPost = "post";
inline constexpr std::string_view kFile = "file";               // set: the body goes to this file
inline constexpr std::string_view kUseCache = "use-cache";      // "1" or "0"
inline constexpr std::string_view kBinaryData = "binary-data";  // "1" or "0"
inline constexpr std::string_view kConnectTimeoutMs = "connect-timeout-ms";
inline constexpr std::string_view kTotalTimeoutMs = "total-timeout-ms";
inline constexpr std::string_view kMaxRedirects = "max-redirects";
inline constexpr std::string_view kMaxStringBytes = "max-string-bytes";
inline constexpr std::string_view kParent = "parent";  // the pid that waits for it
inline constexpr std::string_view kEnd = "end";

inline void appendField(std::string& request, std::string_view name, std::string_view value) {
    request.append(name);
    request += ' ';
    request += std::to_string(value.size());
    request += '\n';
    request.append(value);
}

// The lines corvane-fetch writes on the descriptor its argument
// "--status-fd=N" names (else on its standard error): "progress TOTAL READ"
// (TOTAL -1 while unknown), then either "ok BYTES" or "error TEXT" (TEXT on
// one line).
inline constexpr std::string_view kStatusFdOption = "--status-fd=";

}  // namespace fetch
