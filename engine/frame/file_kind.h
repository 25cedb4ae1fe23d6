// What kind of file system object a path names, as far as opening it for
// reading is concerned.
#pragma once

#include <string>

namespace nerla {

// A FIFO or a socket: opening one for reading waits for a writer, for ever
// when none comes, so it is refused rather than read as a file.
bool opensOnlyWithAWriter(const std::string& path);

}  // namespace nerla
