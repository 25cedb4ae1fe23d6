/*
 * Finds the name under which a DVD channel's navigator can read a disc. chooseDvdFolder walks the
 * candidate names in order and returns the first one the test accepts. By default that test is
 * navigatorTakes, which checks the file system and, for anything not a folder, the disc's title
 * table.
 */
#include "graph/dvd_folder.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <glib.h>

#include "frame/gst_ptr.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {

std::vector<std::string> dvdFolderAttempts(const std::string& path) {
    // For "/media/disc" the tries are "/media/disc", "/media/discVIDEO_TS" and
    // "/media/disc/VIDEO_TS"; the direct append only helps a path that already ends in a slash.
    return {path, path + "VIDEO_TS", path + "/VIDEO_TS"};
}

bool navigatorTakes(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        GCharPtr ifo(g_build_filename(path.c_str(), "VIDEO_TS.IFO", nullptr));
        return g_file_test(ifo.get(), G_FILE_TEST_IS_REGULAR);
    }
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        return false;
    }
    // libdvdread opens any file as an image: its title table tells a disc.
    dvd_reader_t* reader = DVDOpen(path.c_str());
    if (!reader) {
        return false;
    }
    // Title set 0 is the disc's main table, and a file without one is no disc.
    ifo_handle_t* titles = ifoOpen(reader, 0);
    const bool disc = titles != nullptr;
    if (titles) {
        ifoClose(titles);
    }
    DVDClose(reader);
    return disc;
}

std::optional<std::string> chooseDvdFolder(const std::string& path,
                                           const std::function<bool(const std::string&)>& takes) {
    for (const std::string& attempt : dvdFolderAttempts(path)) {
        if (takes(attempt)) {
            GST_INFO("DVD at %s", attempt.c_str());
            return attempt;
        }
    }
    GST_INFO("no DVD at %s", path.c_str());
    return std::nullopt;
}

}  // namespace nerla
