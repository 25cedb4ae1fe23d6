// For the start-up benchmark: with CORVANE_REPORT_FIRST_FRAME set, each
// start-up step prints "corvane: step NAME" with the wall-clock time in
// nanoseconds as it ends, so the time to the first frame can be broken down.
#pragma once

namespace corvane {

// Prints the step's line when the report is wanted; nothing otherwise.
void markStartupStep(const char* name);

}  // namespace corvane
