// One HTTP or HTTPS transfer with libcurl: redirects, timeouts and size
// bounds, certificate checks, POST, cache control, basic authentication.
// The body goes to standard output or into the request's file.
#pragma once

#include "Request.h"
#include "TargetFile.h"

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

namespace fetch {

struct Outcome {
    bool ok = false;
    long long bytes = 0;
    std::string error;
};

class Transfer {
  public:
    using ProgressFn = std::function<void(long long total, long long read)>;
    Transfer(const Request& request, ProgressFn progress);

    Outcome Run();

  private:
    struct ListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    using ListPtr = std::unique_ptr<curl_slist, ListFree>;

    ListPtr Configure(CURL* easy);
    bool Deliver(const char* data, size_t length);
    static size_t Write(char* data, size_t size, size_t count, void* user);
    static int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);

    const Request& r_;
    const bool toFile_;
    ProgressFn progress_;
    CURL* easy_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    TargetFile file_;
    long long bytes_ = 0;
    curl_off_t reported_ = -1;
    std::string refusal_;
};

}  // namespace fetch
