// The playlist without a display: its files, the list and moving through it
// (the core, the after-playback actions), "Add Folder", and the window.
#include <unistd.h>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QuietViews.h"
#include "forms/Form8.h"
#include "session/DroppedFiles.h"
#include "session/MediaFolder.h"
#include "session/OpenFlags.h"
#include "session/PlayerCore.h"
#include "session/Playlist.h"
#include "session/PlaylistFile.h"
#include "session/PowerControl.h"

using namespace corvane;

namespace {

// A file that cannot be opened reads as an empty array, so here "missing" and "empty" look the
// same and a comparison fails instead of crashing.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE in a void helper return only from the helper. The failure is recorded, but
// the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A name the folder can hold but whose save file's temporary name is too
// long: every replacement of it fails, even for the superuser.
QString unreplaceable(const QTemporaryDir& dir) {
    // Tests that use this name check first that writeBytes can create the file, and only then rely
    // on later replacements of it failing.
    return dir.filePath(QString(250, QLatin1Char('p')));
}

// Counts ClosePlayer calls instead of closing anything, so a test can see that the player was
// asked to close.
struct ClosingView : QuietTransportView {
    void ClosePlayer() override { ++closed; }
    int closed = 0;
};

// The end of a medium as the cycle reads it, on channel `channel`.
TChannelReading endOf(NerlaHandle channel) {
    TChannelReading reading;
    reading.channel = channel;
    reading.hasVideo = true;
    reading.state = NERLA_STATE_PLAYING;
    // A position equal to the length, while still playing, is the end reading.
    reading.position = 100;
    reading.length = 100;
    return reading;
}

// Every entry gets type 0, for tests where the type plays no part.
QList<PlaylistEntry> named(std::initializer_list<const char*> names) {
    QList<PlaylistEntry> entries;
    for (const char* name : names) {
        entries.append({QString::fromUtf8(name), 0});
    }
    return entries;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class PlaylistTest : public QObject {
    Q_OBJECT
  private slots:
    void writesExactlyTheseLines();
    void everyPathRoundTrips_data();
    void everyPathRoundTrips();
    void readsByKeyInOnePass();
    void hostileFiles();
    void loadingWritesBackNormalised();
    void refusedWriteBackKeepsTheLoad();
    void keptPlaylistSurvivesAFailedWrite();
    void saveNameGetsSplOnlyWhenMissing_data();
    void saveNameGetsSplOnlyWhenMissing();
    void hundredThousandEntries();

    void searchAndRemove();
    void moveKeepsThePlayingEntry();
    void untypedEntryAsksOnce();
    void stepAtEnd_data();
    void stepAtEnd();
    void coreMovesThroughTheList();

    void mediaFileNames_data();
    void mediaFileNames();
    void folderDepthFirstWithoutDotFoldersOrLoops();

    void windowPlaysAndSearches();
    void windowDropsAndRemoves();
    void windowDrawsThePlayingEntryRed();
    void windowAddsAFolder();
    void windowCommandsThroughTheirDialogs();
};

// Checks the exact bytes written: a [Default] section, then Files= with the count, then a FileN
// and TypeN pair for each entry in order. Lines end in CR LF and the file ends with a blank line.
// An empty returned string means success.
void PlaylistTest::writesExactlyTheseLines() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.spl"));
    QCOMPARE(writePlaylistFile(path, {{QStringLiteral("D:/Films/a.mkv"), 1},
                                      {QStringLiteral("D:/Films/b.avi"), -1}}),
             QString());
    QCOMPARE(bytesOf(path), QByteArray("[Default]\r\nFiles=2\r\nFile0=D:/Films/a.mkv\r\nType0=1\r\n"
                                       "File1=D:/Films/b.avi\r\nType1=-1\r\n\r\n"));
    // Writing the same path again replaces the earlier contents instead of adding to them, and
    // even an empty list still writes the section header and Files=0.
    QCOMPARE(writePlaylistFile(path, {}), QString());
    QCOMPARE(bytesOf(path), QByteArray("[Default]\r\nFiles=0\r\n\r\n"));
}

// Each row holds a name that a careless key=value reader could change. Such a reader might trim
// spaces, tabs or quotes, split at '=', take '[' for a section, treat backslashes as escapes, or
// drop the empty name.
void PlaylistTest::everyPathRoundTrips_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces at both ends") << QStringLiteral("  /films/a b.mkv  ");
    QTest::newRow("enclosing double quotes") << QStringLiteral("\"/films/quoted.mkv\"");
    QTest::newRow("enclosing single quotes") << QStringLiteral("'/films/single.mkv'");
    QTest::newRow("UTF-8") << QStringLiteral("/filme/Überraschung/雪 ❄ ñ.mkv");
    QTest::newRow("equals and semicolon") << QStringLiteral(";a=b=c.avi");
    QTest::newRow("section-like") << QStringLiteral("[Other]");
    QTest::newRow("tab and backslash") << QStringLiteral("\tC:\\films\\x.avi\t");
    QTest::newRow("very long") << QStringLiteral("/") + QString(20000, QLatin1Char('x')) +
                                      QStringLiteral(".mkv");
    QTest::newRow("empty") << QString();
}

// The tricky name sits between two ordinary entries with different types. A name that spilled into
// other keys or shifted the numbering would also change its neighbours, and the comparison below
// would catch it.
void PlaylistTest::everyPathRoundTrips() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("round.pl3"));
    const QList<PlaylistEntry> entries{
        {QStringLiteral("/before.avi"), 2}, {name, 1}, {QStringLiteral("/after.avi"), -1}};
    QCOMPARE(writePlaylistFile(path, entries), QString());
    const PlaylistRead read = readPlaylist(path);
    QCOMPARE(read.error, QString());
    // Both paths and types must come back equal, so the name has to survive exactly, including its
    // outer spaces, quotes and tabs.
    QCOMPARE(read.entries, entries);
}

void PlaylistTest::readsByKeyInOnePass() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.pl3"));
    // Other sections ignored, keys in any case and order, LF or CR LF, the
    // first of a repeated key; a count of 3 with two entries gives a third
    // empty entry without a type.
    writeBytes(path,
               "[Other]\nFiles=9\nFile2=/other.avi\n[ default ]\r\n type1 = 2\r\n"
               "FILE1=/b.avi\nfiles=3\nfile0=/a.avi\nFile0=/second.avi\nType0=x\n");
    const PlaylistRead read = readPlaylist(path);
    QCOMPARE(read.error, QString());
    // Tracing the fixture: " type1 = 2" gives entry 1 type 2, despite the spaces around the key
    // and value. Type0=x is not a number, so it reads as -1, the same as a missing type. File0
    // keeps /a.avi because only the first repeated key counts.
    QCOMPARE(read.entries,
             (QList<PlaylistEntry>{
                 {QStringLiteral("/a.avi"), -1}, {QStringLiteral("/b.avi"), 2}, {QString(), -1}}));
}

void PlaylistTest::hostileFiles() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.pl3"));
    // The list starts with one kept entry, so each refused or empty load below can be seen to
    // leave the count unchanged.
    TPlaylist playlist;
    playlist.AppendFiles({QStringLiteral("/kept.avi")}, 0);

    // A count far beyond any list: refused as damaged, nothing appended.
    writeBytes(path, "[Default]\r\nFiles=2000000000\r\nFile0=/a.avi\r\n");
    QString error = playlist.Load(path);
    QVERIFY2(error.contains(QStringLiteral("damaged")), qPrintable(error));
    QCOMPARE(playlist.count(), 1);
    // A smaller but still oversized count is refused as well. The check after it shows that a
    // refused load does not rewrite the file.
    writeBytes(path, "[Default]\r\nFiles=1000001\r\n");
    QVERIFY(!playlist.Load(path).isEmpty());
    QCOMPARE(bytesOf(path), QByteArray("[Default]\r\nFiles=1000001\r\n"));  // left alone

    // Binary junk: no entries, no harm.
    QByteArray junk;
    // Because 7919 is odd, each run of 256 values of i hits every byte value once. The junk
    // therefore contains zero bytes and line breaks, and it is the same on every run.
    for (int i = 0; i < 4096; ++i) {
        junk.append(char((i * 7919) % 256));
    }
    writeBytes(path, junk);
    // Junk is not an error, only a file with nothing to read, so Load returns an empty string and
    // the count stays at one.
    QCOMPARE(playlist.Load(path), QString());
    QCOMPARE(playlist.count(), 1);

    // A name in another encoding: read, but the file is not rewritten with
    // replacement characters.
    const QByteArray latin1 = "[Default]\r\nFiles=1\r\nFile0=/caf\xe9.avi\r\n";
    writeBytes(path, latin1);
    QCOMPARE(playlist.Load(path), QString());
    // Loading appends, so the latin-1 entry joins the kept one, giving two.
    QCOMPARE(playlist.count(), 2);
    QCOMPARE(bytesOf(path), latin1);
    // Removes the appended entry so the count is back to one before the next checks.
    playlist.RemoveAt(1);

    // A missing file says so.
    QVERIFY(!playlist.Load(dir.filePath(QStringLiteral("missing.pl3"))).isEmpty());

    // A name with a line break could write keys of its own: refused when
    // added, the others kept, and never written.
    const QString evil = QStringLiteral("/x.avi\r\nFiles=0");
    // Append returns the names it refused. Here only the name with the line break is refused,
    // while /y.avi is added, giving two entries.
    QCOMPARE(playlist.Append({{QStringLiteral("/y.avi"), 0}, {evil, 0}}), QStringList{evil});
    QCOMPARE(playlist.count(), 2);
    // A bare LF is refused too, and AppendFiles likewise returns the refused name.
    QVERIFY(playlist.AppendFiles({QStringLiteral("/z\n.avi")}, 0).size() == 1);
    // Writing such a name directly also fails with an error, and the earlier file stays byte for
    // byte as it was.
    QVERIFY(!writePlaylistFile(path, {{evil, 0}}).isEmpty());
    QCOMPARE(bytesOf(path), latin1);
}

// The fixture has a comment line, lower-case keys, LF line ends and no Type1. A successful load
// rewrites it in the canonical form, where the missing type becomes -1.
void PlaylistTest::loadingWritesBackNormalised() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pl3"));
    writeBytes(path, "; note\n[default]\nfiles=2\nfile0=/a.avi\ntype0=1\nfile1=/b.avi\n");
    TPlaylist playlist;
    QCOMPARE(playlist.Load(path), QString());
    QCOMPARE(bytesOf(path), QByteArray("[Default]\r\nFiles=2\r\nFile0=/a.avi\r\nType0=1\r\n"
                                       "File1=/b.avi\r\nType1=-1\r\n\r\n"));
    // Opening it twice doubles the list.
    QCOMPARE(playlist.Load(path), QString());
    // itemsType lists each entry's type as a string in list order. The second load appended a copy
    // rather than replacing the list.
    QCOMPARE(playlist.itemsType(), (QStringList{"1", "-1", "1", "-1"}));
}

void PlaylistTest::refusedWriteBackKeepsTheLoad() {
    QTemporaryDir dir;
    const QString path = unreplaceable(dir);
    const QByteArray text = "[Default]\nFiles=1\nFile0=/a.avi\n";
    writeBytes(path, text);
    QVERIFY(!writePlaylistFile(path, {}).isEmpty());  // the fixture refuses writes
    TPlaylist playlist;
    // The load still succeeds and keeps its entry even though writing back fails. That failure is
    // not returned as a load error, and the file keeps its LF text.
    QCOMPARE(playlist.Load(path), QString());
    QCOMPARE(playlist.count(), 1);
    QCOMPARE(bytesOf(path), text);
}

void PlaylistTest::keptPlaylistSurvivesAFailedWrite() {
    QTemporaryDir dir;
    const QString path = unreplaceable(dir);
    const QByteArray old = "[Default]\r\nFiles=1\r\nFile0=/old.avi\r\nType0=0\r\n\r\n";
    writeBytes(path, old);
    TPlaylist playlist;
    playlist.AppendFiles({QStringLiteral("/new.avi")}, 1);
    // Keep with true writes the current list over the file. On failure it returns an error and
    // leaves the old contents whole, with no partial write.
    const QString error = playlist.Keep(path, true);
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("Cannot write the playlist")), qPrintable(error));
    QCOMPARE(bytesOf(path), old);

    // Written anew when kept, removed when not.
    const QString kept = dir.filePath(QStringLiteral("Playlist.pl3"));
    writeBytes(kept, old);
    // On a writable path the old single entry is replaced by the current list, which reads back
    // equal to entries().
    QCOMPARE(playlist.Keep(kept, true), QString());
    QCOMPARE(readPlaylist(kept).entries, playlist.entries());
    // Keep with false deletes the kept file, and calling it again with no file present still
    // succeeds.
    QCOMPARE(playlist.Keep(kept, false), QString());
    QVERIFY(!QFile::exists(kept));
    QCOMPARE(playlist.Keep(kept, false), QString());  // nothing to remove
}

// The rows check that ".spl" is recognised only as the final extension, in any case. Any other
// extension stays, with ".spl" added after it, and ".spl" in the middle of a name does not count.
void PlaylistTest::saveNameGetsSplOnlyWhenMissing_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "/p/list"
                                  << "/p/list.spl";
    QTest::newRow("already .spl") << "/p/a.spl"
                                  << "/p/a.spl";
    QTest::newRow("upper case") << "/p/a.SPL"
                                << "/p/a.SPL";
    QTest::newRow("other extension") << "/p/a.pl3"
                                     << "/p/a.pl3.spl";
    QTest::newRow("spl inside") << "/p/a.spl.txt"
                                << "/p/a.spl.txt.spl";
}

void PlaylistTest::saveNameGetsSplOnlyWhenMissing() {
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QCOMPARE(withPlaylistExtension(chosen), saved);
}

void PlaylistTest::hundredThousandEntries() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pl3"));
    QList<PlaylistEntry> entries;
    // i / 100 spreads the names over folders "season 0" to "season 999", and i % 4 - 1 cycles the
    // types through -1, 0, 1 and 2, so every type code is written and read back.
    for (int i = 0; i < 100000; ++i) {
        entries.append({QStringLiteral("/media/films/season %1/episode %2.mkv").arg(i / 100).arg(i),
                        i % 4 - 1});
    }
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(writePlaylistFile(path, entries), QString());
    // The times are only logged, never compared, so a slow machine cannot fail the test. Only the
    // round trip and the search result are checked.
    const qint64 written = timer.restart();
    TPlaylist playlist;
    QCOMPARE(playlist.Load(path), QString());
    const qint64 loaded = timer.restart();
    // Words match in any case and any order. "99999" occurs only in the last name, so the first
    // match is index 99999.
    const int match = playlist.Search(QStringLiteral("EPISODE 99999 season"));
    const qint64 searched = timer.elapsed();
    QCOMPARE(playlist.entries(), entries);
    QCOMPARE(match, 99999);
    qInfo("100000 entries: written in %lld ms, loaded in %lld ms, searched in %lld ms", written,
          loaded, searched);
}

void PlaylistTest::searchAndRemove() {
    TPlaylist playlist;
    playlist.Append(named({"/Films/Alpha one.mkv", "/films/beta TWO.avi", "/x/two/Beta.mp4"}));
    // Search matches every word, case-insensitively and in any order, against the whole path, and
    // returns the first matching row. Entry 0 lacks "two", so entry 1 is found.
    QCOMPARE(playlist.Search(QStringLiteral("two beta")), 1);
    // The empty word between the two spaces is ignored. Only entry 2 has an "x", its folder, and
    // "beta", so it is found even though entry 1 also has "beta".
    QCOMPARE(playlist.Search(QStringLiteral("BETA  x")), 2);  // a double space
    QCOMPARE(playlist.Search(QStringLiteral("gamma")), -1);
    QCOMPARE(playlist.Search(QString()), -1);
    // The display text is the 1-based row number followed by the file name without its folders.
    QCOMPARE(playlist.data(playlist.index(2), Qt::DisplayRole).toString(),
             QStringLiteral("3. Beta.mp4"));

    // Removing above the playing entry leaves the index where it was: the
    // highlight falls on the entry that moved there.
    playlist.SetPlayingIndex(1);
    playlist.RemoveAt(0);
    QCOMPARE(playlist.playingIndex(), 1);
    QVERIFY(playlist.data(playlist.index(1), TPlaylist::PlayingRole).toBool());
    // The numbering follows the row, so the same file now shows as "2." after the removal.
    QCOMPARE(playlist.data(playlist.index(1), Qt::DisplayRole).toString(),
             QStringLiteral("2. Beta.mp4"));
    // An index past the end is ignored without changing the list.
    playlist.RemoveAt(5);  // out of range
    QCOMPARE(playlist.count(), 2);
}

void PlaylistTest::moveKeepsThePlayingEntry() {
    TPlaylist playlist;
    playlist.Append(named({"/a", "/b", "/c", "/d"}));
    playlist.SetPlayingIndex(1);
    // The playing index follows the moved entry. Tracing [a,b,c,d] with b playing: moving 1 to 3
    // gives [a,c,d,b], so b is playing at 3.
    QVERIFY(playlist.Move(1, 3));
    QCOMPARE(playlist.playingIndex(), 3);
    // Moving a from 0 to 3 gives [c,d,b,a]. b shifts up to 2.
    QVERIFY(playlist.Move(0, 3));  // from above it
    QCOMPARE(playlist.playingIndex(), 2);
    // Moving a back to 0 gives [a,c,d,b]. b shifts down to 3, which the next line confirms.
    QVERIFY(playlist.Move(3, 0));  // to above it
    QCOMPARE(playlist.playingIndex(), 3);
    QCOMPARE(playlist.at(3).path, QStringLiteral("/b"));
    // An index past the end, or a move onto itself, returns false and changes nothing.
    QVERIFY(!playlist.Move(0, 4));
    QVERIFY(!playlist.Move(2, 2));
}

void PlaylistTest::untypedEntryAsksOnce() {
    TPlaylist playlist;
    playlist.Append(
        {{QStringLiteral("/a"), -1}, {QStringLiteral("/b"), 2}, {QStringLiteral("/c"), 9}});
    int asked = 0;
    std::optional<uint32_t> answer;
    const auto ask = [&] {
        ++asked;
        return answer;
    };
    // Type -1 means untyped, so the asker is called. Its empty answer gives no layout and leaves
    // the type unset.
    QCOMPARE(playlist.LayoutToPlay(0, ask), std::nullopt);  // cancelled: stays untyped
    QCOMPARE(playlist.at(0).type, -1);
    answer = kLayoutSideBySide;
    // The answer is stored as type 1, so the next call for this entry returns it without asking
    // again.
    QCOMPARE(playlist.LayoutToPlay(0, ask), std::optional<uint32_t>(kLayoutSideBySide));
    QCOMPARE(playlist.at(0).type, 1);
    QCOMPARE(playlist.LayoutToPlay(0, ask), std::optional<uint32_t>(kLayoutSideBySide));
    QCOMPARE(asked, 2);
    // A stored type maps straight to its layout without asking: 2 gives top-bottom. An unknown
    // code such as 9 gives layout 0, and an index past the end gives no layout. In neither case is
    // the asker called, so the count stays at two.
    QCOMPARE(playlist.LayoutToPlay(1, ask), std::optional<uint32_t>(kLayoutTopBottom));
    QCOMPARE(playlist.LayoutToPlay(2, ask), std::optional<uint32_t>(0u));  // unknown code
    QCOMPARE(playlist.LayoutToPlay(3, ask), std::nullopt);
    QCOMPARE(asked, 2);
}

void PlaylistTest::stepAtEnd_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    using K = TPlaylistStep::Kind;
    const auto row = [](const char* name, TAfterPlayback a, int playing, int count, K kind,
                        int index) {
        QTest::newRow(name) << int(a) << playing << count << int(kind) << index;
    };
    // For each action, the rows cover the middle of the list, the last entry, a playing index of
    // -1 or past the end, and an empty list.
    row("next: middle", TAfterPlayback::PlayNext, 0, 3, K::Play, 1);
    row("next: last closes the medium", TAfterPlayback::PlayNext, 2, 3, K::CloseMedia, -1);
    row("next: nothing played yet", TAfterPlayback::PlayNext, -1, 3, K::Play, 0);
    row("all and close: middle", TAfterPlayback::PlayAllAndClose, 1, 3, K::Play, 2);
    row("all and close: last", TAfterPlayback::PlayAllAndClose, 2, 3, K::ClosePlayer, -1);
    row("loop: middle", TAfterPlayback::LoopPlaylist, 1, 3, K::Play, 2);
    row("loop: last starts the first", TAfterPlayback::LoopPlaylist, 2, 3, K::Play, 0);
    row("loop: index past a shortened list", TAfterPlayback::LoopPlaylist, 5, 2, K::Play, 0);
    row("loop: empty list", TAfterPlayback::LoopPlaylist, 0, 0, K::CloseMedia, -1);
    row("not a list action", TAfterPlayback::DoNothing, 0, 3, K::None, -1);
    row("the caption", TAfterPlayback::PlaylistCaption, 0, 3, K::None, -1);
}

void PlaylistTest::stepAtEnd() {
    QFETCH(int, action);
    QFETCH(int, playing);
    QFETCH(int, count);
    QFETCH(int, kind);
    QFETCH(int, index);
    // playlistStepAtEnd depends only on the action, the playing index and the count, so each row
    // can be checked without a player.
    const TPlaylistStep step = playlistStepAtEnd(TAfterPlayback(action), playing, count);
    QCOMPARE(int(step.kind), kind);
    QCOMPARE(step.index, index);
}

void PlaylistTest::coreMovesThroughTheList() {
    QuietPlayerView playerView;
    ClosingView transportView;
    QuietPower power;
    TPlayerCore core(playerView, transportView, power);
    // An empty list gives no next entry, and Next fails without asking anything.
    QVERIFY(!core.CanGoNext());
    QVERIFY(!core.Next());
    TPlaylist& playlist = core.playlist();
    playlist.Append({{QStringLiteral("/no/a.avi"), 0},
                     {QStringLiteral("/no/b.avi"), -1},
                     {QStringLiteral("/no/c.avi"), 2}});
    int asked = 0;
    // The asker counts its calls and always cancels, so the core's reaction to a cancelled
    // question can be seen.
    core.SetLayoutAsker([&asked]() -> std::optional<uint32_t> {
        ++asked;
        return std::nullopt;  // cancelled
    });
    // Nothing open: play starts the first entry (the files do not exist,
    // so the player stays empty, but the list moves).
    core.PlayPause();
    QCOMPARE(playlist.playingIndex(), 0);
    QVERIFY(core.CanGoNext());
    QVERIFY(!core.CanGoPrevious());
    // Entry 1 is untyped, so Next asks for its layout. The cancelled question leaves the list on
    // entry 0 and Next returns false.
    QVERIFY(!core.Next());  // the untyped entry's question was cancelled
    QCOMPARE(asked, 1);
    QCOMPARE(playlist.playingIndex(), 0);
    // Giving entry 1 type 1 lets Next move on without a question.
    playlist.SetType(1, 1);
    core.Next();
    QCOMPARE(playlist.playingIndex(), 1);
    core.Previous();
    QCOMPARE(playlist.playingIndex(), 0);

    // The end of a medium: "Loop Playlist" at the last entry starts the
    // first, once per channel however often the cycle sees the end.
    TTransport& transport = core.transport();
    // The length is set to 100 before each tick so the reading's position of 100 counts as the
    // end.
    transport.SetLength(100);
    transport.SetAfterPlayback(TAfterPlayback::LoopPlaylist);
    playlist.SetPlayingIndex(2);
    transport.Tick(endOf(41));
    QCOMPARE(playlist.playingIndex(), 0);
    transport.SetLength(100);
    // The same channel reaching its end again does not step a second time.
    transport.Tick(endOf(41));
    QCOMPARE(playlist.playingIndex(), 0);
    transport.SetLength(100);
    // A new channel is a new medium, so its end steps once more, from 0 to 1.
    transport.Tick(endOf(42));
    QCOMPARE(playlist.playingIndex(), 1);

    transport.SetAfterPlayback(TAfterPlayback::PlayAllAndClose);
    playlist.SetPlayingIndex(2);
    transport.SetLength(100);
    // At the last entry, "Play All and Close" asks the view to close the player and leaves the
    // playing index at 2.
    transport.Tick(endOf(43));
    QCOMPARE(transportView.closed, 1);
    QCOMPARE(playlist.playingIndex(), 2);
}

void PlaylistTest::mediaFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    // The rows show a case-insensitive test on the extension after the last dot. The exception is
    // "m3u", which is accepted anywhere in the name, even with another extension after it.
    QTest::newRow("mkv") << "a.mkv" << true;
    QTest::newRow("upper case") << "A.MKV" << true;
    QTest::newRow("four letters") << "b.divx" << true;
    QTest::newRow("audio") << "c.flac" << true;
    QTest::newRow("midi") << "song.midi" << true;
    QTest::newRow("m3u anywhere") << "list.m3u8" << true;
    QTest::newRow("m3u inside") << "x.M3U.bak" << true;
    QTest::newRow("text") << "notes.txt" << false;
    QTest::newRow("no extension") << "mkv" << false;
    QTest::newRow("extension as suffix only") << "a.xmkv" << false;
    QTest::newRow("webm not listed") << "a.webm" << false;
}

void PlaylistTest::mediaFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QCOMPARE(isMediaFileName(name), taken);
}

void PlaylistTest::folderDepthFirstWithoutDotFoldersOrLoops() {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("sub/deeper"));
    QDir(root).mkpath(QStringLiteral("other"));
    // The tree holds media files at three depths, a text file, a dot file and a dot folder. Only
    // the last two kinds test the dot rules.
    QDir(root).mkpath(QStringLiteral(".hidden"));
    for (const char* name : {"top.avi", "notes.txt", ".dot.mkv", "sub/s.mp4", "sub/deeper/d.mp3",
                             "other/o.ogg", ".hidden/h.avi"}) {
        writeBytes(root + QLatin1Char('/') + QLatin1String(name), "x");
    }
    // A link back up the tree: followed, it would never end.
    QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));
    // Linking a file into "other" shows that a link to a file is taken while the link to a folder
    // is not followed.
    QVERIFY(QFile::link(root + QStringLiteral("/top.avi"), root + QStringLiteral("/other/l.avi")));

    const QStringList found = mediaFilesBelow(root);
    QStringList relative;
    for (const QString& path : found) {
        relative << QDir(root).relativeFilePath(path);
    }
    // The six found are top.avi, .dot.mkv, sub/s.mp4, sub/deeper/d.mp3, other/o.ogg and
    // other/l.avi. Dot files are kept, while notes.txt, everything under .hidden and the looping
    // link are left out.
    QCOMPARE(relative.size(), 6);
    // The folder's own files come before any sub-folder's, a sub-folder's
    // whole tree before the next sub-folder.
    QVERIFY(relative.indexOf("top.avi") < 2 && relative.indexOf(".dot.mkv") < 2);
    QVERIFY(relative.contains("other/l.avi"));  // a link to a file is a file
    const qsizetype sub = relative.indexOf("sub/s.mp4");
    const qsizetype deeper = relative.indexOf("sub/deeper/d.mp3");
    const qsizetype other = relative.indexOf("other/o.ogg");
    // sub's own file comes directly before its deeper folder's file.
    QVERIFY(sub >= 2 && deeper == sub + 1);
    // The order of sibling folders is not fixed, so "other" may come before or after sub's whole
    // tree.
    QVERIFY(other >= 2 && (other < sub || other > deeper));
    QVERIFY(mediaFilesBelow(dir.filePath(QStringLiteral("missing"))).isEmpty());
    std::atomic_bool stop{true};
    // With the flag already set, the walk returns only the top folder's two files.
    QCOMPARE(mediaFilesBelow(root, &stop).size(), 2);  // stopped after the top folder
}

void PlaylistTest::windowPlaysAndSearches() {
    TPlaylist playlist;
    playlist.Append(named({"/f/alpha.mkv", "/f/beta.avi", "/g/beta gamma.mp4"}));
    QList<int> played;
    TForm8 window(
        nullptr, playlist,
        [&](int index) {
            played << index;
            playlist.SetPlayingIndex(index);
            return true;
        },
        [] { return std::optional<uint32_t>(); }, [] { return -1; });
    window.show();
    QListView* list = window.ListBox1();
    // Enter with nothing selected plays nothing.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(played.isEmpty());
    // Typing in the search box makes the first matching row current, here row 2, "beta gamma".
    QTest::keyClicks(window.SearchBox(), QStringLiteral("GAMMA bet"));
    QCOMPARE(list->currentIndex().row(), 2);
    // Return in the search box plays the current row, and so does keypad Enter in the list.
    QTest::keyClick(window.SearchBox(), Qt::Key_Return);
    QCOMPARE(played, QList<int>{2});
    list->setCurrentIndex(playlist.index(1));
    QTest::keyClick(list, Qt::Key_Enter);
    QCOMPARE(played, (QList<int>{2, 1}));
    const QRect row0 = list->visualRect(playlist.index(0));
    // The single click first puts the focus on the list and clears the search text. The double
    // click then plays row 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row0.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row0.center());
    QCOMPARE(played.last(), 0);
    // A click on the list puts the placeholder back.
    QVERIFY(window.SearchBox()->text().isEmpty());
    QCOMPARE(window.SearchBox()->placeholderText(), QStringLiteral("Search for files..."));
    // Every command has its action, in the "File" menu and (most) as buttons.
    for (const char* caption : {"Add Files", "Add Folder", "Remove Item", "Remove All",
                                "New Playlist", "Open Playlist", "Save Playlist", "Close"}) {
        QVERIFY2(window.Command(QLatin1String(caption)), caption);
    }
    // Close hides the window rather than checking anything on the list.
    window.Command(QStringLiteral("Close"))->trigger();
    QVERIFY(!window.isVisible());
}

void PlaylistTest::windowDropsAndRemoves() {
    TPlaylist playlist;
    std::optional<uint32_t> answer;  // the dialog closed without its button
    int asked = 0;
    TForm8 window(
        nullptr, playlist, [](int) { return true; },
        [&] {
            ++asked;
            return answer;
        },
        [] { return -1; });
    const QStringList names{QStringLiteral("/d/a.avi"), QStringLiteral("/d/b.divx"),
                            QStringLiteral("/d/c.mp4")};
    // The empty answer means the layout question was closed, so AddWithLayout returns false and
    // nothing is added.
    QVERIFY(!window.AddWithLayout(corvane::droppedMediaNames(names)));
    QCOMPARE(playlist.count(), 0);  // cancelled adds nothing
    answer = kLayoutTopBottom;
    // Of the three dropped names only a.avi and c.mp4 reach the list, and both take type 2 from
    // the top-bottom answer.
    QVERIFY(window.AddWithLayout(corvane::droppedMediaNames(names)));
    QCOMPARE(asked, 2);  // one question per drop
    QCOMPARE(playlist.count(), 2);
    QCOMPARE(playlist.at(1).path, QStringLiteral("/d/c.mp4"));
    QCOMPARE(playlist.itemsType(), (QStringList{"2", "2"}));

    // "Remove Item" with nothing selected removes only a lone entry.
    window.Command(QStringLiteral("Remove Item"))->trigger();
    QCOMPARE(playlist.count(), 2);
    // With a current row, "Remove Item" removes that row.
    window.ListBox1()->setCurrentIndex(playlist.index(0));
    window.Command(QStringLiteral("Remove Item"))->trigger();
    QCOMPARE(playlist.count(), 1);
    window.ListBox1()->clearSelection();
    // With the selection cleared and one entry left, that lone entry is removed.
    window.Command(QStringLiteral("Remove Item"))->trigger();
    QCOMPARE(playlist.count(), 0);
    playlist.AppendFiles(names, 0);
    // "New Playlist" empties the list even when it has entries.
    window.Command(QStringLiteral("New Playlist"))->trigger();
    QCOMPARE(playlist.count(), 0);
}

void PlaylistTest::windowDrawsThePlayingEntryRed() {
    TPlaylist playlist;
    playlist.Append(named({"/f/a.mkv", "/f/b.avi", "/f/c.avi"}));
    TForm8 window(
        nullptr, playlist, [](int) { return true; }, [] { return std::optional<uint32_t>(); },
        [] { return -1; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Whether a row shows red text (its core pixels), and the selection fill.
    const auto row = [&](int index, bool& red, bool& selected) {
        // The viewport is grabbed again on each call, so each check sees the list as it is drawn
        // after the latest change.
        const QImage image = window.ListBox1()->viewport()->grab().toImage();
        const QRect rect = window.ListBox1()->visualRect(playlist.index(index));
        red = selected = false;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Red is matched loosely, with a high red channel and low green and blue, so text
                // smoothing does not hide it. The selection fill must match one exact colour.
                red = red || (c.red() > 200 && c.green() < 90 && c.blue() < 90);
                selected = selected || c == QColor(166, 210, 255);
            }
        }
    };
    bool red = false;
    bool selected = false;
    row(1, red, selected);
    QVERIFY(!red && !selected);
    // Marking a row as playing both draws it red and selects it, while the rows around it stay
    // plain.
    playlist.SetPlayingIndex(1);
    row(1, red, selected);
    QVERIFY(red);
    QVERIFY(selected);  // the playing entry is selected
    row(0, red, selected);
    QVERIFY(!red && !selected);
}

void PlaylistTest::windowAddsAFolder() {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    writeBytes(dir.filePath(QStringLiteral("a/one.mkv")), "x");
    writeBytes(dir.filePath(QStringLiteral("two.avi")), "x");
    TPlaylist playlist;
    playlist.AppendFiles({QStringLiteral("/before.avi")}, 0);
    TForm8 window(
        nullptr, playlist, [](int) { return true; }, [] { return std::optional<uint32_t>(); },
        [] { return 1; });
    QSignalSpy added(&window, &TForm8::folderAdded);
    // AddFolder returns at once, with addingFolder true until folderAdded reports how many files
    // were added. The spy waits up to 30 seconds for that signal.
    window.AddFolder(dir.path());
    QVERIFY(window.addingFolder());
    QVERIFY(added.wait(30000));
    QCOMPARE(added.first().first().toInt(), 2);
    QCOMPARE(playlist.count(), 3);
    // The top folder's file comes before the sub-folder's, after the entry already there. With the
    // last callback returning 1, both new entries take type 1.
    QCOMPARE(playlist.at(1).path, dir.filePath(QStringLiteral("two.avi")));
    QCOMPARE(playlist.at(2).path, dir.filePath(QStringLiteral("a/one.mkv")));
    QCOMPARE(playlist.itemsType(), (QStringList{"0", "1", "1"}));
    QVERIFY(!window.addingFolder());
}

void PlaylistTest::windowCommandsThroughTheirDialogs() {
    QTemporaryDir dir;
    TPlaylist playlist;
    QStringList asked;  // the dialogs, in the order they were shown
    QStringList errors;
    std::optional<uint32_t> layout;
    QStringList files{QStringLiteral("/f/a.mkv"), QStringLiteral("/f/b.avi")};
    QString saveAs;
    // Each dialog is replaced by a lambda that records its name in order, so the test controls
    // every answer without any window opening.
    TForm8::Dialogs dialogs;
    dialogs.openFiles = [&](QWidget*) {
        asked << QStringLiteral("files");
        return files;
    };
    dialogs.openFile = [&](QWidget*) {
        asked << QStringLiteral("open");
        return dir.filePath(QStringLiteral("saved.spl"));
    };
    dialogs.folder = [&](QWidget*) {
        asked << QStringLiteral("folder");
        return QString();  // cancelled
    };
    // The save dialog records its title and filter joined by '|', so the exact text the window
    // passes can be compared.
    dialogs.saveFile = [&](QWidget*, const QString& title, const QString& filter) {
        asked << title + QLatin1Char('|') + filter;
        return saveAs;
    };
    dialogs.showError = [&](QWidget*, const QString& text) { errors << text; };
    TForm8 window(
        nullptr, playlist, [](int) { return true; },
        [&] {
            asked << QStringLiteral("layout");
            return layout;
        },
        [] { return 0; }, dialogs);

    // "Add Files" asks the layout first; closed without its button, no files.
    window.Command(QStringLiteral("Add Files"))->trigger();
    QCOMPARE(asked, QStringList{"layout"});
    layout = kLayoutSideBySide;
    window.Command(QStringLiteral("Add Files"))->trigger();
    // The layout is asked before the file dialog, and both files take type 1 from the side-by-side
    // answer.
    QCOMPARE(asked, (QStringList{"layout", "layout", "files"}));
    QCOMPARE(playlist.itemsType(), (QStringList{"1", "1"}));

    // A cancelled folder picker adds nothing.
    window.Command(QStringLiteral("Add Folder"))->trigger();
    QVERIFY(!window.addingFolder());
    QCOMPARE(playlist.count(), 2);

    // "Save Playlist": ".spl" added when missing, then opened back (doubling).
    asked.clear();
    saveAs = dir.filePath(QStringLiteral("saved"));
    window.Command(QStringLiteral("Save Playlist"))->trigger();
    QCOMPARE(asked, QStringList{"Select the path to save the playlist...|Tavvo-Player Playlist "
                                "(*.spl)"});
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("saved.spl"))));
    // The open dialog returns the file just saved, and loading appends its two entries, so the
    // list has four.
    window.Command(QStringLiteral("Open Playlist"))->trigger();
    QCOMPARE(playlist.count(), 4);
    QVERIFY(errors.isEmpty());

    // A save the file system refuses is shown; the list stays as it was.
    saveAs = dir.filePath(QStringLiteral("saved.spl/inside"));
    window.Command(QStringLiteral("Save Playlist"))->trigger();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("inside.spl")), qPrintable(errors.first()));
    QCOMPARE(playlist.count(), 4);

    // Names with a line break are refused and said so.
    files = QStringList{QStringLiteral("/f/c.mkv"), QStringLiteral("/f/x\n.mkv")};
    window.Command(QStringLiteral("Add Files"))->trigger();
    // c.mkv is added, making five entries, while the name with the line break is refused and
    // reported as the second error.
    QCOMPARE(playlist.count(), 5);
    QCOMPARE(errors.size(), 2);
}

// QTEST_MAIN builds the application object that the widget tests need and runs every test slot.
// The moc output is included at the end because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PlaylistTest)
#include "playlist_test.moc"
