// The transport without a display: the polling cycle and its end actions,
// play/pause with nothing open, the volume steps, the skinned slider and
// button, and the two-tick timers of the overlay and the pointer.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "QuietViews.h"
#include "forms/FormVideoWindow.h"
#include "session/MediaSession.h"
#include "session/PowerControl.h"
#include "session/Transport.h"
#include "session/ViewControl.h"
#include "widgets/PlumoButton.h"
#include "widgets/PngSlider.h"
#include "widgets/TickCountdown.h"

namespace {

// What the cycle showed, in order.
struct RecordingView : ITransportView {
    // Each override records what the transport asked of the view. calls keeps the order of the
    // actions; the value fields keep only the latest one.
    void ShowEmpty() override { calls << QStringLiteral("empty"); }
    void HideVideoHost() override { calls << QStringLiteral("hide host"); }
    void ShowLength(int64_t s) override { lengths << s; }
    void SetBarValue(int64_t s) override { bar = s; }
    void ShowPosition(int64_t s) override { label1 = s; }
    void SetPlayButton(int state) override { calls << QStringLiteral("button %1").arg(state); }
    void SetProgress(TProgressState state, int64_t value, int64_t maximum) override {
        progress = state;
        progressValue = value;
        progressMaximum = maximum;
    }
    void SetOverlay(const QString& text) override { overlays << text; }
    void ShowError(const QString& text) override { errors << text; }
    void ClosePlayer() override { calls << QStringLiteral("close"); }
    QStringList calls, overlays, errors;
    QList<int64_t> lengths;
    // -1 marks a value the transport never set.
    int64_t bar = -1, label1 = -1, progressValue = -1, progressMaximum = -1;
    TProgressState progress = TProgressState::Normal;
};

struct PowerRecorder : IPowerControl {
    // Both return answer: an empty string means accepted, and any text is the refusal the
    // transport has to show.
    QString PowerOff() override {
        calls << QStringLiteral("poweroff");
        return answer;
    }
    QString Reboot() override {
        calls << QStringLiteral("reboot");
        return answer;
    }
    QStringList calls;
    QString answer;
};

// A playing reading with video; tests change state or hasVideo on the copy when they need another
// case.
TChannelReading playing(double position, double length, bool device = false) {
    TChannelReading r;
    r.channel = 7;  // not a channel of the engine: calls on it are ignored
    r.hasVideo = true;
    r.device = device;
    r.state = NERLA_STATE_PLAYING;
    r.position = position;
    r.length = length;
    return r;
}

// ARGB32 images of one colour for slider and button bitmaps, so a grabbed pixel tells which bitmap
// was drawn.
QImage solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace

class TransportTest : public QObject {
    Q_OBJECT
  private slots:
    void endActionRunsFromOneSecondBeforeTheEnd_data();
    void endActionRunsFromOneSecondBeforeTheEnd();
    void doNothingRepeatsButPowerIsAskedOnce();
    void refusedPowerOffIsShown();
    void pausedEmptyAndDeviceProgress();
    void playPauseWithNothingOpen();
    void wheelAtTheTopOfTheVolume();
    void deferredSeekBar();
    void barMovesSilentlyVolumeDoesNot();
    void sliderWithoutRulerIsADottedBox();
    void sixFrameButtonFrames();
    void overlayShowsOneToTwoSeconds();
};

// With a length of 200 the action runs once the position, rounded to whole seconds, reaches 199.
// 198 falls short, and 198.6 rounds to 199 and runs.
void TransportTest::endActionRunsFromOneSecondBeforeTheEnd_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("runs");
    QTest::newRow("198 of 200") << 198.0 << false;
    QTest::newRow("198.6 rounds to 199") << 198.6 << true;
    QTest::newRow("199 of 200") << 199.0 << true;
    QTest::newRow("at the end") << 200.0 << true;
}

void TransportTest::endActionRunsFromOneSecondBeforeTheEnd() {
    QFETCH(double, position);
    QFETCH(bool, runs);
    RecordingView view;
    PowerRecorder power;
    TTransport transport(view, power);
    transport.SetLength(200);
    transport.SetAfterPlayback(TAfterPlayback::ClosePlayer);
    // The same tick shows the rounded position, so for 198.6 the label reads 199.
    transport.Tick(playing(position, 200));
    QCOMPARE(view.calls.contains(QStringLiteral("close")), runs);
    QCOMPARE(view.progress, TProgressState::Normal);
    QCOMPARE(view.progressMaximum, 200);
    QCOMPARE(view.label1, std::llround(position));

    // A medium of unknown length (maximum 0) never ends by this test.
    RecordingView unknown;
    TTransport live(unknown, power);
    live.SetAfterPlayback(TAfterPlayback::ClosePlayer);
    live.Tick(playing(position, 0));
    QVERIFY(!unknown.calls.contains(QStringLiteral("close")));
    // Learnt while playing, it becomes the seek bar's maximum.
    live.Tick(playing(position, 250));
    QCOMPARE(unknown.lengths, QList<int64_t>{250});
}

// With no end action set, each tick at the end only shows the play button in state 0, again on
// every tick.
void TransportTest::doNothingRepeatsButPowerIsAskedOnce() {
    RecordingView view;
    PowerRecorder power;
    TTransport transport(view, power);
    transport.SetLength(200);
    transport.Tick(playing(199.5, 200));
    transport.Tick(playing(199.7, 200));
    QCOMPARE(view.calls, (QStringList{"button 0", "button 0"}));

    // Powering off is requested once for the medium, not every 200 ms.
    transport.SetAfterPlayback(TAfterPlayback::Shutdown);
    // Two ticks past 199 ask for power-off once, because the request is remembered for the medium.
    transport.Tick(playing(199.8, 200));
    transport.Tick(playing(199.9, 200));
    QCOMPARE(power.calls, QStringList{"poweroff"});
    // Nothing open, then the next medium's end asks again.
    transport.Tick(TChannelReading{});
    transport.SetAfterPlayback(TAfterPlayback::Restart);
    transport.Tick(playing(200, 200));
    QCOMPARE(power.calls, (QStringList{"poweroff", "reboot"}));
    // No errors appear, since the recorder answers with an empty string.
    QVERIFY(view.errors.isEmpty());

    // Looping the current file moves the bar back to 0.
    transport.SetAfterPlayback(TAfterPlayback::LoopCurrent);
    // With LoopCurrent the end puts the bar back at 0, both in the transport and in the view.
    transport.Tick(playing(200, 200));
    QCOMPARE(transport.barValue(), 0);
    QCOMPARE(view.bar, 0);
}

void TransportTest::refusedPowerOffIsShown() {
    RecordingView view;
    PowerRecorder power;
    power.answer = QStringLiteral("Interactive authentication required.");
    TTransport transport(view, power);
    transport.SetLength(10);
    transport.SetAfterPlayback(TAfterPlayback::Shutdown);
    // Two ticks reach the end, yet the refusal text is shown once, because power-off is requested
    // once.
    transport.Tick(playing(10, 10));
    transport.Tick(playing(10, 10));
    QCOMPARE(view.errors, QStringList{power.answer});
}

void TransportTest::pausedEmptyAndDeviceProgress() {
    RecordingView view;
    PowerRecorder power;
    TTransport transport(view, power);
    transport.SetLength(100);
    // A paused reading at 42.4 without video: progress Paused at 42, bar and label at 42, and the
    // video host hidden.
    TChannelReading paused = playing(42.4, 100);
    paused.state = NERLA_STATE_PAUSED;
    paused.hasVideo = false;
    transport.Tick(paused);
    QCOMPARE(view.progress, TProgressState::Paused);
    QCOMPARE(view.progressValue, 42);
    QCOMPARE(view.bar, 42);
    QCOMPARE(view.label1, 42);
    QVERIFY(view.calls.contains(QStringLiteral("hide host")));  // no video

    // A device of unknown length (0) that is playing shows Indeterminate progress but still a
    // position, 5.2 shown as 5; paused, it shows no progress at all.
    transport.Tick(playing(5.2, 0, true));
    QCOMPARE(view.progress, TProgressState::Indeterminate);
    QCOMPARE(view.label1, 5);
    TChannelReading devicePaused = playing(6, 0, true);
    devicePaused.state = NERLA_STATE_PAUSED;
    transport.Tick(devicePaused);
    QCOMPARE(view.progress, TProgressState::None);

    view.calls.clear();
    // With nothing open the view gets, in this order, the empty view, play button 0 and the hidden
    // host, and progress is None.
    transport.Tick(TChannelReading{});
    QCOMPARE(view.progress, TProgressState::None);
    QCOMPARE(view.calls, (QStringList{"empty", "button 0", "hide host"}));
}

void TransportTest::playPauseWithNothingOpen() {
    RecordingView view;
    PowerRecorder power;
    TTransport transport(view, power);
    // With no playlist starter set, the call does nothing.
    transport.PlayPause(0);  // no playlist at all
    int started = 0;
    transport.SetPlaylistStarter([&started] {
        ++started;
        return false;  // empty
    });
    // With a starter that reports an empty playlist, play/pause tries it once and then shows
    // nothing: no view calls and no overlay.
    transport.PlayPause(0);
    QCOMPARE(started, 1);
    QVERIFY(view.calls.isEmpty());
    QVERIFY(view.overlays.isEmpty());
}

void TransportTest::wheelAtTheTopOfTheVolume() {
    QuietPlayerView view;
    TViewControl control;
    TMediaSession session(view, control);
    QStringList overlays;
    // The overlay text is built only when the level differs, so a wheel step clamped at the top
    // adds nothing.
    connect(&session, &TMediaSession::volumeChanged, this, [&overlays](int level, bool differs) {
        if (differs) {
            overlays << QStringLiteral("Volume: %1").arg(level);
        }
    });
    // From 99 one notch up clamps at 100, and the next notch stays at 100 with no overlay. Two
    // notches down give 94, three per notch; a negative volume clamps to 0.
    session.SetVolume(99);
    overlays.clear();
    session.WheelVolume(1);
    QCOMPARE(session.volume(), 100);
    session.WheelVolume(1);
    QCOMPARE(session.volume(), 100);
    QCOMPARE(overlays, QStringList{"Volume: 100"});
    session.WheelVolume(-2);
    QCOMPARE(session.volume(), 94);
    session.SetVolume(-20);
    QCOMPARE(session.volume(), 0);
}

// The track is 200 pixels plus the thumb's 12, hence 212 wide. A press at x 50 gives a pending
// value of 25 of 100 and x 120 gives 60; OnChange fires on the press and on the release, not on
// the move.
void TransportTest::deferredSeekBar() {
    TPNGSlider bar;
    bar.setObjectName(QStringLiteral("Bar"));
    const int thumb = 12;
    bar.LoadBitmaps(solid(200 + thumb, 14, Qt::darkGray), solid(thumb, 14, Qt::white),
                    solid(200 + thumb, 14, Qt::blue));
    bar.SetThumb2(solid(thumb, 14, Qt::yellow));
    bar.SetDeferred(true);
    bar.SetRange(0, 100);
    QCOMPARE(bar.size(), QSize(212, 14));
    QSignalSpy changes(&bar, &TPNGSlider::OnChange);

    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(50, 7));
    QCOMPARE(bar.PendingValue(), 25);
    QCOMPARE(bar.Value(), 0);
    QCOMPARE(changes.count(), 1);
    QTest::mouseMove(&bar, QPoint(120, 7));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(bar.PendingValue(), 60);
    // Deferred, the value changes only on release; until then only PendingValue moves.
    QCOMPARE(bar.Value(), 0);  // the thumb stays put
    // The second thumb follows the pending value.
    const QImage drawn = bar.grab().toImage();
    // The second thumb is drawn at the pending value, so its yellow shows at x 126, half a thumb
    // past 120.
    QCOMPARE(drawn.pixelColor(120 + thumb / 2, 7), QColor(Qt::yellow));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(120, 7));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(bar.Value(), 60);
    // Past the end the value stays at the maximum.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(400, 7));
    QCOMPARE(bar.PendingValue(), 100);
}

// The slider's behaviour follows its object name: "Bar" moves without OnChange, while "VolumeBar"
// emits it and clamps to 100.
void TransportTest::barMovesSilentlyVolumeDoesNot() {
    TPNGSlider bar;
    bar.setObjectName(QStringLiteral("Bar"));
    TPNGSlider volume;
    volume.setObjectName(QStringLiteral("VolumeBar"));
    QSignalSpy barChanges(&bar, &TPNGSlider::OnChange);
    QSignalSpy volumeChanges(&volume, &TPNGSlider::OnChange);
    bar.SetValue(40);
    volume.SetValue(40);
    QCOMPARE(bar.Value(), 40);
    QCOMPARE(barChanges.count(), 0);
    QCOMPARE(volumeChanges.count(), 1);
    volume.SetValue(250);  // clamped
    QCOMPARE(volume.Value(), 100);
}

void TransportTest::sliderWithoutRulerIsADottedBox() {
    TPNGSlider slider;
    // Without bitmaps the slider takes 200 by 30.
    QCOMPARE(slider.size(), QSize(200, 30));
    const QImage drawn = slider.grab().toImage();
    // A dotted outline: some border pixels drawn, some not.
    int inked = 0;
    // Counts top-row pixels that differ from the middle of the box. A solid line or no outline
    // would give all or none, so a count between 20 and 180 means a dotted one.
    for (int x = 0; x < 200; ++x) {
        inked += drawn.pixelColor(x, 0) != drawn.pixelColor(100, 15);
    }
    QVERIFY(inked > 20 && inked < 180);
}

void TransportTest::sixFrameButtonFrames() {
    // Frames in six colours, so the drawn one can be told.
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    // Six 30-pixel frames side by side; with SetStates(1) the button takes one frame's size, 30 by
    // 20.
    QImage strip(6 * 30, 20, QImage::Format_ARGB32);
    QPainter painter(&strip);
    for (int f = 0; f < 6; ++f) {
        painter.fillRect(f * 30, 0, 30, 20, colours[f]);
    }
    painter.end();
    TPlumoButton button;
    button.SetStates(1);
    button.SetPngImg(strip);
    QCOMPARE(button.size(), QSize(30, 20));
    // Frame choice as checked here: state 2 with the pointer over it (Vis 1) draws frame 4, Vis 0
    // draws frame 5 and disabled draws frame 3; state 1 with Vis 2 draws frame 2.
    button.SetState(2);
    button.Vis(1);  // the pointer over it
    QCOMPARE(button.CurrentFrame(), 4);
    QCOMPARE(button.grab().toImage().pixelColor(15, 10), colours[4]);
    button.Vis(0);
    QCOMPARE(button.grab().toImage().pixelColor(15, 10), colours[5]);
    button.setEnabled(false);
    QCOMPARE(button.CurrentFrame(), 3);
    button.setEnabled(true);
    button.SetState(1);
    button.Vis(2);
    QCOMPARE(button.grab().toImage().pixelColor(15, 10), colours[2]);
    // A four-frame strip shows the visual state itself.
    QCOMPARE(TPlumoButton::FrameIndex(0, 2, 1), 1);
    QCOMPARE(TPlumoButton::FrameIndex(0, 1, 3), 3);
}

void TransportTest::overlayShowsOneToTwoSeconds() {
    TFormVideoWindow host;
    host.resize(320, 200);
    // Shown, so that isVisible on the overlay tells whether it is up.
    host.show();
    host.SetOverlay(QStringLiteral("Paused"));
    QVERIFY(host.overlay()->isVisible());
    // Showing the overlay starts Timer2, and one tick passes before the next text.
    QVERIFY(host.Timer2().running());
    host.Timer2().Tick();
    // A second overlay replaces the text and starts the count again.
    host.SetOverlay(QStringLiteral("Volume: 100"));
    QCOMPARE(host.overlay()->text(), QStringLiteral("Volume: 100"));
    host.Timer2().Tick();
    QVERIFY(host.overlay()->isVisible());
    host.Timer2().Tick();
    QVERIFY(!host.overlay()->isVisible());
    QVERIFY(!host.Timer2().running());

    // The pointer in full screen: hidden at the second tick after the last
    // movement; windowed it never hides.
    host.PointerMoved(true);
    host.Timer1().Tick();
    host.PointerMoved(true);
    host.Timer1().Tick();
    QVERIFY(!host.pointerHidden());
    host.Timer1().Tick();
    QVERIFY(host.pointerHidden());
    QCOMPARE(host.cursor().shape(), Qt::BlankCursor);
    // Leaving full screen shows the pointer and stops the timer.
    host.PointerMoved(false);
    QVERIFY(!host.pointerHidden());
    QVERIFY(!host.Timer1().running());
}

QTEST_MAIN(TransportTest)
#include "transport_test.moc"
