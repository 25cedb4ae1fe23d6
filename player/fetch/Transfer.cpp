/*
 * Runs one HTTP(S) transfer through libcurl's multi interface so the wait can also watch the stop
 * descriptor. Run sets up the handles and opens the target file. Configure applies the request's
 * options and registers the static Write and Progress callbacks with this object; those callbacks
 * deliver the body to the file or to standard output and report progress. Refusals from the
 * callbacks are kept in refusal_, and after the loop Run picks one error in a fixed order or
 * commits the file.
 */
#include "Transfer.h"

#include "StopSignal.h"

#include <unistd.h>
#include <cerrno>

namespace fetch {

namespace {

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using MultiPtr = std::unique_ptr<CURLM, MultiFree>;

}  // namespace

Transfer::Transfer(const Request& request, ProgressFn progress)
    : r_(request), toFile_(!request.file.empty()), progress_(std::move(progress)) {}

Outcome Transfer::Run() {
    Outcome outcome;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        outcome.error = "the HTTP library did not start";
        return outcome;
    }
    EasyPtr easy(curl_easy_init());
    MultiPtr multi(curl_multi_init());
    if (!easy || !multi) {
        outcome.error = "out of memory";
        return outcome;
    }
    if (toFile_ && !file_.Open(r_.file, outcome.error)) {
        return outcome;
    }
    // The header list is held until Run returns because libcurl reads it during the transfer.
    ListPtr headers = Configure(easy.get());
    curl_multi_add_handle(multi.get(), easy.get());
    int running = 1;
    while (running > 0 && !StopSignal::Raised()) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            break;
        }
        if (running > 0) {
            curl_waitfd stop{StopSignal::Fd(), CURL_WAIT_POLLIN, 0};
            // Waits up to one second for socket activity or a byte on the stop pipe.
            curl_multi_poll(multi.get(), &stop, 1, 1000, nullptr);
        }
    }
    // Stays at the aborted code when no done message arrives, as when the loop ended on a stop
    // signal or a failed perform.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) {
            code = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), easy.get());

    outcome.bytes = bytes_;
    // Errors are chosen in this order: the stop signal, a callback's refusal, libcurl's error
    // text, then a length mismatch for files or an empty answer for standard output.
    if (StopSignal::Raised()) {
        outcome.error = "aborted";
    } else if (!refusal_.empty()) {
        outcome.error = refusal_;
    } else if (code != CURLE_OK) {
        outcome.error = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
    } else if (toFile_) {
        curl_off_t length = -1;
        curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // For a file, a declared length must match what arrived: 1000 of 2000 bytes is an error
        // and the file is not committed; an unknown length skips the check.
        if (length >= 0 && length != bytes_) {
            outcome.error =
                std::to_string(bytes_) + " of " + std::to_string(length) + " bytes arrived";
        } else {
            outcome.ok = file_.Commit(outcome.error);
        }
    } else if (bytes_ == 0) {
        outcome.error = "the answer is empty";
    } else {
        outcome.ok = true;
    }
    return outcome;
}

Transfer::ListPtr Transfer::Configure(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_URL, r_.url.c_str());
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    // Only HTTP and HTTPS are allowed, on redirects too; an address without a scheme is taken as
    // HTTP.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, r_.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r_.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r_.totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // With this set, an HTTP status of 400 or more ends the transfer as an error.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // An empty string asks for every content encoding libcurl supports, and libcurl decodes the
    // body.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, r_.agent.c_str());
    if (!r_.user.empty() || !r_.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, r_.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, r_.password.c_str());
    }
    if (!r_.referer.empty()) {
        curl_easy_setopt(easy, CURLOPT_REFERER, r_.referer.c_str());
    }
    if (!r_.post.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r_.post.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(r_.post.size()));
    }
    curl_slist* list = nullptr;
    list = curl_slist_append(list, ("Accept: " + r_.accept).c_str());
    if (!r_.post.empty()) {
        list = curl_slist_append(list, "Content-Type: application/x-www-form-urlencoded");
    }
    if (!r_.useCache) {
        list = curl_slist_append(list, "Cache-Control: no-cache");
        list = curl_slist_append(list, "Pragma: no-cache");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Kept for Write, which asks the handle for the content length.
    easy_ = easy;
    return ListPtr(list);
}

// The body to its place; false (with the reason kept) ends the transfer.
bool Transfer::Deliver(const char* data, size_t length) {
    if (toFile_) {
        return file_.Write(data, length, refusal_);
    }
    // With the default limit of 262144 bytes, 200000 bytes already sent plus a 70000-byte chunk is
    // refused as longer than 256 KiB.
    if (bytes_ + static_cast<long long>(length) > r_.maxStringBytes) {
        refusal_ = "the answer is longer than " + std::to_string(r_.maxStringBytes / 1024) + " KiB";
        return false;
    }
    while (length > 0) {
        const ssize_t done = write(STDOUT_FILENO, data, length);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            refusal_ = "the player stopped reading";
            return false;
        }
        data += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

size_t Transfer::Write(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (StopSignal::Raised()) {
        return 0;
    }
    // For binary data, the first chunk checks that the answer declares its length; without one,
    // the transfer is refused.
    if (self->bytes_ == 0 && self->r_.binaryData) {
        curl_off_t total = -1;
        curl_easy_getinfo(self->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        if (total < 0) {
            self->refusal_ = "the answer does not give its length";
            return 0;  // ends the transfer
        }
    }
    // Returning anything but length makes libcurl end the transfer with a write error.
    if (!self->Deliver(data, length)) {
        return 0;  // ends the transfer
    }
    self->bytes_ += static_cast<long long>(length);
    return length;
}

int Transfer::Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* self = static_cast<Transfer*>(user);
    if (StopSignal::Raised()) {
        return 1;
    }
    // Reports only when the received count changes; a total of 0 is passed on as -1, the unknown
    // length.
    if (self->progress_ && now != self->reported_) {
        self->reported_ = now;
        self->progress_(total > 0 ? total : -1, now);
    }
    return 0;
}

}  // namespace fetch
