// A graph header; including the frame from here is the right direction.
#pragma once

#include "frame/low.h"
