/*
 * Wraps one libdvdnav handle to answer questions about the disc's title table. open hands back a
 * DvdDisc that owns the handle, and each public query takes the mutex so that calls from several
 * threads never use the handle at once. Unknown titles and library failures come back as an empty
 * optional rather than a number.
 */
#include "graph/dvd_disc.h"

#include <dvdnav/dvdnav.h>

#include <cstdlib>

namespace nerla {

std::unique_ptr<DvdDisc> DvdDisc::open(const std::string& device) {
    dvdnav_t* nav = nullptr;
    if (dvdnav_open(&nav, device.c_str()) != DVDNAV_STATUS_OK) {
        // A failed open may still have allocated the handle, so it is closed before giving up.
        if (nav) {
            dvdnav_close(nav);
        }
        return nullptr;
    }
    return std::unique_ptr<DvdDisc>(new DvdDisc(nav));
}

DvdDisc::~DvdDisc() {
    dvdnav_close(nav_);
}

std::optional<int32_t> DvdDisc::titleCount() {
    std::lock_guard guard(lock_);
    int32_t titles = 0;
    if (dvdnav_get_number_of_titles(nav_, &titles) != DVDNAV_STATUS_OK) {
        return std::nullopt;
    }
    return titles;
}

// Titles count from 1, and a failure to read the count rejects every title.
bool DvdDisc::hasTitle(int32_t title) {
    int32_t titles = 0;
    return dvdnav_get_number_of_titles(nav_, &titles) == DVDNAV_STATUS_OK && title >= 1 &&
           title <= titles;
}

std::optional<int32_t> DvdDisc::chapterCount(int32_t title) {
    std::lock_guard guard(lock_);
    if (!hasTitle(title)) {
        return std::nullopt;
    }
    int32_t chapters = 0;
    if (dvdnav_get_number_of_parts(nav_, title, &chapters) != DVDNAV_STATUS_OK) {
        return std::nullopt;
    }
    return chapters;
}

std::optional<int32_t> DvdDisc::titleSeconds(int32_t title) {
    std::lock_guard guard(lock_);
    if (!hasTitle(title)) {
        return std::nullopt;
    }
    uint64_t* chapterTimes = nullptr;
    uint64_t duration = 0;  // 90 kHz ticks
    const uint32_t chapters = dvdnav_describe_title_chapters(nav_, title, &chapterTimes, &duration);
    // Only the total duration is used, so the library's per-chapter array is freed at once.
    std::free(chapterTimes);
    if (chapters == 0) {
        return std::nullopt;
    }
    // The ticks divided by 90000 give whole seconds, truncated: 540090000 ticks give 6001.
    return static_cast<int32_t>(duration / 90000);
}

}  // namespace nerla
