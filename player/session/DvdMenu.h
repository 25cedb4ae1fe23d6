// DVD menu navigation from the keys and the mouse. The engine opens no DVD
// channels and exports no Nerla_DVDChannelMenu yet, so there is no menu to
// navigate; the call sites stay in place for when it does.
#pragma once

#include "nerla.h"

namespace corvane {

inline void DvdMenu(NerlaHandle, int, int, int) {}

}  // namespace corvane
