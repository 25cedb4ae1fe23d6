/*
 * Builds the bar under the video: a fixed-height frame whose layout centres a fixed 497×39 strip
 * between two equal stretches, and fills that strip left to right with play, position label, seek
 * bar, length label, 3D button, volume bar and full-screen button. The controls act outward by
 * calling the player core or popping up the view-mode menu. The Show methods act inward, writing
 * readings into the widgets without calling the core.
 */
#include "ControlBar.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "session/PlayerCore.h"
#include "session/TimeText.h"
#include "widgets/PlumoButton.h"
#include "widgets/PngSlider.h"
#include "widgets/StyleSheet.h"

using corvane::skin;
using corvane::timeText;

// core_ is held by reference and viewModes is captured by reference in a click handler, so both
// must outlive the bar.
TControlBar::TControlBar(TPlayerCore& core, QMenu& viewModes, QWidget* parent)
    : QFrame(parent), core_(core) {
    setObjectName(QStringLiteral("Panel2"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* centre = new QHBoxLayout(this);
    // With kHeight 42, the top margin of 2 and the bottom margin of 1 leave exactly 39 pixels, the
    // height of Panel3.
    centre->setContentsMargins(0, 2, 0, 1);
    panel3_ = new QWidget(this);
    panel3_->setObjectName(QStringLiteral("Panel3"));
    panel3_->setFixedSize(497, 39);
    // The two equal stretches keep Panel3 centred at its fixed width however wide the frame grows.
    centre->addStretch(1);
    centre->addWidget(panel3_);
    centre->addStretch(1);

    auto* row = new QHBoxLayout(panel3_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(5);
    playBtn_ = new TPlumoButton(panel3_);
    playBtn_->setObjectName(QStringLiteral("PlayBtn"));
    playBtn_->SetStates(1);
    playBtn_->SetPngImg(skin("play_strip"));
    playBtn_->SetState(0);
    playBtn_->setToolTip(QStringLiteral("Play/Pause"));
    // The button only sends the command; its picture state is set from outside through
    // ShowPlayButton.
    connect(playBtn_, &TPlumoButton::clicked, &core_, &TPlayerCore::PlayPause);
    label1_ = new QLabel(timeText(0), panel3_);
    label1_->setObjectName(QStringLiteral("Label1"));
    bar_ = new TPNGSlider(panel3_);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->LoadBitmaps(skin("bar_ruler"), skin("thumb"), skin("bar_progress"));
    bar_->SetThumb2(skin("thumb2"));
    bar_->SetDeferred(true);
    // An empty range until ShowLength or ShowDeviceLength gives the real one.
    bar_->SetRange(0, 0);
    // While dragging, the tip shows the second under the thumb as time text with surrounding
    // whitespace removed.
    bar_->SetDragTip([](int64_t seconds) { return timeText(seconds).trimmed(); });
    connect(bar_, &TPNGSlider::OnChange, this, &TControlBar::BarChange);
    label2_ = new QLabel(timeText(0), panel3_);
    label2_->setObjectName(QStringLiteral("Label2"));
    plumoButton1_ = new TPlumoButton(panel3_);
    plumoButton1_->setObjectName(QStringLiteral("PlumoButton1"));
    plumoButton1_->SetPngImg(skin("button_strip"));
    plumoButton1_->SetManualState(true);
    plumoButton1_->SetText(QStringLiteral("3D"));
    plumoButton1_->setToolTip(QStringLiteral("View Mode"));
    connect(plumoButton1_, &TPlumoButton::clicked, this,
            [&viewModes] { viewModes.popup(QCursor::pos()); });
    volumeBar_ = new TPNGSlider(panel3_);
    volumeBar_->setObjectName(QStringLiteral("VolumeBar"));
    volumeBar_->LoadBitmaps(skin("volume_ruler"), skin("thumb"), skin("volume_progress"));
    volumeBar_->SetRange(0, 100);
    volumeBar_->SetValue(100);
    volumeBar_->setToolTip(QStringLiteral("Volume"));
    // The volume bar's range is 0 to 100, so its value always fits the int the core takes.
    connect(volumeBar_, &TPNGSlider::OnChange, this,
            [this] { core_.SetVolume(static_cast<int>(volumeBar_->Value())); });
    fullscreenBtn_ = new TPlumoButton(panel3_);
    fullscreenBtn_->setObjectName(QStringLiteral("fullscreen_btn"));
    fullscreenBtn_->SetPngImg(skin("fullscreen_strip"));
    fullscreenBtn_->SetManualState(true);
    fullscreenBtn_->setToolTip(QStringLiteral("Fullscreen"));
    connect(fullscreenBtn_, &TPlumoButton::clicked, this, &TControlBar::fullScreenClicked);
    // Both labels get the width of " 00:00:00", so changing time text never resizes them or shifts
    // the seek bar.
    for (QLabel* label : {label1_, label2_}) {
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral(" 00:00:00")));
        label->setAlignment(Qt::AlignCenter);
    }
    // The order of this list is the order of the controls on screen.
    for (QWidget* control : std::initializer_list<QWidget*>{
             playBtn_, label1_, bar_, label2_, plumoButton1_, volumeBar_, fullscreenBtn_}) {
        row->addWidget(control);
    }
}

// During a drag only the seek runs. On a press or a release the transport is first told the bar's
// value, and then the seek goes to the pending value.
void TControlBar::BarChange() {
    // Deferred: a press and a release seek to the pending value; the
    // release also makes it the bar's value.
    if (!bar_->dragging()) {
        core_.transport().BarReleased(bar_->Value());
    }
    core_.SeekTo(static_cast<double>(bar_->PendingValue()));
}

// Resets the thumb to 0 for the new range. For example, 5400 gives a range of 0..5400 and the
// length label timeText(5400).
void TControlBar::ShowLength(int64_t seconds) {
    bar_->SetRange(0, seconds);
    bar_->SetValue(0);
    label2_->setText(timeText(seconds));
}

// A range of 0..0 leaves the seek bar nothing to move over.
void TControlBar::ShowDeviceLength() {
    bar_->SetRange(0, 0);
    bar_->SetValue(0);
    label2_->setText(QStringLiteral("Device"));
}

// Moves only the thumb; the position label is updated separately through ShowPosition.
void TControlBar::ShowBarValue(int64_t seconds) {
    bar_->SetValue(seconds);
}

void TControlBar::ShowPosition(int64_t seconds) {
    label1_->setText(timeText(seconds));
}

void TControlBar::ShowPlayButton(int state) {
    playBtn_->SetState(state);
}

void TControlBar::ShowVolume(int level) {
    volumeBar_->SetValue(level);
}
