// DVD menu navigation from the keys and the mouse: 21 highlights and 22
// presses the button under a point of the video window (its own pixels),
// 23 presses the highlighted button, 24 moves the highlight (a = 0 left,
// 1 right, 2 up, 3 down). Channels without a DVD menu ignore it.
#pragma once

#include "nerla.h"

namespace corvane {

// The engine's answer: 1 when the navigator took the command.
int DvdMenu(NerlaHandle channel, int command, int a, int b);

}  // namespace corvane
