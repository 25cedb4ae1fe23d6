// Opening a file or URL named by a host into a new registered channel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "graph/direct_show.h"
#include "nerla.h"

namespace nerla {

enum class OpenSource { File, Url };

// `path` in the flag word's text form; `make` builds the channel once the
// library is known to run. No window: the library's default one.
NerlaHandle openChannel(const void* path, NerlaWindow win, uint32_t flags, OpenSource source,
                        const std::function<std::unique_ptr<IDirectShow>()>& make);

}  // namespace nerla
