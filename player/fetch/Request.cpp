/*
 * Parses the length-prefixed request corvane-fetch receives. A buffered reader pulls each field's
 * head byte by byte and its value by exact count; store checks the name and converts numbers and
 * flags into Request; readRequest enforces the limits and stops at the end field. A missing
 * address, a repeated or unknown field, a bad number, a cut-off input or a line break in a
 * header-bound field yields nullopt with the reason.
 */
#include "Request.h"

#include "FetchRequest.h"

#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace fetch {

namespace {

// Caps the sum of the declared value lengths, checked before each value is read.
constexpr size_t kMaxRequestBytes = 64 << 20;  // a post body of this size is absurd already

// Buffered reading of exact byte counts from a descriptor.
class Input {
  public:
    explicit Input(int fd) : fd_(fd) {}

    // One byte; false at the end of the input or on an error.
    bool Byte(char& c) {
        if (at_ == buffer_.size() && !Fill()) {
            return false;
        }
        c = buffer_[at_++];
        return true;
    }

    // Reads exactly count bytes, refilling the buffer as needed; false if the input ends first,
    // with out holding what had arrived.
    bool Bytes(size_t count, std::string& out) {
        out.clear();
        while (out.size() < count) {
            if (at_ == buffer_.size() && !Fill()) {
                return false;
            }
            const size_t take = std::min(count - out.size(), buffer_.size() - at_);
            out.append(buffer_, at_, take);
            at_ += take;
        }
        return true;
    }

  private:
    bool Fill() {
        char block[16384];
        ssize_t got;
        do {
            got = read(fd_, block, sizeof block);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return false;
        }
        buffer_.assign(block, static_cast<size_t>(got));
        at_ = 0;
        return true;
    }

    int fd_;
    std::string buffer_;
    size_t at_ = 0;
};

template <typename Number>
bool number(const std::string& text, Number& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The whole text must be digits in range: "5000" passes, while "", "5 " and "+5" fail.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool flag(const std::string& text, bool& out) {
    if (text != "0" && text != "1") {
        return false;
    }
    out = text == "1";
    return true;
}

// Stores one field's value; false when the name or the value is not valid.
bool store(Request& r, const std::string& name, std::string&& value) {
    if (name == kUrl) {
        r.url = std::move(value);
    } else if (name == kAccept) {
        r.accept = std::move(value);
    } else if (name == kAgent) {
        r.agent = std::move(value);
    } else if (name == kUser) {
        r.user = std::move(value);
    } else if (name == kPassword) {
        r.password = std::move(value);
    } else if (name == kReferer) {
        r.referer = std::move(value);
    } else if (name == kPost) {
        r.post = std::move(value);
    } else if (name == kFile) {
        r.file = std::move(value);
    } else if (name == kUseCache) {
        return flag(value, r.useCache);
    } else if (name == kBinaryData) {
        return flag(value, r.binaryData);
    } else if (name == kConnectTimeoutMs) {
        return number(value, r.connectTimeoutMs);
    } else if (name == kTotalTimeoutMs) {
        return number(value, r.totalTimeoutMs);
    } else if (name == kMaxRedirects) {
        return number(value, r.maxRedirects);
    } else if (name == kMaxStringBytes) {
        return number(value, r.maxStringBytes);
    } else if (name == kParent) {
        return number(value, r.parent);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<Request> readRequest(int fd, std::string& error) {
    Input input(fd);
    Request request;
    std::set<std::string> seen;
    size_t total = 0;
    for (;;) {
        // "NAME LENGTH\n"
        std::string head;
        char c = 0;
        // Stops at the line break or after 64 head bytes; a 65th byte that is not a break leaves c
        // unequal to '\n', and the head is refused.
        while (input.Byte(c) && c != '\n' && head.size() < 64) {
            head += c;
        }
        // No byte at all leaves c at 0 and the head empty, which reads as an early end; a head cut
        // off mid-line reads as malformed.
        if (c != '\n') {
            error = head.empty() ? "the request ended early" : "a field's head is malformed";
            return std::nullopt;
        }
        const size_t space = head.find(' ');
        size_t length = 0;
        // "url 17" splits into the name "url" and the length 17; a head without a space or with an
        // empty name is malformed.
        if (space == std::string::npos || space == 0 || !number(head.substr(space + 1), length)) {
            error = "a field's head is malformed";
            return std::nullopt;
        }
        const std::string name = head.substr(0, space);
        // The total is checked before Bytes, so a huge declared length is refused without being
        // read.
        total += length;
        if (total > kMaxRequestBytes) {
            error = "the request is too long";
            return std::nullopt;
        }
        std::string value;
        if (!input.Bytes(length, value)) {
            error = "the request ended early";
            return std::nullopt;
        }
        // The end field's value is read and dropped, and nothing after it is consumed.
        if (name == kEnd) {
            break;
        }
        if (!seen.insert(name).second) {
            error = "the field " + name + " came twice";
            return std::nullopt;
        }
        if (!store(request, name, std::move(value))) {
            error = "the field " + name + " is not valid";
            return std::nullopt;
        }
    }
    if (request.url.empty()) {
        error = "the request has no address";
        return std::nullopt;
    }
    // These go into request lines and headers as they are: a line break
    // there would add headers of the caller's choosing.
    constexpr std::string_view kBreaks("\r\n\0", 3);
    for (const auto& [name, value] :
         {std::pair<std::string_view, const std::string&>{kUrl, request.url},
          {kAccept, request.accept},
          {kAgent, request.agent},
          {kReferer, request.referer}}) {
        if (value.find_first_of(kBreaks) != std::string::npos) {
            error = "the field " + std::string(name) + " holds a line break";
            return std::nullopt;
        }
    }
    return request;
}

}  // namespace fetch
