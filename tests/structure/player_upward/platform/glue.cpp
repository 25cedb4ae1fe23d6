// Desktop glue that wrongly drives the engine itself.
#include "session/core.h"

void playFromTheBus(NerlaHandle channel) {
    Nerla_ChannelPlay(channel);
}
