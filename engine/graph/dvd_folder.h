// Which folder or device a DVD channel reads: the navigator takes a
// "VIDEO_TS" folder (or a device or disc image), tried as given, with
// "VIDEO_TS" appended directly, then with "/VIDEO_TS".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nerla {

// The drive a DVD channel without a path reads.
constexpr const char* kDefaultDvdDrive = "/dev/dvd";

// The names tried for `path`, in order.
std::vector<std::string> dvdFolderAttempts(const std::string& path);

// Whether the navigator takes `path`: a folder holding "VIDEO_TS.IFO", or
// anything not a folder whose title table libdvdread reads (a device, a
// disc image).
bool navigatorTakes(const std::string& path);

// The first attempt for `path` that `takes`; null when none does.
std::optional<std::string> chooseDvdFolder(
    const std::string& path, const std::function<bool(const std::string&)>& takes = navigatorTakes);

}  // namespace nerla
