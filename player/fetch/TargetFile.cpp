/*
 * Writes a download to an unnamed O_TMPFILE file in the target's folder, or to a hidden temporary
 * name where the file system lacks those. Commit syncs the file, gives it a temporary name if it
 * has none and renames it over the target. The destructor closes the descriptor and removes any
 * temporary name still set, so an uncommitted write leaves the old target untouched.
 */
#include "TargetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace fetch {

namespace {

// "dl/a.bin" gives "dl", "/a.bin" gives "/" and "a.bin" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions of a file replacing `path`: the old file's, or the usual
// ones under the process's umask.
mode_t modeFor(const std::string& path) {
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) {
        return old.st_mode & 07777;
    }
    // umask can only be read by setting it, so it is restored at once; with a mask of 022 the
    // result is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TargetFile::~TargetFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!named_.empty()) {
        unlink(named_.c_str());
    }
}

std::string TargetFile::Fail(const std::string& what, int code) const {
    return what + " " + path_ + ": " + std::strerror(code);
}

bool TargetFile::Open(const std::string& path, std::string& error) {
    path_ = path;
    struct stat link {};
    // A symbolic link is resolved so the rename replaces the file it points to, not the link
    // itself.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved)) {
            path_ = resolved;
        }
    }
    const mode_t mode = modeFor(path_);
    const std::string folder = folderOf(path_);
    fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        anonymous_ = true;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // A file system without unnamed files: a hidden name beside the target.
        std::string pattern = folder + "/." + baseOf(path_) + ".XXXXXX";
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            named_ = pattern;
        }
    }
    if (fd_ < 0) {
        error = Fail("cannot write", errno);
        return false;
    }
    // Both ways of creating the file start at 0600, so the mode chosen earlier is applied before
    // any data is written.
    if (fchmod(fd_, mode) != 0) {
        error = Fail("cannot write", errno);
        return false;
    }
    return true;
}

bool TargetFile::Write(const char* data, size_t length, std::string& error) {
    while (length > 0) {
        const ssize_t done = write(fd_, data, length);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write sets no errno, so it is reported as ENOSPC.
        if (done <= 0) {
            error = Fail("cannot write", done < 0 ? errno : ENOSPC);
            return false;
        }
        data += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

bool TargetFile::Commit(std::string& error) {
    // The data is synced before the file takes the target's name.
    if (fsync(fd_) != 0) {
        error = Fail("cannot write", errno);
        return false;
    }
    if (anonymous_) {
        // A name of its own first: a link cannot replace a file, a rename can.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        const std::string stem = folderOf(path_) + "/." + baseOf(path_) + ".";
        // Tries names like "dl/.a.bin.1234-0" with rising attempt numbers while they already
        // exist, giving up after attempt 100.
        for (int attempt = 0; named_.empty(); ++attempt) {
            const std::string name =
                stem + std::to_string(getpid()) + "-" + std::to_string(attempt);
            if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
            } else if (errno != EEXIST || attempt == 100) {
                error = Fail("cannot write", errno);
                return false;
            }
        }
    }
    if (rename(named_.c_str(), path_.c_str()) != 0) {
        error = Fail("cannot replace", errno);
        return false;
    }
    // Cleared so the destructor does not unlink the file that now holds the target's name.
    named_.clear();
    return true;
}

}  // namespace fetch
