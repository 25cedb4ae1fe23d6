// Reads the cues of a subtitle file: any text format GStreamer's subparse
// knows (SubRip, MicroDVD, SubViewer, WebVTT, SAMI, MPL2 ...), and the
// dialogue of ASS/SSA scripts as plain text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tirrow/cue_list.h"

namespace tirrow {

// The file's cues, or nullopt when it cannot be read or holds none.
std::optional<std::vector<Cue>> readCueFile(const std::string& path);

}  // namespace tirrow
