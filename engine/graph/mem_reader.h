// CMemReader, "Nerla Memory Source": a random-access source element over a
// CAsyncStream, reached through a private URI ("nerlamem://<id>") so that the
// graph builder's source picks it like any other. A worker thread of its own
// serves the reads in order, so a host callback that blocks holds only that
// thread and the element can still be stopped.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <string>

#include "graph/async_stream.h"

namespace nerla {

// Caps that spare the typefinding for a known container type (1 WAVE,
// 2 MPEG-1 audio), or null.
GstCaps* capsOfContainer(int32_t container);

// Hands a stream to the element created for the returned URI; the stream
// stays with the offer until an element takes it.
class MemorySourceOffer {
  public:
    MemorySourceOffer(std::unique_ptr<CAsyncStream> stream, int32_t container);
    ~MemorySourceOffer();
    MemorySourceOffer(const MemorySourceOffer&) = delete;
    MemorySourceOffer& operator=(const MemorySourceOffer&) = delete;

    const std::string& uri() const { return uri_; }

  private:
    uint64_t id_;
    std::string uri_;
};

// Registers the element's factory in-process; false when it cannot.
bool registerMemReader();

}  // namespace nerla
