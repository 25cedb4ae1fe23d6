// The player's logic without a display: the settings store, the command
// line, the view-mode menus, the open dialogs' results, dropped names.
#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <thread>

#include "forms/Form10.h"
#include "forms/Form4.h"
#include "forms/Form6.h"
#include "forms/Form7.h"
#include "nerla.h"
#include "session/CommandLine.h"
#include "session/DroppedFiles.h"
#include "session/EngineMessages.h"
#include "session/LayoutReport.h"
#include "session/OpenFlags.h"
#include "session/PlaylistFile.h"
#include "session/PluginPaths.h"
#include "session/TimeText.h"
#include "session/ViewControl.h"
#include "session/unitSettings.h"
#include "velmarc.h"
#include "widgets/ViewModeMenus.h"

using namespace corvane;

namespace {

QString readAll(const QString& path) {
    // A file that cannot be opened, such as a missing one, reads as an empty string.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeAll(const QString& path, const QString& text) {
    QFile file(path);
    // QVERIFY returns only from this helper, so a failed open is recorded while the calling test
    // keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// The settings' main target as the main window uses it: the volume level and
// the view-mode handler.
struct MainTarget : IMainSettingsTarget {
    // Holds a reference to the view control, so the control must outlive the target.
    explicit MainTarget(TViewControl& control) : view(control) {}
    void RestoreVolume(int level) override { volume = level; }
    // Restores the mode through SelectMode, so the menus' check marks and the viewValue signal
    // follow as they would for a click.
    void RestoreViewMode(int tag) override { view.SelectMode(tag); }
    void RestoreSubtitleDepth(int pixels) override { view.SetSubtitleDepth(pixels); }
    TViewControl& view;
    // Starts at 100; tests set another value first so they can tell whether RestoreVolume ran.
    int volume = 100;
};

// Records each handler call as text, so a test can compare both the values and their order.
struct RecordingHandlers : IPreferenceHandlers {
    void EnableMixingChange(bool on) override { calls << QStringLiteral("mixing %1").arg(on); }
    void AudioMatrixChange(int i) override { calls << QStringLiteral("matrix %1").arg(i); }
    void AudioLayoutChange(int i) override { calls << QStringLiteral("layout %1").arg(i); }
    void AudioRendererChange(int i) override { calls << QStringLiteral("renderer %1").arg(i); }
    void VideoDecoderChange(int i) override { calls << QStringLiteral("decoder %1").arg(i); }
    QStringList calls;
};

// The three menus as the main window builds them.
struct Menus {
    // Declared before viewModes, which is built from it, because members are initialised in
    // declaration order.
    TViewControl control;
    TViewModeMenus viewModes{control};
    QMenu main;
    QMenu context;
    QMenu button;
    // All three menus are filled from one TViewModeMenus over one control, so a change made in any
    // of them shows in all three.
    Menus() {
        viewModes.fillMainMenu(&main);
        viewModes.fillContextMenu(&context);
        viewModes.fillButtonMenu(&button);
    }
    // Tags whose item is checked, per menu (the first thirteen items).
    QList<QList<int>> checkedModes() const {
        // One list per menu, in the order main, context, button. A list holds each index below
        // kModes whose item is checked, and that index is the mode's tag.
        QList<QList<int>> all;
        for (const QMenu* menu : {&main, &context, &button}) {
            QList<int> checked;
            for (int i = 0; i < TViewModeMenus::kModes; ++i) {
                if (menu->actions().at(i)->isChecked()) {
                    checked << i;
                }
            }
            all << checked;
        }
        return all;
    }
    QAction* item(const QMenu& menu, const QString& text) const {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

}  // namespace

// Each slot builds its own temporary files, menus and controls. Only the last test changes engine
// configuration, and it puts the values back before it ends.
class PlayerLogicTest : public QObject {
    Q_OBJECT
  private slots:
    void firstStartRestoresNothingAndWritesEveryKey();
    void volumeAndDuboisSurviveARun();
    void notANumberReadsAsZero();
    void booleansAreNonZeroIntegers();
    void privateProfileMatching();
    void writesReplaceTheFileWhole();
    void refusedWriteNamesTheFileAndStops();
    void restoringRunsTheHandlersInOrder();
    void commandLine_data();
    void commandLine();
    void viewModeChecksInAllThreeMenus();
    void menusShowTheirOwnCaptions();
    void swapCheckedSendsSwapOn();
    void nvidiaChoiceAndItsFlag();
    void layoutFoundTexts();
    void eyeSeparationStaysInRange();
    void subtitleDepthItemsInAllThreeMenus();
    void subtitleDepthStepsAndFollowsTheSwap();
    void subtitleDepthSurvivesARun();
    void dialogsGiveResultsOnlyThroughOpen();
    void droppedNamesNeedAThreeLetterExtension();
    void timeText();
    void pluginFilesBesideTheProgram();
    void playlistFiles();
    void engineMessageFromAnotherThread();
    void preferenceHandlersReachEngineAndDecoder();
};

void PlayerLogicTest::firstStartRestoresNothingAndWritesEveryKey() {
    QTemporaryDir dir;
    // The "sub" folder does not exist yet, so the expected file contents below also show that
    // saving creates it.
    const QString path = dir.filePath(QStringLiteral("sub/zuvide.ini"));
    TSettings settings(path);
    QVERIFY(!settings.IsLoaded());
    Menus menus;
    MainTarget target(menus.control);
    // These values differ from what the file would hold, so any restore would show up in the
    // checks below.
    target.volume = 77;
    settings.LoadMainSettings(target);
    TPreferencesState prefs;
    prefs.Updates = false;
    RecordingHandlers handlers;
    settings.LoadSettings(prefs, &handlers);
    QCOMPARE(target.volume, 77);  // nothing restored
    QVERIFY(!prefs.Updates);
    QVERIFY(handlers.calls.isEmpty());
    QCOMPARE(menus.control.state().mode, 0);

    // A default-constructed state writes the first-start values, such as SavePlaylist=1 and
    // VideoDecoder=-1. SaveMainSettings then appends Volume, VideoModeOutput and SubtitleDepth in
    // its argument order.
    settings.SaveSettings(TPreferencesState{});
    settings.SaveMainSettings(100, 0, 0);
    QCOMPARE(readAll(path),
             QStringLiteral("[Settings]\nSavePlaylist=1\nLoadPlaylist=1\nPlaylistItems=0\n"
                            "MultiInstance=1\nUpdates=1\nFullScreenClose=0\nFullScreenMode=1\n"
                            "DisableAudioDec=0\nEnableMixing=0\nAudioMatrix=0\nAudioLayout=0\n"
                            "AudioRenderer=0\nVideoDecoder=-1\nDisableVideoDec=0\n"
                            "AC3Bitstream=0\nEAC3Bitstream=0\nTRUEHDBitstream=0\n"
                            "DTSBitstream=0\nDTSHDBitstream=0\nVolume=100\nVideoModeOutput=0\n"
                            "SubtitleDepth=0\n"));
    // The store is never reloaded: the file made during the run counts from
    // the next start on.
    QVERIFY(!settings.IsLoaded());
    // A new store reads the file that this run wrote.
    QVERIFY(TSettings(path).IsLoaded());
}

void PlayerLogicTest::volumeAndDuboisSurviveARun() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    {
        Menus menus;
        menus.control.SelectMode(11);
        TSettings settings(path);
        TPreferencesState prefs;
        prefs.SavePlaylist = false;
        prefs.AudioRenderer = 2;
        settings.SaveSettings(prefs);
        settings.SaveMainSettings(40, menus.control.state().mode, 0);
    }
    // The later outputs are saved and restored like the first thirteen.
    for (int tag : {11, 12, 13, 14, 15, 16}) {
        if (tag != 11) {
            // Only the main settings are rewritten, so the preferences saved above stay in the
            // file for every tag.
            TSettings(path).SaveMainSettings(40, tag, 0);
        }
        Menus menus;
        MainTarget target(menus.control);
        // The spy shows that the mode reached the control's signal and not only the menus.
        QSignalSpy sent(&menus.control, &TViewControl::viewValue);
        const TSettings settings(path);
        QVERIFY(settings.IsLoaded());
        settings.LoadMainSettings(target);
        QCOMPARE(target.volume, 40);
        QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{tag}, {tag}, {tag}}));
        // The handler ran: the mode went to the (absent) channel.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toFloat(), float(tag));
        TPreferencesState prefs;
        settings.LoadSettings(prefs, nullptr);
        QVERIFY(!prefs.SavePlaylist);
        // Never set in the first block, so it holds the default true that SaveSettings wrote.
        QVERIFY(prefs.LoadPlaylist);
        QCOMPARE(prefs.AudioRenderer, 2);
        QCOMPARE(prefs.VideoDecoder, -1);
    }
}

void PlayerLogicTest::notANumberReadsAsZero() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    writeAll(path, QStringLiteral("[Settings]\nVolume=abc\n"));
    Menus menus;
    // A mode other than 0 is selected first, so restoring the missing VideoModeOutput visibly
    // resets it.
    menus.control.SelectMode(5);
    MainTarget target(menus.control);
    const TSettings settings(path);
    settings.LoadMainSettings(target);
    // "abc" gives 0, not the default 100.
    QCOMPARE(target.volume, 0);
    QCOMPARE(menus.control.state().mode, 0);
    // Missing keys restore 0 and false, not the first-start values.
    TPreferencesState prefs;
    settings.LoadSettings(prefs, nullptr);
    QVERIFY(!prefs.FullScreenMode);
    QVERIFY(!prefs.SavePlaylist);
    QCOMPARE(prefs.VideoDecoder, 0);
    // Reading is strict: trailing text, an empty value, hexadecimal and a fraction all give 0.
    for (const char* text : {"12abc", "", "0x10", "1.5"}) {
        writeAll(path, QStringLiteral("[Settings]\nVolume=%1\n").arg(QLatin1String(text)));
        QCOMPARE(TSettings(path).ReadInteger(QStringLiteral("Volume")), 0);
    }
    // Spaces around the value are trimmed and a sign is accepted, so " -7 " reads as -7.
    writeAll(path, QStringLiteral("[Settings]\nVolume= -7 \n"));
    QCOMPARE(TSettings(path).ReadInteger(QStringLiteral("Volume")), -7);
}

void PlayerLogicTest::booleansAreNonZeroIntegers() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    // FullScreenMode=2 reads as true because any non-zero integer does. "yes" is not a number, so
    // it reads as 0 and gives false.
    writeAll(path, QStringLiteral("[Settings]\nFullScreenMode=2\nUpdates=0\nLoadPlaylist=yes\n"));
    TPreferencesState prefs;
    TSettings(path).LoadSettings(prefs, nullptr);
    QVERIFY(prefs.FullScreenMode);
    QVERIFY(!prefs.Updates);
    QVERIFY(!prefs.LoadPlaylist);
    TSettings settings(path);
    settings.WriteBoolean(QStringLiteral("FullScreenMode"), true);
    // True is written as 1, and the newlines on both sides show that it is a whole line.
    QVERIFY(readAll(path).contains(QStringLiteral("\nFullScreenMode=1\n")));
}

void PlayerLogicTest::privateProfileMatching() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    // The settings sit in "[settings]" in lower case, behind a comment and another section that
    // also holds Volume. Lines end in CRLF, the key and value are padded with spaces, and one
    // value is quoted.
    writeAll(path,
             QStringLiteral("; kept\r\n[Other]\r\nVolume=5\r\n[settings]\r\n  volume = 33 \r\n"
                            "Name=\"quoted text\"\r\n"));
    TSettings settings(path);
    // The section and key names match without regard to case, the padding is trimmed, and
    // [Other]'s Volume=5 is not used.
    QCOMPARE(settings.ReadInteger(QStringLiteral("Volume")), 33);
    QCOMPARE(settings.ReadString(QStringLiteral("NAME")), QStringLiteral("quoted text"));
    // A missing key gives a null string.
    QCOMPARE(settings.ReadString(QStringLiteral("Missing")), QString());
    // The existing line is replaced and takes the spelling used for the write, "VOLUME".
    settings.WriteInteger(QStringLiteral("VOLUME"), 40);
    settings.WriteInteger(QStringLiteral("VideoModeOutput"), 3);
    // The key keeps its line, the new one joins its section, the rest stays.
    QCOMPARE(readAll(path), QStringLiteral("; kept\n[Other]\nVolume=5\n[settings]\nVOLUME=40\n"
                                           "Name=\"quoted text\"\nVideoModeOutput=3\n"));
}

void PlayerLogicTest::writesReplaceTheFileWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    writeAll(path, QStringLiteral("[Settings]\nVolume=10\n"));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    TSettings settings(path);
    settings.WriteInteger(QStringLiteral("Volume"), 20);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // A new file took the old one's place (rename), nothing written in place,
    // and no temporary file stays behind.
    QVERIFY(before.st_ino != after.st_ino);
    // QDir::Hidden also lists dot-files, so a leftover temporary file with a leading dot would be
    // caught.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("zuvide.ini")});
    QCOMPARE(settings.ReadInteger(QStringLiteral("Volume")), 20);
}

void PlayerLogicTest::refusedWriteNamesTheFileAndStops() {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/zuvide.ini");
    writeAll(path, QStringLiteral("[Settings]\nSavePlaylist=0\n"));
    // Mode 0555 removes write permission from the folder, so a new file cannot be created in it.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    // For the superuser the folder stays writable, so the test switches to a path under /proc
    // where the file cannot be created either.
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
        // The superuser writes anywhere on disk; /proc refuses it too.
        path = QStringLiteral("/proc/corvane-settings/zuvide.ini");
    }
    TSettings settings(path);
    TPreferencesState prefs;
    prefs.SavePlaylist = true;
    try {
        settings.SaveSettings(prefs);
        QFAIL("the write was not refused");
    } catch (const ESettingsWriteError& error) {
        // The message names the exact path that was refused.
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + path);
    }
    // The main settings are refused the same way, with the same exception type.
    QVERIFY_THROWS_EXCEPTION(ESettingsWriteError, settings.SaveMainSettings(40, 2, 0));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The failed writes left the file's contents unchanged.
    QCOMPARE(readAll(folder + QStringLiteral("/zuvide.ini")),
             QStringLiteral("[Settings]\nSavePlaylist=0\n"));
}

void PlayerLogicTest::restoringRunsTheHandlersInOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    writeAll(path, QStringLiteral("[Settings]\nEnableMixing=1\nAudioMatrix=2\nAudioLayout=7\n"
                                  "AudioRenderer=3\nVideoDecoder=0\n"));
    TPreferencesState prefs;
    RecordingHandlers handlers;
    TSettings(path).LoadSettings(prefs, &handlers);
    // The handlers run in the order mixing, matrix, layout, renderer, decoder, each with the value
    // read from the file.
    QCOMPARE(handlers.calls, (QStringList{QStringLiteral("mixing 1"), QStringLiteral("matrix 2"),
                                          QStringLiteral("layout 7"), QStringLiteral("renderer 3"),
                                          QStringLiteral("decoder 0")}));
}

void PlayerLogicTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    // The action enum is stored and compared as an int.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<uint>("layout");
    const int none = int(CommandLine::Action::None);
    const int open = int(CommandLine::Action::Open);
    const int playlist = int(CommandLine::Action::Playlist);
    QTest::newRow("nothing") << QStringList{} << none << QString() << 0u;
    // A layout switch must be followed by a file. The path is taken as one argument, space
    // included, and the switch picks the layout.
    QTest::newRow("-sbs") << QStringList{"-sbs", "/m/a b.mkv"} << open << "/m/a b.mkv"
                          << uint(kLayoutSideBySide);
    QTest::newRow("-tb") << QStringList{"-tb", "x.mp4"} << open << "x.mp4"
                         << uint(kLayoutTopBottom);
    QTest::newRow("-2d") << QStringList{"-2d", "x.mp4"} << open << "x.mp4" << uint(kLayout2D);
    const int help = int(CommandLine::Action::Help);
    const int version = int(CommandLine::Action::Version);
    const int error = int(CommandLine::Action::Error);
    // "-SBS" is not a known switch, so the line is an error.
    QTest::newRow("switches are case-sensitive")
        << QStringList{"-SBS", "x.mp4"} << error << QString() << 0u;
    QTest::newRow("switch without a file") << QStringList{"-sbs"} << error << QString() << 0u;
    QTest::newRow("switch with an empty file")
        << QStringList{"-tb", ""} << error << QString() << 0u;
    QTest::newRow("unknown option")
        << QStringList{"--fullscreen", "x.mp4"} << error << QString() << 0u;
    // Help is chosen even when a file follows.
    QTest::newRow("--help") << QStringList{"--help", "x.mp4"} << help << QString() << 0u;
    QTest::newRow("-h") << QStringList{"-h"} << help << QString() << 0u;
    QTest::newRow("--version") << QStringList{"--version"} << version << QString() << 0u;
    // A lone "-" is taken as a file name, not as a switch.
    QTest::newRow("a file named -") << QStringList{"-"} << open << "-" << 0u;
    // Only a lower-case ".pl3" makes a playlist, and the arguments after it are ignored.
    // "list.PL3" is opened as an ordinary file.
    QTest::newRow("playlist") << QStringList{"list.pl3", "ignored"} << playlist << "list.pl3" << 0u;
    QTest::newRow("PL3 is no playlist") << QStringList{"list.PL3"} << open << "list.PL3" << 0u;
    QTest::newRow("a file alone") << QStringList{"/films/f.mkv"} << open << "/films/f.mkv" << 0u;
}

void PlayerLogicTest::commandLine() {
    QFETCH(QStringList, arguments);
    const CommandLine line = parseCommandLine(arguments);
    QTEST(int(line.action), "action");
    QTEST(line.path, "path");
    QTEST(uint(line.layout), "layout");
    // The error text is filled exactly when the action is Error.
    QCOMPARE(line.error.isEmpty(), line.action != CommandLine::Action::Error);
}

void PlayerLogicTest::viewModeChecksInAllThreeMenus() {
    Menus menus;
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{0}, {0}, {0}}));
    QSignalSpy sent(&menus.control, &TViewControl::viewValue);
    // Any of the 51 items: "Interlaced Mode" of the 3D button's menu, a later
    // output in each menu, then "Red/Cyan Glasses" of the context menu.
    menus.button.actions().at(12)->trigger();
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{12}, {12}, {12}}));
    menus.button.actions().at(14)->trigger();
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{14}, {14}, {14}}));
    menus.context.actions().at(16)->trigger();
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{16}, {16}, {16}}));
    menus.main.actions().at(13)->trigger();
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{13}, {13}, {13}}));
    menus.context.actions().at(2)->trigger();
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{2}, {2}, {2}}));
    // Clicking the checked item keeps it checked.
    menus.main.actions().at(2)->trigger();
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{2}, {2}, {2}}));
    // Six triggers give six signals, so clicking the item that is already checked sends its mode
    // again.
    QCOMPARE(sent.size(), 6);
    QCOMPARE(sent.at(0).at(0).toFloat(), 12.0f);
    QCOMPARE(sent.at(1).at(0).toFloat(), 14.0f);
    QCOMPARE(sent.at(2).at(0).toFloat(), 16.0f);
    QCOMPARE(sent.at(3).at(0).toFloat(), 13.0f);
    QCOMPARE(sent.at(4).at(0).toFloat(), 2.0f);
    // Tags past the last item change nothing.
    menus.control.SelectMode(TViewModeMenus::kModes);
    QCOMPARE(sent.size(), 6);
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{2}, {2}, {2}}));
}

void PlayerLogicTest::menusShowTheirOwnCaptions() {
    Menus menus;
    for (const QMenu* menu : {&menus.main, &menus.context, &menus.button}) {
        for (int tag = 1; tag < TViewModeMenus::kModes; ++tag) {
            // Tags 0 and 12 are left out of this loop because their captions differ from menu to
            // menu, as the checks after it show.
            if (tag != 12) {
                QCOMPARE(menu->actions().at(tag)->text(), TViewModeMenus::modeCaption(tag));
            }
        }
        // After the mode items each menu has fixed positions: a separator, the swap item, another
        // separator, then the choice item at 20.
        QVERIFY(menu->actions().at(17)->isSeparator());
        QCOMPARE(menu->actions().at(18)->text(), QStringLiteral("Swap Left<->Right"));
        QVERIFY(menu->actions().at(19)->isSeparator());
        QCOMPARE(menu->actions().at(20)->text(), QStringLiteral("NVidia 3D Vision"));
        QCOMPARE(menu->actions().at(13)->text(), QStringLiteral("Column Interleaved Mode"));
        QCOMPARE(menu->actions().at(14)->text(), QStringLiteral("Checkerboard Mode"));
        QCOMPARE(menu->actions().at(15)->text(), QStringLiteral("Amber/Blue Dubois Anaglyph"));
        QCOMPARE(menu->actions().at(16)->text(), QStringLiteral("Green/Magenta Dubois Anaglyph"));
    }
    QCOMPARE(menus.main.actions().at(0)->text(), QStringLiteral("Original"));
    QCOMPARE(menus.context.actions().at(0)->text(), QStringLiteral("Normal"));
    QCOMPARE(menus.button.actions().at(12)->text(), QStringLiteral("Interlaced Mode"));
    QCOMPARE(menus.main.actions().at(12)->text(), QStringLiteral("Interlaced Video Mode"));
    QCOMPARE(menus.main.actions().at(22)->text(), QStringLiteral("Increase Eye Separation"));
    QCOMPARE(menus.main.actions().at(23)->text(), QStringLiteral("Decrease Eye Separation"));
    // Only the main menu's items are checked for shortcuts here.
    QCOMPARE(menus.main.actions().at(4)->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QCOMPARE(menus.main.actions().at(18)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // Ctrl+D belongs to "Open 2D file...".
    QVERIFY(menus.main.actions().at(11)->shortcut().isEmpty());
}

void PlayerLogicTest::swapCheckedSendsSwapOn() {
    Menus menus;
    QSignalSpy sent(&menus.control, &TViewControl::viewValue);
    // A trigger in one menu checks the swap item in all three.
    menus.context.actions().at(18)->trigger();
    for (const QMenu* menu : {&menus.main, &menus.context, &menus.button}) {
        QVERIFY(menu->actions().at(18)->isChecked());
    }
    menus.main.actions().at(18)->trigger();
    QVERIFY(!menus.button.actions().at(18)->isChecked());
    // Checked means swapped: 666 is the engine's swap, 667 its normal order.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).at(0).toFloat(), 666.0f);
    QCOMPARE(sent.at(1).at(0).toFloat(), 667.0f);
    // The check mark follows the state whoever changes it (a key, D-Bus).
    menus.control.SetSwapped(true);
    for (const QMenu* menu : {&menus.main, &menus.context, &menus.button}) {
        QVERIFY(menu->actions().at(18)->isChecked());
    }
    QVERIFY(menus.control.state().swapped);
}

void PlayerLogicTest::nvidiaChoiceAndItsFlag() {
    Menus menus;
    QSignalSpy chosen(&menus.control, &TViewControl::nvidiaChosen);
    // The mode is set first, so the check below shows that the choice leaves the checked mode at
    // 6.
    menus.control.SelectMode(6);
    menus.button.actions().at(20)->trigger();
    QVERIFY(menus.control.state().nvidia);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(menus.checkedModes(), (QList<QList<int>>{{6}, {6}, {6}}));
    // With the choice set, the flags for a 2D open are the three values ORed together.
    QCOMPARE(openFlags(kLayout2D, menus.control.state().nvidia),
             0x876543u | 0x1600000u | 0x80000000u);
    // Already chosen: nothing happens.
    menus.main.actions().at(20)->trigger();
    QVERIFY(menus.control.state().nvidia);
    QCOMPARE(chosen.size(), 1);
    // A view mode clears the choice.
    menus.main.actions().at(3)->trigger();
    QVERIFY(!menus.control.state().nvidia);
    QCOMPARE(openFlags(kLayoutSideBySide, menus.control.state().nvidia), 0x80123456u);
}

void PlayerLogicTest::layoutFoundTexts() {
    // No layout chosen asks the engine for one; a chosen one is passed on.
    QCOMPARE(openFlags(kLayoutNone, false), 0x94000000u);
    QCOMPARE(openFlags(kLayoutTopBottom, false), 0x80432100u);
    // Each pair of layout and origin maps to a fixed text. An unknown origin such as 99 gives only
    // the layout's name, and "none" or an unknown layout such as 7 gives an empty text.
    const struct {
        int32_t layout, origin;
        const char* text;
    } cases[] = {
        {NERLA_LAYOUT_SIDE_BY_SIDE, NERLA_LAYOUT_FROM_FLAGS, "Side by side, as opened"},
        {NERLA_LAYOUT_TOP_BOTTOM, NERLA_LAYOUT_FROM_STREAM, "Top/bottom, signalled by the file"},
        {NERLA_LAYOUT_SIDE_BY_SIDE, NERLA_LAYOUT_FROM_NAME, "Side by side, from the file name"},
        {NERLA_LAYOUT_TOP_BOTTOM, NERLA_LAYOUT_FROM_PICTURE, "Top/bottom, found in the picture"},
        {NERLA_LAYOUT_SINGLE_VIEW, NERLA_LAYOUT_FROM_NOTHING, "2D, no 3D layout found"},
        {NERLA_LAYOUT_SINGLE_VIEW, NERLA_LAYOUT_FROM_LOOKING, "2D, still looking at the picture"},
        {NERLA_LAYOUT_SINGLE_VIEW, 99, "2D"},
        {NERLA_LAYOUT_NONE, NERLA_LAYOUT_FROM_NONE, ""},
        {7, NERLA_LAYOUT_FROM_FLAGS, ""},
    };
    for (const auto& c : cases) {
        QCOMPARE(layoutFoundText({c.layout, c.origin}), QString::fromUtf8(c.text));
    }
}

void PlayerLogicTest::eyeSeparationStaysInRange() {
    Menus menus;
    QSignalSpy sent(&menus.control, &TViewControl::viewValue);
    // The first increase sends 10050, so separation starts at 10000 and moves in steps of 50.
    menus.viewModes.increaseAction()->trigger();
    QCOMPARE(sent.last().at(0).toFloat(), 10050.0f);
    for (int i = 0; i < 10; ++i) {
        menus.viewModes.increaseAction()->trigger();
    }
    // Eleven increases would reach 10550, but the value stops at 10300.
    QCOMPARE(menus.control.state().eyeSeparation, 10300);
    QCOMPARE(sent.last().at(0).toFloat(), 10300.0f);
    for (int i = 0; i < 20; ++i) {
        menus.viewModes.decreaseAction()->trigger();
    }
    // Twenty decreases from 10300 would reach 9300, but the value stops at 9700, so separation
    // stays within 9700..10300.
    QCOMPARE(menus.control.state().eyeSeparation, 9700);
    QCOMPARE(sent.last().at(0).toFloat(), 9700.0f);
}

void PlayerLogicTest::subtitleDepthItemsInAllThreeMenus() {
    Menus menus;
    // The same two actions close every menu, after the eye separation.
    for (const QMenu* menu : {&menus.main, &menus.context, &menus.button}) {
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 27);
        QCOMPARE(items.at(23)->text(), QStringLiteral("Decrease Eye Separation"));
        QVERIFY(items.at(24)->isSeparator());
        // These are the same two action objects in every menu, not copies.
        QCOMPARE(items.at(25), menus.viewModes.subtitleNearerAction());
        QCOMPARE(items.at(26), menus.viewModes.subtitleFartherAction());
    }
    QCOMPARE(menus.viewModes.subtitleNearerAction()->text(), QStringLiteral("Subtitle Depth +"));
    QCOMPARE(menus.viewModes.subtitleFartherAction()->text(), QStringLiteral("Subtitle Depth -"));
    QCOMPARE(menus.viewModes.subtitleNearerAction()->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+Up")));
    QCOMPARE(menus.viewModes.subtitleFartherAction()->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+Down")));
    // Any menu's item moves the one setting.
    menus.context.actions().at(25)->trigger();
    menus.button.actions().at(25)->trigger();
    menus.main.actions().at(26)->trigger();
    // Two steps nearer and one farther, made from three different menus, leave one step on the
    // shared depth.
    QCOMPARE(menus.control.state().subtitleDepth, TViewState::kDepthStep);
}

void PlayerLogicTest::subtitleDepthStepsAndFollowsTheSwap() {
    Menus menus;
    QSignalSpy sent(&menus.control, &TViewControl::subtitleDisparity);
    QSignalSpy values(&menus.control, &TViewControl::viewValue);
    QCOMPARE(menus.control.state().subtitleDepth, 0);
    const int steps = TViewState::kDepthMax / TViewState::kDepthStep;
    // Three triggers more than it takes to reach the maximum.
    for (int i = 0; i < steps + 3; ++i) {
        menus.viewModes.subtitleNearerAction()->trigger();
    }
    QCOMPARE(menus.control.state().subtitleDepth, TViewState::kDepthMax);
    // Every trigger sends a disparity, including the three made at the limit where the depth no
    // longer changes.
    QCOMPARE(sent.size(), steps + 3);
    QCOMPARE(sent.at(0).at(0).toInt(), TViewState::kDepthStep);
    QCOMPARE(sent.last().at(0).toInt(), TViewState::kDepthMax);
    // The depth sends no view attribute.
    QCOMPARE(values.size(), 0);
    // Enough farther steps to go from the maximum past the minimum.
    for (int i = 0; i < 2 * steps + 3; ++i) {
        menus.viewModes.subtitleFartherAction()->trigger();
    }
    QCOMPARE(menus.control.state().subtitleDepth, TViewState::kDepthMin);

    // Swapped eyes put the left eye's view second: the text moves the other
    // way, so its depth stays.
    const struct {
        int depth;
        bool swapped;
        int disparity;
    } cases[] = {{6, false, 6}, {6, true, -6}, {-4, true, 4}, {0, true, 0}};
    for (const auto& c : cases) {
        menus.control.SetSwapped(false);
        menus.control.SetSubtitleDepth(c.depth);
        // The spy is cleared after SetSubtitleDepth, so it counts only what SetSwapped sends. That
        // is one signal even when the swap state stays false.
        sent.clear();
        menus.control.SetSwapped(c.swapped);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toInt(), c.disparity);
        QCOMPARE(menus.control.state().subtitleDisparity(), c.disparity);
    }
}

void PlayerLogicTest::subtitleDepthSurvivesARun() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    {
        Menus menus;
        menus.viewModes.subtitleNearerAction()->trigger();
        menus.viewModes.subtitleNearerAction()->trigger();
        menus.viewModes.subtitleNearerAction()->trigger();
        TSettings(path).SaveMainSettings(70, menus.control.state().mode,
                                         menus.control.state().subtitleDepth);
    }
    // Three nearer steps from 0 saved 6, so each step is 2.
    QVERIFY(readAll(path).contains(QStringLiteral("\nSubtitleDepth=6\n")));
    // Read back into a new run, and what a hand-edited file may hold.
    const struct {
        const char* stored;
        int restored;
    } cases[] = {{"6", 6},
                 {"-10", -10},
                 {"1000", TViewState::kDepthMax},
                 {"-1000", TViewState::kDepthMin},
                 {"deep", 0}};
    for (const auto& c : cases) {
        // Only the SubtitleDepth line is rewritten; the volume and mode saved above stay in the
        // file.
        TSettings(path).WriteString(QStringLiteral("SubtitleDepth"), QString::fromUtf8(c.stored));
        Menus menus;
        MainTarget target(menus.control);
        QSignalSpy sent(&menus.control, &TViewControl::subtitleDisparity);
        TSettings(path).LoadMainSettings(target);
        QCOMPARE(menus.control.state().subtitleDepth, c.restored);
        // Loading sends exactly one disparity, carrying the restored depth.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toInt(), c.restored);
    }
}

void PlayerLogicTest::dialogsGiveResultsOnlyThroughOpen() {
    // Finds a button by its caption, giving null when no button has that caption.
    auto openButton = [](QDialog& dialog, const QString& text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    {
        TForm10 dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavvo-Video Player : Open Blu-ray"));
        // The path field starts at the home folder.
        QCOMPARE(dialog.Edit1()->text(), QDir::homePath());
        dialog.Edit1()->setText(QStringLiteral("/media/disc/"));
        // Radio button 2 chooses top/bottom.
        dialog.radioGroup()->button(2)->setChecked(true);
        openButton(dialog, QStringLiteral("Open"))->click();
        // The name goes on unchanged, doubled separator and all.
        QCOMPARE(dialog.playlistFile(), QStringLiteral("/media/disc//BDMV/PLAYLIST/00000.mpls"));
        QCOMPARE(dialog.layout(), uint32_t(kLayoutTopBottom));
    }
    {
        TForm10 dialog;
        dialog.reject();
        // A rejected dialog leaves the playlist name empty.
        QCOMPARE(dialog.playlistFile(), QString());
    }
    {
        TForm4 dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavvo-Video Player : Open URL"));
        dialog.Edit1()->setText(QStringLiteral("http://example.invalid/f.mkv"));
        dialog.reject();
        // The URL typed before the dialog was rejected is not given out.
        QCOMPARE(dialog.url(), QString());
        TForm4 second;
        second.Edit1()->setText(QStringLiteral("http://example.invalid/f.mkv"));
        // Radio button 1 chooses side-by-side.
        second.radioGroup()->button(1)->setChecked(true);
        openButton(second, QStringLiteral("Open"))->click();
        QCOMPARE(second.url(), QStringLiteral("http://example.invalid/f.mkv"));
        QCOMPARE(second.layout(), uint32_t(kLayoutSideBySide));
    }
    {
        TForm7 dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavvo-Video Player : Open File"));
        QCOMPARE(dialog.radioGroup()->button(0)->text(), QStringLiteral("2D Movie File"));
        dialog.reject();
        // A rejected dialog reports layout 0.
        QCOMPARE(dialog.layout(), 0u);
        TForm7 second;
        openButton(second, QStringLiteral("Open File"))->click();
        // Opening without changing the radio buttons reports 2D.
        QCOMPARE(second.layout(), uint32_t(kLayout2D));
    }
    TForm6 dvd;
    QCOMPARE(dvd.windowTitle(), QStringLiteral("Tavvo-Video Player : Open DVD"));
}

void PlayerLogicTest::droppedNamesNeedAThreeLetterExtension() {
    // A name is kept only when exactly three characters follow its last dot. ".divx" has four,
    // "noext" has no dot and ".ts" has two, while ".avi" is kept although it is all extension.
    QCOMPARE(droppedMediaNames({"/a/film.mkv", "/a/film.divx", "/a/noext", "/a/x.ts", ".avi"}),
             (QStringList{"/a/film.mkv", ".avi"}));
}

void PlayerLogicTest::timeText() {
    // Hours are padded to two characters with a space, and minutes and seconds to two digits with
    // zeros.
    QCOMPARE(corvane::timeText(0), QStringLiteral(" 0:00:00"));
    // 3725 s is 1 h, 2 min and 5 s.
    QCOMPARE(corvane::timeText(3725), QStringLiteral(" 1:02:05"));
    QCOMPARE(corvane::timeText(36000), QStringLiteral("10:00:00"));
    // Minutes never pass 59.
    QCOMPARE(corvane::timeText(2 * 3600 + 60), QStringLiteral(" 2:01:00"));
    QCOMPARE(corvane::timeText(3599), QStringLiteral(" 0:59:59"));
}

void PlayerLogicTest::pluginFilesBesideTheProgram() {
    // A build tree: "Plugins" beside the program.
    QTemporaryDir build;
    QVERIFY(QDir(build.path()).mkdir(QStringLiteral("Plugins")));
    const QString beside = build.path() + QStringLiteral("/Plugins/");
    // The three names are built in a fixed order, and the test creates none of the files, so they
    // are not looked up on disk.
    QCOMPARE(pluginFiles(build.path()),
             (QStringList{beside + "Quarnex.so", beside + "Velmarc.so", beside + "Tirrow.so"}));
    // Installed: the plug-in folder under the prefix's library folder.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    // The installed folder is CORVANE_INSTALLED_PLUGINS taken relative to the program's bin
    // folder, with the path cleaned.
    const QString installed =
        QDir::cleanPath(prefix.path() + "/bin/" + QStringLiteral(CORVANE_INSTALLED_PLUGINS)) + "/";
    // The installed path must stay inside the prefix.
    QVERIFY(installed.startsWith(prefix.path() + "/"));
    QCOMPARE(
        pluginFiles(prefix.path() + "/bin"),
        (QStringList{installed + "Quarnex.so", installed + "Velmarc.so", installed + "Tirrow.so"}));
}

void PlayerLogicTest::playlistFiles() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pl3"));
    // The playlist's "[default]" section is lower case, and an earlier section also has a Files
    // count. Key names vary in case, one type is not a number, entry 2 has a type but no name, and
    // one name contains "=".
    writeAll(path, QStringLiteral("[Other]\r\nFiles=9\r\n[default]\r\nfiles=4\r\n"
                                  "File0=/f/a b.mkv\r\nType0=1\r\nFILE1=/f/b.avi\r\n"
                                  "Type1=x\r\nType2=2\r\nFile3=/f/c=d.mp4\r\nType3=7\r\n"));
    const QList<PlaylistEntry> entries = readPlaylistFile(path);
    // The section's Files=4 sets the number of entries; the 9 in [Other] is not used.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].path, QStringLiteral("/f/a b.mkv"));
    QCOMPARE(entries[0].type, 1);
    QCOMPARE(entries[1].path, QStringLiteral("/f/b.avi"));
    // A type that is not a number reads as -1 here, not as 0.
    QCOMPARE(entries[1].type, -1);         // not a number
    QCOMPARE(entries[2].path, QString());  // no name: an empty entry
    // Only the first "=" splits the line, so the rest of the name is kept.
    QCOMPARE(entries[3].path, QStringLiteral("/f/c=d.mp4"));
    // Entry type 1 maps to side-by-side, -1 maps to no layout at all, and 7 maps to 0.
    QCOMPARE(layoutOfEntryType(entries[0].type), std::optional<uint32_t>(kLayoutSideBySide));
    QCOMPARE(layoutOfEntryType(-1), std::optional<uint32_t>());
    QCOMPARE(layoutOfEntryType(7), std::optional<uint32_t>(0u));
    // A missing Files key, a count of 0 and a negative count each give an empty list.
    for (const char* text : {"[Default]\nFile0=/a.mkv\n", "[Default]\nFiles=0\nFile0=/a.mkv\n",
                             "[Default]\nFiles=-1\n"}) {
        writeAll(path, QLatin1String(text));
        QVERIFY(readPlaylistFile(path).isEmpty());
    }
    // A missing file also gives an empty list.
    QVERIFY(readPlaylistFile(dir.filePath(QStringLiteral("missing.pl3"))).isEmpty());
}

void PlayerLogicTest::engineMessageFromAnotherThread() {
    TEngineMessages messages;
    // An engine streaming thread reports; the text arrives on this thread.
    QString seen;
    connect(
        &messages, &TEngineMessages::message, this,
        [&seen](const QString& caption, const QString& text) {
            // The text records the caption, the message and whether the slot ran on the main
            // thread.
            seen = QStringLiteral("%1|%2|%3")
                       .arg(caption, text)
                       .arg(QThread::currentThread() == QCoreApplication::instance()->thread());
        },
        Qt::QueuedConnection);
    // The hook is called on a separate thread with a null first argument, so the caption is empty.
    // The object is passed as the hook's context.
    std::thread engine(
        [&messages] { TEngineMessages::Hook(nullptr, "Filter class gave no filter", &messages); });
    // The thread has finished before the wait starts, so the queued signal can only be delivered
    // by the event loop that QTRY_COMPARE runs.
    engine.join();
    QTRY_COMPARE(seen, QStringLiteral("|Filter class gave no filter|1"));
}

void PlayerLogicTest::preferenceHandlersReachEngineAndDecoder() {
    TPreferencesState state;
    TPreferenceHandlers handlers(state);
    // Renderer list entry 0 is the default device (-1); entry n the engine's device n.
    handlers.AudioRendererChange(0);
    // List entry 0 sets the engine to -1, the default device.
    QCOMPARE(Nerla_GetConfig(NERLA_CONFIG_AUDIO_RENDERER), intptr_t(-1));
    handlers.AudioRendererChange(2);
    QCOMPARE(Nerla_GetConfig(NERLA_CONFIG_AUDIO_RENDERER), intptr_t(2));
    // The state keeps the list index that was chosen.
    QCOMPARE(state.AudioRenderer, 2);
    // The renderer is reset because the engine's configuration lasts for the whole process.
    handlers.AudioRendererChange(0);
    // The software decoder is always there; a hardware one only where it opens.
    handlers.VideoDecoderChange(0);
    QVERIFY(handlers.decoderAvailable());
    handlers.VideoDecoderChange(VELMARC_DECODER_VAAPI);
    // Whether VA-API counts as available follows the engine's own hardware check, so the test
    // passes on machines with and without it.
    QCOMPARE(handlers.decoderAvailable(), Nerla_CheckHardwareDecoder(VELMARC_DECODER_VAAPI) != 0);
    // The chosen decoder is stored in the state whether or not it is available.
    QCOMPARE(state.VideoDecoder, int(VELMARC_DECODER_VAAPI));
    handlers.VideoDecoderChange(0);
}

QTEST_MAIN(PlayerLogicTest)
#include "player_logic_test.moc"
