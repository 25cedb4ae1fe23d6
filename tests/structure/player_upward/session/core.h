// Logic that wrongly reaches up into a window.
#pragma once

#include "forms/window.h"
