/*
 * Passes a menu command to the engine's DVD navigator; without a channel it answers 0 and the
 * engine is not called.
 */
#include "DvdMenu.h"

namespace corvane {

int DvdMenu(NerlaHandle channel, int command, int a, int b) {
    return channel != 0 ? Nerla_DVDChannelMenu(channel, command, a, b) : 0;
}

}  // namespace corvane
