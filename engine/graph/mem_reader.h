// CMemReader, "Nerla Memory Source": a random-access source element over an
// offered CAsyncStream, made from its private URI by the graph builder's
// source like any other. Its worker serves the reads in order, so a host
// callback that blocks holds only that thread and the element still stops.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace nerla {

// Caps that spare the typefinding for a known container type (1 WAVE,
// 2 MPEG-1 audio), or null.
GstCaps* capsOfContainer(int32_t container);

// Registers the element's factory in-process; false when it cannot.
bool registerMemReader();

// Ends the reads of every memory source in `bin` before it stops: a read
// still waiting on a host callback would keep the demuxer's task, and the
// locks its state change takes, from ever stopping.
void stopMemoryReads(GstBin* bin);

}  // namespace nerla
