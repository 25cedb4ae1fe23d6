// A DVD's title table read through libdvdnav: titles, chapters and lengths.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct dvdnav_s;

namespace nerla {

class DvdDisc {
  public:
    // Null when libdvdnav cannot open `device` (a folder, device or image).
    static std::unique_ptr<DvdDisc> open(const std::string& device);
    ~DvdDisc();
    DvdDisc(const DvdDisc&) = delete;
    DvdDisc& operator=(const DvdDisc&) = delete;

    std::optional<int32_t> titleCount();
    // Chapters of `title` (from 1).
    std::optional<int32_t> chapterCount(int32_t title);
    // The length of `title` in whole seconds.
    std::optional<int32_t> titleSeconds(int32_t title);

  private:
    bool hasTitle(int32_t title);  // under the lock
    explicit DvdDisc(dvdnav_s* nav) : nav_(nav) {}

    std::mutex lock_;
    dvdnav_s* nav_;
};

}  // namespace nerla
