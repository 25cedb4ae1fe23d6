#include "frame/file_kind.h"

#include <sys/stat.h>

namespace nerla {

bool opensOnlyWithAWriter(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return false;  // missing: the open says so
    }
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

}  // namespace nerla
