// The player's time text: whole seconds as "%2.1d:%2.2d:%2.2d" of hours,
// minutes and seconds.
#pragma once

#include <QString>
#include <cstdint>

namespace corvane {

QString timeText(int64_t seconds);

}  // namespace corvane
