// A download's target written whole or not at all: the bytes go to a file
// without a name in the target's folder, which takes the target's name only
// on Commit. A file that is never committed (or a killed helper) leaves the
// old target as it was and nothing else behind.
#pragma once

#include <string>

namespace fetch {

class TargetFile {
  public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    bool Open(const std::string& path, std::string& error);
    bool Write(const char* data, size_t length, std::string& error);
    bool Commit(std::string& error);

  private:
    std::string Fail(const std::string& what, int code) const;

    std::string path_;   // the target (a symbolic link resolved)
    std::string named_;  // set while a temporary name exists
    int fd_ = -1;
    bool anonymous_ = false;  // O_TMPFILE: no name until Commit
};

}  // namespace fetch
