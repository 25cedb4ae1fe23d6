/*
 * Maps an existing POSIX shared memory object. A scoped Descriptor closes the file descriptor on
 * every return, while the mapping stays until the view is destroyed.
 */
#include "frame/shared_memory_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nerla {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<SharedMemoryView> SharedMemoryView::open(const std::string& name, size_t bytes) {
    if (bytes == 0 || name.empty()) {
        return nullptr;
    }
    // There is no O_CREAT, so only an existing object opens and the mode 0 has no effect.
    const Descriptor object(shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
    if (object.fd() < 0) {
        return nullptr;
    }
    struct stat status {};
    // For example, an object of 4096 bytes asked for 8192 gives null rather than a mapping that
    // would fault past 4096.
    if (fstat(object.fd(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<uint64_t>(status.st_size) < bytes) {
        return nullptr;
    }
    // MAP_SHARED makes writes visible to every other process that maps the object.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, object.fd(), 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    // The mapping outlives the descriptor.
    return std::unique_ptr<SharedMemoryView>(
        new SharedMemoryView(static_cast<uint8_t*>(mapped), bytes));
}

SharedMemoryView::~SharedMemoryView() {
    munmap(data_, size_);
}

}  // namespace nerla
