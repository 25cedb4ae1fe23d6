// The dialogue lines of an ASS/SSA script as plain cues: times and text,
// with the override blocks ({...}) taken out and \N, \n as line breaks.
// The styles are not kept.
#pragma once

#include <string>
#include <vector>

#include "tirrow/cue_list.h"

namespace tirrow {

// The cues of the script's [Events] section; empty when it has none.
std::vector<Cue> assCues(const std::string& script);

}  // namespace tirrow
