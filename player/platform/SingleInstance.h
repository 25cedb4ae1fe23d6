// One player per session when "Allow multiple player instances" is off: a
// second start hands its medium to the running player over the session bus
// (org.corvane.Player on the MPRIS object) and ends.
#pragma once

#include "session/CommandLine.h"

namespace corvane {

// True when a running player took the command line (the caller ends).
bool HandOverToRunningPlayer(const CommandLine& line);

}  // namespace corvane
