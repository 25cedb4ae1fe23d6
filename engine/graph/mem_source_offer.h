// Streams waiting for the memory source that will read them: each offer has
// a private URI ("nerlamem://<id>") by which the graph builder's source makes
// and names that element; the element takes the stream when it gets the URI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graph/async_stream.h"

namespace nerla {

inline constexpr const char* kMemoryScheme = "nerlamem";

struct OfferedStream {
    std::unique_ptr<CAsyncStream> stream;
    int32_t container = 0;
};

class MemorySourceOffer {
  public:
    MemorySourceOffer(std::unique_ptr<CAsyncStream> stream, int32_t container);
    // A stream no element took is destroyed here.
    ~MemorySourceOffer();
    MemorySourceOffer(const MemorySourceOffer&) = delete;
    MemorySourceOffer& operator=(const MemorySourceOffer&) = delete;

    const std::string& uri() const { return uri_; }

    // The stream offered under `uri`, once; an empty record otherwise.
    static OfferedStream take(const std::string& uri);

  private:
    uint64_t id_;
    std::string uri_;
};

}  // namespace nerla
