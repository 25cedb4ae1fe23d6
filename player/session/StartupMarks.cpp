/*
 * Prints a timestamped line for a start-up step, but only when the environment variable is set.
 */
#include "StartupMarks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace corvane {

void markStartupStep(const char* name) {
    // The variable is read once, on the first call; later changes to it have no effect.
    static const bool wanted = std::getenv("CORVANE_REPORT_FIRST_FRAME") != nullptr;
    if (!wanted) {
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf(
        "corvane: step %s %lld\n", name,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    // The flush writes each line at once, even when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace corvane
