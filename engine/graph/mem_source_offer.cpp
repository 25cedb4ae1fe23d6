/*
 * Keeps offered streams in a process-wide map from id to stream and container code, guarded by one
 * mutex. Constructing an offer files the stream under a new id and URI. take() parses the URI back
 * to its id and removes the entry, so each stream goes to at most one reader. The destructor
 * removes whatever is left.
 */
#include "graph/mem_source_offer.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace nerla {
namespace {

std::mutex offersLock;

std::map<uint64_t, OfferedStream>& offers() {
    static std::map<uint64_t, OfferedStream> map;
    return map;
}

OfferedStream takeId(uint64_t id) {
    std::lock_guard guard(offersLock);
    auto found = offers().find(id);
    if (found == offers().end()) {
        return {};
    }
    OfferedStream offered = std::move(found->second);
    offers().erase(found);
    return offered;
}

}  // namespace

MemorySourceOffer::MemorySourceOffer(std::unique_ptr<CAsyncStream> stream, int32_t container) {
    // Ids start at 1 and stay unique across threads through the atomic counter.
    static std::atomic<uint64_t> serial{0};
    id_ = ++serial;
    uri_ = std::string(kMemoryScheme) + "://" + std::to_string(id_);
    std::lock_guard guard(offersLock);
    offers()[id_] = OfferedStream{std::move(stream), container};
}

MemorySourceOffer::~MemorySourceOffer() {
    // Destroyed outside the lock: a user stream calls the host's close.
    const OfferedStream left = takeId(id_);
}

OfferedStream MemorySourceOffer::take(const std::string& uri) {
    const std::string prefix = std::string(kMemoryScheme) + "://";
    if (uri.rfind(prefix, 0) != 0 || uri.size() == prefix.size()) {
        return {};
    }
    char* end = nullptr;
    const uint64_t id = std::strtoull(uri.c_str() + prefix.size(), &end, 10);
    if (!end || *end != '\0') {
        return {};
    }
    return takeId(id);
}

}  // namespace nerla
