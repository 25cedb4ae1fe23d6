/*
 * Creates a named POSIX shared memory object of width x height x 4 bytes and maps it read-write
 * and shared. It hands the mapping to a PictureSection, which unmaps it and removes the name when
 * destroyed.
 */
#include "picture_section.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::unique_ptr<PictureSection> PictureSection::create(const std::string& name, int width,
                                                       int height, std::string& error) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Removing a leftover name first lets O_EXCL succeed; O_EXCL then fails if another process
    // makes the name in between.
    shm_unlink(name.c_str());
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make the shared memory " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    void* data = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    // errno is saved because close may overwrite it. The descriptor is not needed once the object
    // is mapped.
    const int saved = errno;
    close(fd);
    if (data == MAP_FAILED) {
        error = "cannot size or map the shared memory " + name + ": " + std::strerror(saved);
        shm_unlink(name.c_str());
        return nullptr;
    }
    return std::unique_ptr<PictureSection>(
        new PictureSection(name, static_cast<uint8_t*>(data), bytes, width, height));
}

PictureSection::~PictureSection() {
    munmap(data_, bytes_);
    shm_unlink(name_.c_str());
}
