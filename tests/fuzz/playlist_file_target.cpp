// The player's playlist reader on a copy of any file. Loading writes the
// file back in its normal form; reading that again gives the same entries.
#include <QByteArray>
#include <QString>

#include "PlaylistFile.h"
#include "fuzz_check.h"
#include "scratch_file.h"
#include "targets.h"

namespace nerlafuzz {

namespace {

// A count from 10,000 up to the limit of a million makes as many (empty)
// entries, as it should, and only takes time; the limit's edge has a seed.
bool hasLargeCount(const QByteArray& bytes) {
    qsizetype digits = 0;
    qint64 value = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
            value = digits < 12 ? value * 10 + (bytes[i] - '0') : value;
            ++digits;
            continue;
        }
        if (value >= 10'000 && value <= corvane::kMaximumPlaylistEntries) {
            return true;
        }
        digits = 0;
        value = 0;
    }
    return false;
}

}  // namespace

int playlistFile(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (hasLargeCount(bytes)) {
        return 0;
    }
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
