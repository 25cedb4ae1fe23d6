// A frame header that wrongly reaches up into the graph.
#pragma once

#include "graph/high.h"
