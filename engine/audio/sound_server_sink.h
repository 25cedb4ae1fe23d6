// The desktop sound server's own sink (PulseAudio, or PipeWire through its
// PulseAudio service), asked for by name: probing ALSA or OpenAL devices
// behind the server's back would only print their libraries' errors.
#pragma once

#include <gst/gst.h>

namespace nerla {

// A pulsesink named `name` that reached the server (floating reference), or
// null when no server answers; the first miss after an answer (or at start)
// is logged once.
GstElement* makeSoundServerSink(const char* name);

}  // namespace nerla
