// A transfer's request as corvane-fetch reads it from its standard input.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>

namespace fetch {

struct Request {
    std::string url;
    std::string accept = "*/*";
    std::string agent;
    std::string user;
    std::string password;
    std::string referer;
    std::string post;
    std::string file;  // empty: the body goes to standard output
    bool useCache = false;
    bool binaryData = false;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 20000;
    long maxRedirects = 5;
    long long maxStringBytes = 256 * 1024;
    pid_t parent = 0;
};

// Reads the fields up to "end"; nullopt with the reason on a malformed,
// unknown, repeated or cut-off field.
std::optional<Request> readRequest(int fd, std::string& error);

}  // namespace fetch
