/*
 * Formats a number of seconds as hours, minutes and seconds.
 */
#include "TimeText.h"

#include <cstdio>

namespace corvane {

QString timeText(int64_t seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    char text[48];
    // 3725 gives " 1:02:05": the hours field is at least one digit padded to width 2 and never
    // wraps, so 360000 gives "100:00:00".
    std::snprintf(text, sizeof text, "%2.1lld:%2.2lld:%2.2lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return QString::fromLatin1(text);
}

}  // namespace corvane
