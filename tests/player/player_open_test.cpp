// The main window's open paths with the real engine, on the xcb platform
// inside the test session: the open follow-up on sound-only and video
// files, the release before each open, the NVIDIA choice, the volume, the end.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cmath>
#include <memory>
#include "session/Transport.h"
#include "widgets/PlumoButton.h"
#include "widgets/PngSlider.h"

#include <gst/gst.h>
#include "HttpTestServer.h"
#include "TaskbarRecorder.h"
#include "TestPlayerWindow.h"

#include "forms/ControlBar.h"
#include "forms/Form11.h"
#include "forms/Form9.h"
#include "forms/FormFileInfo.h"
#include "forms/FormPlayer.h"
#include "forms/FormVideoWindow.h"
#include "forms/PlayerMenus.h"
#include "forms/Preferences.h"
#include "nerla.h"
#include "platform/Mpris.h"
#include "platform/TaskbarMgr.h"
#include "session/FileInfo.h"
#include "session/LayoutReport.h"
#include "session/MediaSession.h"
#include "session/OpenFlags.h"
#include "session/ProductPages.h"
#include "session/unitLanguage.h"
#include "widgets/StreamMenus.h"
#include "widgets/ViewModeMenus.h"

using namespace corvane;

namespace {

// Joins the NERLA_FIXTURES directory, a compile-time string, with name, so "audio.mp3" becomes
// that directory followed by "/audio.mp3". Nothing checks that the file exists. Several tests pass
// missing names or names with an added "x" on purpose.
QString fixture(const char* name) {
    return QStringLiteral(NERLA_FIXTURES "/") + QLatin1String(name);
}

// Opened addresses, in place of the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
  public slots:
    // QDesktopServices::setUrlHandler in optionsAndAboutWindows looks this slot up by the name
    // "open" and passes it a const QUrl&. Renaming it or changing its parameter breaks that
    // lookup.
    void open(const QUrl& url) { urls << url; }

  public:
    // Every address handed over, in order and with duplicates kept. The test compares the whole
    // list, so one extra open fails it.
    QList<QUrl> urls;
};

// The "disparity" of the channel's subtitle filter; INT_MIN without one.
int filterDisparity(NerlaHandle channel) {
    // The channel's graph is treated as a GStreamer element. A null graph returns the INT_MIN
    // marker at once, without iterating.
    auto* graph = static_cast<GstElement*>(Nerla_GetGraph(channel));
    // INT_MIN is both the "no filter" answer and the loop's keep-searching condition, so the walk
    // ends at the first element that reports a value.
    int disparity = INT_MIN;
    if (!graph) {
        return disparity;
    }
    // The recursive iterator also descends into nested bins, so a subtitle filter placed inside a
    // sub-bin of the graph is still found.
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(graph));
    GValue item = G_VALUE_INIT;
    // Any result other than GST_ITERATOR_OK ends the walk, including DONE at the end and RESYNC if
    // the bin changes meanwhile; either way the function returns INT_MIN when nothing was read.
    while (disparity == INT_MIN && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GObject* element = G_OBJECT(g_value_get_object(&item));
        // Checks the class for the property first, because g_object_get on an element without
        // "disparity" would warn instead of leaving the value alone.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "disparity")) {
            g_object_get(element, "disparity", &disparity, nullptr);
        }
        // Drops the reference the iterator put into item, so each element is released before the
        // next one is stored there.
        g_value_reset(&item);
    }
    // Releases whatever the last successful step left in item before the iterator itself is freed.
    g_value_unset(&item);
    gst_iterator_free(elements);
    return disparity;
}

// Searches every QAction below window recursively, menus included, and returns the first one whose
// text matches exactly. It returns nullptr when none matches, yet several callers call trigger()
// on the result without checking.
QAction* menuItem(QWidget* window, const QString& text) {
    // QAction::text() keeps any '&' mnemonic, so a caption with an ampersand must be queried with
    // it.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

using Player = TestPlayerWindow;

}  // namespace

// Each private slot is one QtTest case. QtTest calls init before each one and cleanup after it, so
// every case starts with a freshly shown player and a cleared taskbar log.
class PlayerOpenTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void soundOnlyShrinksAndVideoEnablesViewModeAgain();
    void videoWithoutSoundIsVideo();
    void nextOpenReleasesTheChannelFirst();
    void cannotPlay();
    void nvidiaChoiceReachesExactlyOneOpen();
    void layoutCodeNoneFindsTheLayout();
    void restoredVolumeReachesTheFirstMedium();
    void droppedFiles();
    void streamMenusFollowTheChannel();
    void loadSubtitleAndFileInfo();
    void endFreesTheChannelThenWritesTheMainSettings();
    void subtitleDepthFollowsFromFilmToFilm();
    void seeksStayWithinTheMediumAndRateSteps();
    void thumbnailButtonsAndTaskbarProgress();
    void mprisRunsTheCoresCommandsWithoutTheTaskbar();
    void optionsAndAboutWindows();
    void dropsOnTheVideoArea();
    void preferencesWindowEditsTheChoices();
    void preferencesMadeBeforeTheEngineListItsDevicesOnceItRuns();
    void aboutCheckForUpdatesEndsOnTheUpdatesPage();
    void filmHeardOnTheChosenSink();
    void equaliserFollowsFromFilmToFilm();
    void colourControlsFollowTheChannel();

  private:
    // Passed by reference to every player, so it must outlive each one; as a member it lives as
    // long as the test object.
    TLanguage language_;
    // Shared by all players of the run. Only its call log is cleared in init; the recorded buttons
    // are overwritten by each new player.
    TaskbarRecorder taskbar_;
    // A pointer, so that init and preferencesMadeBeforeTheEngineListItsDevicesOnceItRuns can
    // destroy and rebuild the window between steps.
    std::unique_ptr<Player> player_;
    // Created once with the test object. Every settings file of the run goes under it and is
    // removed with it.
    QTemporaryDir config_;
};

void PlayerOpenTest::init() {
    // Cleared before the player is built, so thumbnailButtonsAndTaskbarProgress sees exactly the
    // calls made while this player is constructed.
    taskbar_.calls.clear();
    player_ = std::make_unique<Player>(language_, taskbar_);
    player_->show();
    // Waits until the window is mapped, so sizes and geometry that tests compare come from the
    // real xcb window.
    QVERIFY(QTest::qWaitForWindowExposed(player_.get()));
}

void PlayerOpenTest::cleanup() {
    // A throwaway settings file inside the temporary directory, so cleanup never touches the
    // user's real configuration.
    TSettings settings(config_.filePath(QStringLiteral("cleanup.ini")));
    // Shutdown runs while the player still exists, then the window is destroyed. Tests that
    // already called Shutdown get a second call here.
    player_->Shutdown(settings);
    player_.reset();
}

void PlayerOpenTest::soundOnlyShrinksAndVideoEnablesViewModeAgain() {
    // With nothing open, the view-mode menu starts disabled.
    QVERIFY(!player_->ViewModeMenu()->isEnabled());
    QVERIFY(player_->OpenFile(fixture("audio.mp3"), 0));
    // Only the menu and the control bar: no strip of the video area.
    QTRY_COMPARE(player_->size(), player_->minimumClientSize());
    // 513 is the expected minimum width, compared as it stands.
    QCOMPARE(player_->width(), 513);
    // Panel1 is the picture area, which gets no height at all for a sound-only file.
    QCOMPARE(player_->Panel1()->height(), 0);
    QFrame* bar = player_->Panel2();
    // Maps the bottom edge of the control bar into window coordinates. Equal to the window height
    // means the bar sits flush at the bottom with nothing below it.
    QCOMPARE(bar->mapTo(player_.get(), QPoint(0, bar->height())).y(), player_->height());
    QVERIFY(!player_->ViewModeMenu()->isEnabled());
    // Stream menus are enabled even for sound alone.
    QVERIFY(player_->streamsEnabled());

    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    QVERIFY(player_->ViewModeMenu()->isEnabled());
    // A 3-second film gives a seek bar maximum of 3 and the length label " 0:00:03", with a
    // leading space and hours:minutes:seconds.
    QCOMPARE(player_->Bar()->Maximum(), 3);
    QCOMPARE(player_->Label2()->text(), QStringLiteral(" 0:00:03"));
    // The film gets a picture area again, the size of a first start.
    QTRY_COMPARE(player_->size(), TFormPlayer::kFirstSize);
    QVERIFY(player_->Panel1()->height() > 0);
}

void PlayerOpenTest::videoWithoutSoundIsVideo() {
    // Taken after init has shown the window, so this is the size of a first start.
    const QSize before = player_->size();
    QVERIFY(player_->OpenFile(fixture("video-only.mp4"), kLayout2D));
    QVERIFY(player_->ViewModeMenu()->isEnabled());
    // Compared at once, not with QTRY: a film without sound must not trigger the sound-only shrink
    // at any point.
    QCOMPARE(player_->size(), before);
}

void PlayerOpenTest::nextOpenReleasesTheChannelFirst() {
    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    // A handle of 0 means no channel, as Release and failed opens show further down.
    const NerlaHandle first = player_->session().channel();
    QVERIFY(first != 0);
    QVERIFY(player_->OpenFile(fixture("tb.mp4"), kLayoutTopBottom));
    const NerlaHandle second = player_->session().channel();
    QVERIFY(second != 0 && second != first);
    // The old handle reads state 0 after the second open, so it was released before the new
    // channel was made.
    QCOMPARE(Nerla_ChannelGetState(first), 0);
    // Read straight after the failing call above, because a later engine call could replace the
    // error code.
    QCOMPARE(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    QCOMPARE(Nerla_ChannelGetState(second), NERLA_STATE_PLAYING);

    // The release alone: seek bar and length label at 0.
    player_->session().Release();
    // 0u because channel() is compared as an unsigned handle.
    QCOMPARE(player_->session().channel(), 0u);
    QCOMPARE(player_->Bar()->Maximum(), 0);
    QCOMPARE(player_->Label2()->text(), QStringLiteral(" 0:00:00"));
    QVERIFY(!player_->streamsEnabled());
    QCOMPARE(Nerla_ChannelGetState(second), 0);
}

void PlayerOpenTest::cannotPlay() {
    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    // "-sbs" without a file, then a text file: the message each time, nothing open.
    QVERIFY(!player_->OpenFile(QString(), kLayoutSideBySide));
    // cannotPlay counts messages for this player only, since each case builds a new one.
    QCOMPARE(player_->cannotPlay, 1);
    QCOMPARE(player_->session().channel(), 0u);
    QVERIFY(!player_->OpenFile(fixture("not-media.mp4"), 0));
    // The message names the file and says why.
    QVERIFY2(player_->lastCannotPlay.startsWith(fixture("not-media.mp4") + QStringLiteral("|It ")),
             qPrintable(player_->lastCannotPlay));
    // A relative name that does not exist. The check is on the file's presence, whatever its
    // extension.
    QVERIFY(!player_->OpenFile(QStringLiteral("list.PL3"), 0));
    QCOMPARE(player_->lastCannotPlay, QStringLiteral("list.PL3|There is no such file."));
    // One message per failed open: the empty name, the text file and the missing list.
    QCOMPARE(player_->cannotPlay, 3);
    QCOMPARE(player_->session().channel(), 0u);
}

void PlayerOpenTest::nvidiaChoiceReachesExactlyOneOpen() {
    // Mode 11 must be active before the NVIDIA choice is made.
    player_->core().view().SelectMode(11);
    player_->viewModes().nvidiaAction()->trigger();
    QVERIFY(player_->core().view().state().nvidia);
    // While the choice is on, FlagsFor adds the 0x1600000 bits to the 2D flags. Both masks are
    // compared as given.
    QCOMPARE(player_->session().FlagsFor(kLayout2D), 0x876543u | 0x1600000u | 0x80000000u);
    QVERIFY(player_->OpenFile(fixture("2d.mp4"), kLayout2D));
    // The follow-up re-applied the view mode, which clears the choice.
    QVERIFY(!player_->core().view().state().nvidia);
    QCOMPARE(player_->core().view().state().mode, 11);
    // After the open only the base bits and the top bit remain, so the choice reaches one open and
    // no later one.
    QCOMPARE(player_->session().FlagsFor(kLayout2D), 0x876543u | 0x80000000u);
}

void PlayerOpenTest::layoutCodeNoneFindsTheLayout() {
    // Code 0 (one argument on the command line, a playlist entry of no
    // known type) asks the engine to find the layout.
    QCOMPARE(player_->session().FlagsFor(kLayoutNone), NERLA_FLAG_DETECT_LAYOUT | 0x80000000u);
    QVERIFY(player_->OpenFile(fixture("holiday.mp4"), kLayoutNone));
    // The session records the layout the engine settled on and where it came from: the picture,
    // the file's own tag, or the open request.
    LayoutFound found = player_->session().LayoutFound();
    QCOMPARE(found.layout, NERLA_LAYOUT_SIDE_BY_SIDE);
    QCOMPARE(found.origin, NERLA_LAYOUT_FROM_PICTURE);
    QCOMPARE(layoutFoundText(found), QStringLiteral("Side by side, found in the picture"));
    // A Matroska file whose stereo-mode tag gives the layout, so the origin is the file rather
    // than the picture.
    QVERIFY(player_->OpenFile(fixture("stereo-mode-ud.mkv"), kLayoutNone));
    QCOMPARE(layoutFoundText(player_->session().LayoutFound()),
             QStringLiteral("Top/bottom, signalled by the file"));
    // A layout chosen when opening stands.
    QVERIFY(player_->OpenFile(fixture("holiday.mp4"), kLayoutTopBottom));
    QCOMPARE(layoutFoundText(player_->session().LayoutFound()),
             QStringLiteral("Top/bottom, as opened"));
    // After closing, the record is emptied: layout 0 and an empty text.
    player_->session().CloseCurrentMedia();
    found = player_->session().LayoutFound();
    QCOMPARE(found.layout, 0);
    QVERIFY(layoutFoundText(found).isEmpty());
}

void PlayerOpenTest::restoredVolumeReachesTheFirstMedium() {
    // Set before any channel exists. The bar takes the value at once and the open below carries it
    // to the engine.
    player_->RestoreVolume(40);
    QCOMPARE(player_->VolumeBar()->Value(), 40);
    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    // An exact float comparison; 40 is stored as 40.0f without rounding.
    QCOMPARE(Nerla_ChannelGetAttribute(player_->session().channel(), NERLA_ATTRIB_VOLUME), 40.0f);
}

void PlayerOpenTest::droppedFiles() {
    int asked = 0;
    // Counts layout questions and always answers side by side.
    auto ask = [&asked] {
        ++asked;
        return uint32_t(kLayoutSideBySide);
    };
    // With nothing open, two films dropped together open nothing and ask nothing.
    player_->FilesDropped({fixture("sbs.mp4"), fixture("tb.mp4")}, ask);
    // A lone name with an unknown extension is ignored as well.
    player_->FilesDropped({fixture("sbs.mp4") + QStringLiteral("x")}, ask);  // ".mp4x"
    QCOMPARE(player_->session().channel(), 0u);
    QCOMPARE(asked, 0);
    // One film next to an unknown name opens the film and asks for its layout once.
    player_->FilesDropped({fixture("sbs.mp4"), fixture("sbs.mp4") + QStringLiteral("x")}, ask);
    QCOMPARE(asked, 1);
    const NerlaHandle opened = player_->session().channel();
    QVERIFY(opened != 0);
    // With a channel open the first kept name is a subtitle: a film is not
    // one, a SubRip file is; the channel stays.
    QLabel* overlay = player_->videoHost()->overlay();
    // With a channel open, a dropped film is tried as a subtitle. The overlay shows the failure
    // text, and the playing channel is neither closed nor replaced.
    player_->FilesDropped({fixture("tb.mp4")}, ask);
    QCOMPARE(player_->session().channel(), opened);
    QCOMPARE(overlay->text(), QStringLiteral("无法加载字幕"));
    // The unknown name is skipped and the SubRip file is the first kept name, so the overlay shows
    // the success text.
    player_->FilesDropped({fixture("sbs.mp4") + QStringLiteral("x"), fixture("loaded.srt")}, ask);
    QCOMPARE(overlay->text(), QStringLiteral("字幕载入成功"));
    QCOMPARE(player_->session().channel(), opened);
    // Subtitle drops never ask for a layout.
    QCOMPARE(asked, 1);
}

void PlayerOpenTest::streamMenusFollowTheChannel() {
    QMenu* streams = player_->findChild<TPlayerMenus*>()->StreamsMenu();
    TStreamMenus* menus = player_->findChild<TPlayerMenus*>()->StreamMenus();
    // The equaliser reads the channel through a getter each time, so it follows the channel when
    // the stream changes.
    TForm9 equalizer(player_.get(), [this] { return player_->session().channel(); });
    TForm9* effects = &equalizer;
    player_->SetEffectsWindow(effects);
    QVERIFY(!streams->isEnabled());
    QVERIFY(player_->OpenFile(fixture("streams.mkv"), kLayoutSideBySide));
    QVERIFY(streams->isEnabled());
    // The equaliser is switched on while the stereo stream is active, so its hook first sees 2
    // channels.
    effects->CheckBox1()->click();
    QVERIFY(effects->EqEnabled());
    QCOMPARE(effects->hook().format().audioChannels, 2);
    // Expected number of streams per group. Group 1 is audio with two streams; groups 0 and 2 hold
    // one each.
    const int counts[] = {1, 2, 1};
    for (int group = 0; group < 3; ++group) {
        const QList<QAction*> items = menus->groupActions(group);
        QCOMPARE(items.size(), counts[group]);
        // One action per stream, in both menus.
        QCOMPARE(menus->streamsGroupMenu(group)->actions(), items);
        QCOMPARE(menus->contextGroupMenu(group)->actions(), items);
        QVERIFY(menus->contextGroupMenu(group)->menuAction()->parent() != nullptr);
    }
    const QList<QAction*> audio = menus->groupActions(1);
    // The first audio stream starts checked; the second does not.
    QVERIFY(audio[0]->isChecked());
    QVERIFY(!audio[1]->isChecked());
    QVERIFY(audio[0]->text() != audio[1]->text());
    QVERIFY(menus->groupActions(0)[0]->isChecked());
    // Choosing the second audio stream unchecks the first, so the audio group is exclusive.
    audio[1]->trigger();
    QVERIFY(!audio[0]->isChecked());
    QVERIFY(audio[1]->isChecked());
    // The other groups keep their marks; the engine uses the chosen stream.
    QVERIFY(menus->groupActions(0)[0]->isChecked());
    QVERIFY(menus->groupActions(2)[0]->isChecked());
    NerlaStreamInfo info{};
    // An action's data holds the stream index the engine understands; the engine must report that
    // stream as enabled.
    QVERIFY(
        Nerla_ChannelGetStream(player_->session().channel(), audio[1]->data().toInt(), &info, 0));
    QCOMPARE(info.enabled, 1);
    // The equaliser reads the 5.1 stream's format and goes on shaping the sound.
    QTRY_COMPARE_WITH_TIMEOUT(effects->hook().format().audioChannels, 6, 10000);
    // Buffers must keep arriving after the switch, so the hook still runs on the new stream.
    const uint64_t processed = effects->hook().buffersProcessed();
    QTRY_VERIFY(effects->hook().buffersProcessed() > processed);

    player_->CloseCurrentMedia1Click();
    QVERIFY(!streams->isEnabled());

    // A source without streams: "Default Stream", disabled, in all six places.
    TStreamMenus empty([] { return NerlaHandle(0); });
    QMenu main;
    QMenu context;
    empty.fillStreamsMenu(&main);
    empty.fillContextMenu(&context);
    // With no channel, each of the 3 groups in both menus holds one disabled "Default Stream"
    // entry: six in all.
    empty.SetStreamsInfo();
    for (int group = 0; group < 3; ++group) {
        for (QMenu* menu : {empty.streamsGroupMenu(group), empty.contextGroupMenu(group)}) {
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Default Stream"));
            QVERIFY(!menu->actions()[0]->isEnabled());
        }
    }
}

void PlayerOpenTest::loadSubtitleAndFileInfo() {
    QVERIFY(player_->OpenFile(fixture("2d.mp4"), kLayout2D));
    // The success and failure texts are passed in by the caller, and whichever applies is shown on
    // the overlay.
    player_->LoadSubtitle(fixture("loaded.srt"), QStringLiteral("Subtitle loaded succesfully"),
                          QStringLiteral("Can't load subtitle"));
    QCOMPARE(player_->videoHost()->overlay()->text(),
             QStringLiteral("Subtitle loaded succesfully"));
    player_->LoadSubtitle(fixture("missing.srt"), QStringLiteral("Subtitle loaded succesfully"),
                          QStringLiteral("Can't load subtitle"));
    QCOMPARE(player_->videoHost()->overlay()->text(), QStringLiteral("Can't load subtitle"));

    // The field shows the 32-bit rate widened, as the engine reports it.
    QCOMPARE(generalNumber(static_cast<double>(23.976f)), QStringLiteral("23.9759998321533"));
    QCOMPARE(generalNumber(25.0), QStringLiteral("25"));

    // Opens the file info window for the playing medium.
    player_->FileInfo1Click();
    auto* info = qobject_cast<TFormFileInfo*>(player_->fileInfoWindow());
    QVERIFY(info);
    QCOMPARE(info->windowTitle(), QStringLiteral("File Info"));
    QCOMPARE(info->Width()->text(), QStringLiteral("320"));
    QCOMPARE(info->Height()->text(), QStringLiteral("240"));
    QCOMPARE(info->AvgFrame()->text(), QStringLiteral("25"));
    // Only the ends of the audio text are fixed; the bit depth between them is not checked.
    QVERIFY(info->AudioInfo()->text().startsWith(QStringLiteral("2 Chans, 44100 Hz, ")));
    QVERIFY(info->AudioInfo()->text().endsWith(QStringLiteral(" Bits ")));
    // While it plays the frame counter runs.
    QTRY_VERIFY_WITH_TIMEOUT(info->CurrentFrame()->text().toDouble() > 1.0, 10000);

    // Left open, the window shows the next medium.
    QVERIFY(player_->OpenFile(fixture("streams.mkv"), kLayoutSideBySide));
    // The window stays the same object and refreshes for the new medium: 120 high, 10 fps, and the
    // layout as opened.
    QCOMPARE(player_->fileInfoWindow(), info);
    QCOMPARE(info->Height()->text(), QStringLiteral("120"));
    QCOMPARE(info->AvgFrame()->text(), QStringLiteral("10"));
    QCOMPARE(info->Layout()->text(), QStringLiteral("Side by side, as opened"));
    // Closing destroys it; the next one is new.
    info->close();
    // QTRY because the pointer is not required to clear inside close() itself.
    QTRY_VERIFY(player_->fileInfoWindow() == nullptr);
}

void PlayerOpenTest::endFreesTheChannelThenWritesTheMainSettings() {
    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    const NerlaHandle channel = player_->session().channel();
    // Mode 12 and volume 55 are set after the open, so Shutdown must write the current values, not
    // those read at start.
    player_->core().view().SelectMode(12);
    player_->VolumeBar()->SetValue(55);
    const QString path = config_.filePath(QStringLiteral("end.ini"));
    TSettings settings(path);
    player_->Shutdown(settings);
    // The channel taken before Shutdown reads state 0 afterwards, so Shutdown freed it.
    QCOMPARE(Nerla_ChannelGetState(channel), 0);
    // Read back from the file, not from the object that wrote it.
    const TSettings after(path);
    QCOMPARE(after.ReadInteger(QStringLiteral("Volume")), 55);
    QCOMPARE(after.ReadInteger(QStringLiteral("VideoModeOutput")), 12);
}

void PlayerOpenTest::subtitleDepthFollowsFromFilmToFilm() {
    TViewModeMenus& menus = player_->viewModes();
    QVERIFY(player_->OpenFile(fixture("sbs-solid.mp4"), kLayoutSideBySide));
    const NerlaHandle first = player_->session().channel();
    // A film opens with its subtitle filter at disparity 0.
    QCOMPARE(filterDisparity(first), 0);
    // The keys are the items' shortcuts: the same actions.
    for (int i = 0; i < 3; ++i) {
        // Three "nearer" steps end at 6, so each step adds 2.
        menus.subtitleNearerAction()->trigger();
    }
    QCOMPARE(filterDisparity(first), 6);
    QCOMPARE(player_->videoHost()->overlay()->text(), QStringLiteral("Subtitle depth: 6"));
    // Swapped eyes: the filter moves the text the other way.
    menus.swapAction()->trigger();
    // Swapping the eyes negates the value given to the filter: 6 becomes -6.
    QCOMPARE(filterDisparity(first), -6);
    // The next film gets the depth as it opens.
    QVERIFY(player_->OpenFile(fixture("tb.mp4"), kLayoutTopBottom));
    const NerlaHandle second = player_->session().channel();
    // The new channel's filter starts at the current value, swap included.
    QCOMPARE(filterDisparity(second), -6);
    menus.swapAction()->trigger();
    menus.subtitleFartherAction()->trigger();
    // Swapping back gives 6; one "farther" step subtracts 2, leaving 4.
    QCOMPARE(filterDisparity(second), 4);
    // Kept at the end.
    const QString path = config_.filePath(QStringLiteral("depth.ini"));
    TSettings settings(path);
    player_->Shutdown(settings);
    // The stored depth is 4, with the swap off at the time of saving.
    QCOMPARE(TSettings(path).ReadInteger(QStringLiteral("SubtitleDepth")), 4);
}

void PlayerOpenTest::seeksStayWithinTheMediumAndRateSteps() {
    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    const NerlaHandle ch = player_->session().channel();
    TTransport& transport = player_->transport();
    // The seek bar's maximum is the length in whole seconds: 3 for this film.
    QCOMPARE(transport.barMaximum(), 3);

    // The rate commands step by 0.1 from the engine's own value.
    transport.IncreaseRate(ch);
    // Scaled by 10 and rounded, because 1.1f is not exact; 1.1f × 10 ≈ 11.0000002 rounds to 11.
    QCOMPARE(qRound(Nerla_ChannelGetAttribute(ch, NERLA_ATTRIB_RATE) * 10), 11);
    transport.DecreaseRate(ch);
    transport.DecreaseRate(ch);
    // From 1.1, two 0.1 steps down end at 0.9, so each step starts from the engine's current rate.
    QCOMPARE(qRound(Nerla_ChannelGetAttribute(ch, NERLA_ATTRIB_RATE) * 10), 9);
    transport.ResetRate(ch);
    // Reset sets exactly 1.0, so an exact float comparison holds.
    QCOMPARE(Nerla_ChannelGetAttribute(ch, NERLA_ATTRIB_RATE), 1.0f);

    // Play/pause flips the engine's state and the button.
    transport.PlayPause(ch);
    QCOMPARE(Nerla_ChannelGetState(ch), NERLA_STATE_PAUSED);
    // The button shows state 0 when paused and 2 while playing.
    QCOMPARE(player_->PlayBtn()->state(), 0);
    transport.PlayPause(ch);
    QCOMPARE(Nerla_ChannelGetState(ch), NERLA_STATE_PLAYING);
    QCOMPARE(player_->PlayBtn()->state(), 2);

    // Pausing keeps the position at 0 while the test seeks; the timer tick then copies that
    // position into the bar.
    Nerla_ChannelPause(ch);
    QVERIFY(Nerla_ChannelSetPosition(ch, 0, NERLA_UNIT_SECONDS));
    // Timer1Timer is the periodic update called by hand, so the bar reads 0 before the relative
    // seek.
    transport.Timer1Timer();
    QCOMPARE(transport.barValue(), 0);
    // Left at the start seeks to 0, not to -3 (which the engine refuses).
    transport.SeekBy(ch, -3);
    QCOMPARE(Nerla_ErrorGetCode(), NERLA_OK);
    QCOMPARE(std::llround(Nerla_ChannelGetPosition(ch, NERLA_UNIT_SECONDS)), 0);
    // Right near the end stops at the length.
    transport.SeekBy(ch, 30);
    QCOMPARE(Nerla_ErrorGetCode(), NERLA_OK);
    QTRY_COMPARE(std::llround(Nerla_ChannelGetPosition(ch, NERLA_UNIT_SECONDS)), 3);
}

void PlayerOpenTest::thumbnailButtonsAndTaskbarProgress() {
    // Loaded: the three buttons and the overlay reached the taskbar.
    QCOMPARE(taskbar_.calls, (QStringList{QStringLiteral("add 3"), QStringLiteral("overlay")}));
    // Image indices of the three buttons, compared as they stand.
    QCOMPARE(taskbar_.buttons[0].imageIndex, 42);
    QCOMPARE(taskbar_.buttons[1].imageIndex, 40);
    QCOMPARE(taskbar_.buttons[2].imageIndex, 43);
    QVERIFY(!taskbar_.buttons[1].icon.isNull());

    QVERIFY(player_->OpenFile(fixture("sbs-solid.mp4"), kLayoutSideBySide));
    const NerlaHandle ch = player_->session().channel();
    TTransport& transport = player_->transport();
    const int64_t length = transport.barMaximum();
    // The film must be at least 20 s long so that 10 + 5 seconds stays inside it.
    QVERIFY(length >= 20);
    TfspTaskbarMgr& buttons = player_->TaskBarButtons();
    QVERIFY(buttons.ThumbButtonClicked(TFormPlayer::kThumbPlayPause));
    QCOMPARE(Nerla_ChannelGetState(ch), NERLA_STATE_PAUSED);
    QVERIFY(Nerla_ChannelSetPosition(ch, 10, NERLA_UNIT_SECONDS));
    taskbar_.calls.clear();
    transport.Timer1Timer();
    // A tick while paused at 10 s first reports state 8, then the value "10/length" as the bar's
    // progress.
    QCOMPARE(taskbar_.calls.first(), QStringLiteral("state 8"));
    QCOMPARE(taskbar_.calls.last(), QStringLiteral("value 10/%1").arg(length));
    // Forward moves 5 s from 10 to 15. The tick afterwards puts the bar at 15 before Back returns
    // to 10.
    QVERIFY(buttons.ThumbButtonClicked(TFormPlayer::kThumbForward));
    QTRY_COMPARE(std::llround(Nerla_ChannelGetPosition(ch, NERLA_UNIT_SECONDS)), 15);
    transport.Timer1Timer();
    QVERIFY(buttons.ThumbButtonClicked(TFormPlayer::kThumbBack));
    QTRY_COMPARE(std::llround(Nerla_ChannelGetPosition(ch, NERLA_UNIT_SECONDS)), 10);
    QVERIFY(buttons.ThumbButtonClicked(TFormPlayer::kThumbPlayPause));
    QCOMPARE(Nerla_ChannelGetState(ch), NERLA_STATE_PLAYING);
    transport.Timer1Timer();
    // After resuming, a tick reports state 2 somewhere among its calls.
    QCOMPARE(taskbar_.calls.contains(QStringLiteral("state 2")), true);

    // Nothing open: no bar. The end takes the overlay and the bar away first.
    player_->CloseCurrentMedia1Click();
    transport.Timer1Timer();
    // With nothing open, a tick ends with state 0, removing the progress.
    QCOMPARE(taskbar_.calls.last(), QStringLiteral("state 0"));
    taskbar_.calls.clear();
    TSettings settings(config_.filePath(QStringLiteral("thumbs.ini")));
    player_->Shutdown(settings);
    // Shutdown makes exactly one taskbar call, removing the overlay.
    QCOMPARE(taskbar_.calls, QStringList{QStringLiteral("no overlay")});
}

void PlayerOpenTest::mprisRunsTheCoresCommandsWithoutTheTaskbar() {
    // MPRIS drives the player core, not the taskbar's buttons: with the
    // taskbar helpers off it still plays, pauses and seeks.
    player_->TaskBarButtons().SetActive(false);
    auto* mpris = player_->findChild<TMpris*>();
    QVERIFY(mpris);
    auto* controls = mpris->findChild<TMprisPlayer*>();
    QVERIFY(controls);
    QVERIFY(player_->OpenFile(fixture("sbs-solid.mp4"), kLayoutSideBySide));
    const NerlaHandle ch = player_->session().channel();
    QCOMPARE(controls->PlaybackStatus(), QStringLiteral("Playing"));
    controls->PlayPause();
    QCOMPARE(Nerla_ChannelGetState(ch), NERLA_STATE_PAUSED);
    QCOMPARE(controls->PlaybackStatus(), QStringLiteral("Paused"));
    // A tick before the seek makes the player's position current.
    player_->transport().Timer1Timer();
    // The MPRIS Seek offset is relative and in microseconds: 5,000,000 µs from the start is 5 s.
    controls->Seek(5'000'000);
    QTRY_COMPARE(std::llround(Nerla_ChannelGetPosition(ch, NERLA_UNIT_SECONDS)), 5);
    controls->Play();
    QCOMPARE(Nerla_ChannelGetState(ch), NERLA_STATE_PLAYING);
}

void PlayerOpenTest::optionsAndAboutWindows() {
    // A plain top-level window of 429×254 is given as the effects window, so only the placing and
    // toggling are checked.
    QWidget effects(nullptr, Qt::Window);
    effects.resize(429, 254);
    TForm11 colours(player_.get(), [this] { return player_->session().channel(); });
    QWidget preferences(nullptr, Qt::Window);
    player_->SetEffectsWindow(&effects);
    player_->SetColorWindow(&colours);
    player_->SetPreferencesWindow(&preferences);

    // "Equalizer": on the main window's left at its top, then hidden again.
    QAction* equalizer = menuItem(player_->menuBar(), QStringLiteral("Equalizer"));
    QVERIFY(equalizer);
    equalizer->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&effects));
    // QRect::right() is left + width - 1, so right() + 1 equal to the player's left means the two
    // frames touch with no gap.
    QTRY_COMPARE(effects.frameGeometry().right() + 1, player_->frameGeometry().left());
    QCOMPARE(effects.frameGeometry().top(), player_->frameGeometry().top());
    QVERIFY(equalizer->isChecked());
    // A second trigger hides the window and unchecks the item.
    equalizer->trigger();
    QVERIFY(!effects.isVisible());
    QVERIFY(!equalizer->isChecked());
    equalizer->trigger();
    // Closing the window by itself also unchecks the item.
    effects.close();  // closing unchecks
    QVERIFY(!equalizer->isChecked());

    // "Video Color Controls" is modal.
    QDialog* seen = nullptr;
    // trigger() below blocks in the dialog's own event loop. This zero-delay timer runs inside
    // that loop, records the active modal dialog and accepts it so that trigger() returns.
    QTimer::singleShot(0, this, [&seen] {
        seen = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (seen) {
            seen->accept();
        }
    });
    menuItem(player_->menuBar(), QStringLiteral("Video Color Controls"))->trigger();
    QCOMPARE(seen, &colours);

    // "Preferences" and the context menu's "Options" show the preferences.
    menuItem(player_->menuBar(), QStringLiteral("Preferences"))->trigger();
    QVERIFY(preferences.isVisible());
    preferences.hide();
    menuItem(player_->PopupMenu1(), QStringLiteral("Options"))->trigger();
    QVERIFY(preferences.isVisible());

    // About: the contact page opens in the browser; "Check For Updates"
    // shows the preferences, no page.
    UrlRecorder browser;
    // Sends every https address to the recorder instead of a browser. It is removed again before
    // the asserts, so a failure cannot leave it in place.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    preferences.hide();
    menuItem(player_->menuBar(), QStringLiteral("Contact Us / Report a bug"))->trigger();
    menuItem(player_->menuBar(), QStringLiteral("Check For Updates"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Only the contact page was opened. "Check For Updates" opened no page and showed the
    // preferences instead.
    QCOMPARE(browser.urls, (QList<QUrl>{corvane::contactPage()}));
    QVERIFY(browser.urls[0].isValid());
    QVERIFY(preferences.isVisible());
}

void PlayerOpenTest::dropsOnTheVideoArea() {
    int asked = 0;
    // The question is counted and always answers side by side.
    player_->SetLayoutQuestion([&asked] {
        ++asked;
        return uint32_t(kLayoutSideBySide);
    });
    // drop(target, urls): a drop of text/uri-list in the middle of target.
    const auto drop = [](QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(target->rect().center()), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return enter.isAccepted();
    };
    TFormVideoWindow* host = player_->videoHost();
    // The video host passes a file from a file manager on to the main window.
    QVERIFY(drop(host, {QUrl::fromLocalFile(fixture("sbs.mp4"))}));
    QCOMPARE(asked, 1);
    const NerlaHandle opened = player_->session().channel();
    QVERIFY(opened != 0);
    QCOMPARE(player_->session().currentName(), fixture("sbs.mp4"));
    QVERIFY(host->isVisible());
    // While it plays a drop would be a subtitle: nothing opens.
    QVERIFY(drop(host, {QUrl::fromLocalFile(fixture("tb.mp4"))}));
    QCOMPARE(player_->session().channel(), opened);
    QCOMPARE(asked, 1);

    // An address from a browser is opened as a URL (here one that refuses).
    player_->CloseCurrentMedia1Click();
    // Port 9 on the loopback address is expected to refuse the connection, so the open fails
    // quickly.
    const QUrl address(QStringLiteral("http://127.0.0.1:9/clip.mp4"));
    drop(player_->Panel1(), {address});
    // An address also asks for a layout, then fails with one message and no channel.
    QCOMPARE(asked, 2);
    QCOMPARE(player_->cannotPlay, 1);
    QCOMPARE(player_->session().channel(), 0u);
}

// The program makes its windows before the engine starts, and the settings
// choose a device before the engine's list comes (it is made on a thread).
void PlayerOpenTest::preferencesMadeBeforeTheEngineListItsDevicesOnceItRuns() {
    TSettings settings(config_.filePath(QStringLiteral("early.ini")));
    // Shuts the first player down and destroys it, so the preferences below are built while the
    // engine is not running.
    player_->Shutdown(settings);
    player_.reset();  // the engine stops with it
    TPreferences preferences;
    // With no engine, the device list holds only the default entry.
    QCOMPARE(preferences.audioRenderers(), QStringList{QStringLiteral("Default Audio Device")});
    // Index 2 is chosen before that index exists in the list.
    preferences.state().AudioRenderer = 2;

    player_ = std::make_unique<Player>(language_, taskbar_);
    // Filling in the list later must keep the earlier choice of index 2.
    preferences.SetAudioRenderers(player_->audioRenderers);
    // The test session's sound server has two sinks besides the default.
    QVERIFY(preferences.audioRenderers().size() >= 3);
    QComboBox* choice = nullptr;
    // Finds the device box by its first entry. If more than one box matched, the last one would be
    // used.
    for (QComboBox* c : preferences.findChildren<QComboBox*>()) {
        if (c->itemText(0) == QStringLiteral("Default Audio Device")) {
            choice = c;
        }
    }
    QVERIFY(choice);
    QCOMPARE(choice->count(), preferences.audioRenderers().size());
    QCOMPARE(choice->itemText(2), preferences.audioRenderers().at(2));
    QCOMPARE(choice->currentIndex(), 2);
}

void PlayerOpenTest::preferencesWindowEditsTheChoices() {
    TPreferences preferences(player_.get());
    // The test session's sound server has two sinks besides the default.
    QVERIFY(preferences.audioRenderers().size() >= 3);
    // The state is set before the window is shown, so the widgets must show these values when they
    // appear.
    preferences.state().FullScreenClose = true;
    preferences.state().AudioRenderer = 2;
    preferences.state().PlaylistItems = 3;
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    const auto box = [&preferences](const QString& caption) {
        for (QCheckBox* b : preferences.findChildren<QCheckBox*>()) {
            if (b->text() == caption) {
                return b;
            }
        }
        return static_cast<QCheckBox*>(nullptr);
    };
    const auto combo = [&preferences](const QString& firstItem) {
        for (QComboBox* c : preferences.findChildren<QComboBox*>()) {
            if (c->itemText(0) == firstItem) {
                return c;
            }
        }
        return static_cast<QComboBox*>(nullptr);
    };
    // Shown as they stand.
    QVERIFY(box(QStringLiteral("Close player while fullscreen using ESC"))->isChecked());
    // Checked without being set above, so this box starts checked.
    QVERIFY(box(QStringLiteral("Start files in fullscreen"))->isChecked());
    QCOMPARE(combo(QStringLiteral("Default Audio Device"))->currentIndex(), 2);
    // The playlist box shows index 3 for PlaylistItems = 3.
    QCOMPARE(combo(QStringLiteral("Not set (The input time will be chosen while playing)"))
                 ->currentIndex(),
             3);

    // Changes reach the state, the renderer choice also the engine.
    box(QStringLiteral("Start files in fullscreen"))->click();
    QVERIFY(!preferences.state().FullScreenMode);
    box(QStringLiteral("DTS"))->click();
    QVERIFY(preferences.state().DTSBitstream);
    QComboBox* renderer = combo(QStringLiteral("Default Audio Device"));
    // Changing the device box writes the engine's audio configuration straight away: index 0 is
    // the default, index 2 is 2.
    renderer->setCurrentIndex(0);
    QCOMPARE(Nerla_GetConfig(NERLA_CONFIG_AUDIO_RENDERER), intptr_t(NERLA_AUDIO_RENDERER_DEFAULT));
    renderer->setCurrentIndex(2);
    QCOMPARE(Nerla_GetConfig(NERLA_CONFIG_AUDIO_RENDERER), intptr_t(2));
    QCOMPARE(preferences.state().AudioRenderer, 2);
    // Left on the default device at the end of the case.
    renderer->setCurrentIndex(0);

    // The page buttons.
    QCOMPARE(preferences.currentPage(), QStringLiteral("Player"));
    // The page buttons are found by object name; "PageUpdates" switches to the Updates page.
    preferences.findChild<QPushButton*>(QStringLiteral("PageUpdates"))->click();
    QCOMPARE(preferences.currentPage(), QStringLiteral("Updates"));
}

void PlayerOpenTest::aboutCheckForUpdatesEndsOnTheUpdatesPage() {
    HttpTestServer server;
    // The local server answers the update address with status 200 and a body whose first line is
    // 1700 and second line is the text to show.
    server.route("/downloads/Tavvoplayerupdate.ini",
                 HttpTestServer::Route{HttpTestServer::Route::Kind::Answer, 200, "1700\nNew look"});
    // Points the update check at the local server. It is set before the preferences are created
    // and cleared once the check has finished.
    qputenv("CORVANE_UPDATE_URL",
            server.url(QStringLiteral("/downloads/Tavvoplayerupdate.ini")).toUtf8());
    TPreferences preferences(player_.get());
    player_->SetPreferencesWindow(&preferences);
    // Watches the check's finished signal, which is waited on for up to 20 s below.
    QSignalSpy finished(&preferences.updateCheck(), &TUpdateCheck::finished);
    menuItem(player_->menuBar(), QStringLiteral("Check For Updates"))->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    QCOMPARE(preferences.currentPage(), QStringLiteral("Updates"));
    QVERIFY(finished.wait(20000));
    qunsetenv("CORVANE_UPDATE_URL");
    // Exactly one request reached the server.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(preferences.currentPage(), QStringLiteral("Updates"));
    // The field shows the lines after the first one.
    QCOMPARE(preferences.findChild<QPlainTextEdit*>(QStringLiteral("UpdateText"))->toPlainText(),
             QStringLiteral("New look"));
    auto* box = preferences.findChild<QMessageBox*>(QStringLiteral("NewVersionBox"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("New version released\nNew look"));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // Screenshots go to a directory beside the build output, created if missing.
    const QString shots = QStringLiteral(CORVANE_BIN "/../player-update");
    QDir().mkpath(shots);
    preferences.grab().save(shots + QStringLiteral("/updates-page.png"));
    box->grab().save(shots + QStringLiteral("/new-version-box.png"));
    // Accepting closes the message box before the preferences go out of scope.
    box->accept();
}

void PlayerOpenTest::filmHeardOnTheChosenSink() {
    // Both null sinks of the test session, recorded from their monitors.
    struct Monitor {
        explicit Monitor(const char* sink) {
            // Records the sink's monitor as raw mono 16-bit samples at 8000 Hz with 20 ms latency,
            // so each sample is 2 bytes.
            parec.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=%1.monitor").arg(QLatin1String(sink)),
                         QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--channels=1"), QStringLiteral("--rate=8000"),
                         QStringLiteral("--latency-msec=20")});
        }
        ~Monitor() {
            // Killed, then waited for, so no parec process outlives the case.
            parec.kill();
            parec.waitForFinished(20000);
        }
        // Samples louder than about -40 dBFS so far.
        int loud() {
            // Accumulates all output read so far, so each call counts every sample since recording
            // started, not only the new ones.
            data += parec.readAllStandardOutput();
            int count = 0;
            const auto* samples = reinterpret_cast<const qint16*>(data.constData());
            // Uses size / 2 samples; a trailing odd byte from a partial read is left out until the
            // next call.
            for (qsizetype i = 0; i < data.size() / 2; ++i) {
                // 328 / 32768 ≈ 0.01 of full scale, which is -40 dBFS.
                count += std::abs(samples[i]) > 328 ? 1 : 0;
            }
            return count;
        }
        QProcess parec;
        QByteArray data;
    };
    Monitor a("nerla_sink_a");
    Monitor b("nerla_sink_b");
    QVERIFY(a.parec.waitForStarted(20000) && b.parec.waitForStarted(20000));

    TPreferences preferences(player_.get());
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    QComboBox* renderers = nullptr;
    for (QComboBox* c : preferences.findChildren<QComboBox*>()) {
        if (c->itemText(0) == QStringLiteral("Default Audio Device")) {
            renderers = c;
        }
    }
    QVERIFY(renderers);
    // findText returns -1 if the sink is missing. It must be above 0 because index 0 is the
    // default device; on failure the message lists every device seen.
    const int second = renderers->findText(QStringLiteral("Nerla_Test_Sink_B"));
    QVERIFY2(second > 0, qPrintable(preferences.audioRenderers().join(QLatin1Char('|'))));
    renderers->setCurrentIndex(second);

    QVERIFY(player_->OpenFile(fixture("tone-10s.mkv"), kLayout2D));
    // A quarter second of the tone on the chosen sink, none on the default one.
    QTRY_VERIFY_WITH_TIMEOUT(b.loud() > 2000, 20000);
    // The default sink got no loud sample while the tone played on the chosen one.
    QCOMPARE(a.loud(), 0);
    QVERIFY(a.data.size() > 0);  // the default sink's monitor was recording meanwhile
    player_->CloseCurrentMedia1Click();
    renderers->setCurrentIndex(0);
    // Back on index 0, the engine is set to the default device again.
    QCOMPARE(Nerla_GetConfig(NERLA_CONFIG_AUDIO_RENDERER), intptr_t(NERLA_AUDIO_RENDERER_DEFAULT));
}

void PlayerOpenTest::equaliserFollowsFromFilmToFilm() {
    TForm9 effects(player_.get(), [this] { return player_->session().channel(); });
    // Every open's follow-up calls ChannelOpened, which is what carries the equaliser from channel
    // to channel.
    connect(&player_->session(), &TMediaSession::followedUp, &effects, &TForm9::ChannelOpened);
    QVERIFY(player_->OpenFile(fixture("audio.mp3"), 0));
    effects.CheckBox1()->click();
    QVERIFY(effects.EqEnabled());
    // Once enabled, the hook sees buffers from the sound-only file.
    QTRY_VERIFY(effects.hook().buffersProcessed() > 0);

    // A film without sound takes no hook; the next one with sound gets it.
    QVERIFY(player_->OpenFile(fixture("sbs-solid.mp4"), kLayoutSideBySide));
    // A film without sound takes no hook, yet the check box stays checked, so the choice is kept
    // for later.
    QVERIFY(!effects.EqEnabled());
    QVERIFY(effects.CheckBox1()->isChecked());
    QVERIFY(player_->OpenFile(fixture("tone-10s.mkv"), kLayout2D));
    // The next film with sound gets the hook again and keeps processing buffers.
    QVERIFY(effects.EqEnabled());
    const uint64_t before = effects.hook().buffersProcessed();
    QTRY_VERIFY(effects.hook().buffersProcessed() > before);

    effects.CheckBox1()->click();
    QVERIFY(!effects.EqEnabled());
    player_->CloseCurrentMedia1Click();
}

void PlayerOpenTest::colourControlsFollowTheChannel() {
    TForm11 colours(player_.get(), [this] { return player_->session().channel(); });
    // Each open's follow-up calls SetColorRange, so the bars take the new channel's ranges.
    connect(&player_->session(), &TMediaSession::followedUp, &colours, &TForm11::SetColorRange);
    // Before the first open: the built-in ranges; with nothing open nothing changes.
    colours.SetColorRange();
    QCOMPARE(colours.TrackBar(1)->minimum(), -128);
    QCOMPARE(colours.TrackBar(4)->maximum(), 180);
    QCOMPARE(colours.TrackBar(8)->value(), 64);

    QVERIFY(player_->OpenFile(fixture("sbs.mp4"), kLayoutSideBySide));
    const NerlaHandle ch = player_->session().channel();
    // For every control kind, the bar is the engine's range times 10, rounded; a value of 1.0
    // becomes 10.
    for (const int32_t kind : TForm11::kKinds) {
        NerlaColorRange range{};
        range.control = kind;
        QVERIFY(Nerla_ChannelColorRange(ch, 0, kind, &range));
        QSlider* bar = colours.TrackBar(kind);
        QCOMPARE(bar->minimum(), int(std::lround(range.minimum * 10)));
        QCOMPARE(bar->maximum(), int(std::lround(range.maximum * 10)));
        QCOMPARE(bar->value(), int(std::lround(range.defaultValue * 10)));
    }
    // "Reset to default" brings a moved bar back.
    QSlider* brightness = colours.TrackBar(1);
    const int byDefault = brightness->value();
    // Moving the bar writes to the engine, and that write must not leave an error.
    brightness->setValue(brightness->maximum());
    QCOMPARE(Nerla_ErrorGetCode(), NERLA_OK);
    // The first QPushButton in the window is taken to be "Reset to default"; it brings the bar
    // back to its default value.
    colours.findChild<QPushButton*>()->click();
    QCOMPARE(brightness->value(), byDefault);
}

// QTEST_MAIN creates the application object and runs each private slot in turn between init and
// cleanup.
QTEST_MAIN(PlayerOpenTest)
#include "player_open_test.moc"
