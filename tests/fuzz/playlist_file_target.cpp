// The player's playlist reader on a copy of any file. Loading writes the
// file back in its normal form; reading that again gives the same entries.
#include <QByteArray>
#include <QString>

#include "PlaylistFile.h"
#include "fuzz_check.h"
#include "scratch_file.h"
#include "targets.h"

namespace nerlafuzz {

int playlistFile(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = scratchFile(bytes, QStringLiteral("fuzz.spl"));
    const corvane::PlaylistRead first = corvane::loadPlaylistFile(path);
    FUZZ_CHECK(first.entries.size() <= corvane::kMaximumPlaylistEntries);
    if (!first.error.isEmpty()) {
        FUZZ_CHECK(first.entries.isEmpty());
        FUZZ_CHECK(nerlafuzz::fileBytes(path) == bytes);  // a damaged file is left alone
        return 0;
    }
    if (!first.exact) {
        FUZZ_CHECK(nerlafuzz::fileBytes(path) == bytes);  // not UTF-8: never written back
        return 0;
    }
    const corvane::PlaylistRead again = corvane::readPlaylist(path);
    FUZZ_CHECK(again.error.isEmpty());
    FUZZ_CHECK(again.entries == first.entries);
    return 0;
}

}  // namespace nerlafuzz
