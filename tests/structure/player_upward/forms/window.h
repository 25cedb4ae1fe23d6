// A window; the session below it is the right direction.
#pragma once

#include "session/core.h"
