/*
 * Builds a window of ten vertical band sliders, each with a decibel label and a frequency caption,
 * plus a preamp slider, a preset list, a reset button and an enable box, all feeding one equaliser
 * hook. A change to any band slider goes through eq0Change, which relabels every band and hands
 * all ten positions to the hook at once. Choosing a preset sets the sliders with their signals
 * blocked and then runs eq0Change once, while fPresetChange keeps the list's selection. The enable
 * box and ChannelOpened put the hook on whatever channel the supplied function answers, or on 0
 * when there is no function.
 */
#include "Form9.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A preset's caption in the list and its ten band positions in the sliders' -100..100 range, with
// band i captioned by kFrequencies[i].
struct Preset {
    const char* name;
    std::array<int, TEqualizerHook::kBands> bands;
};

// Kept in list order, because a preset's index here is also its index in cmbEqualizerPreset and
// cmbEqualizerPresetChange relies on that. Entry 0 is all zeros, and Reset selects it.
const Preset kPresets[] = {
    {"(Default)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Classical", {0, 0, 0, 0, 0, -10, 40, 40, 40, 50}},
    {"Club", {0, 0, -10, -20, -20, -20, -10, 0, 0, 0}},
    {"Dance", {-50, -40, -20, 5, 0, 20, 30, 20, 0, 0}},
    {"Full Bass", {-50, -50, -50, -30, -10, 10, 30, 50, 50, 50}},
    {"Full Bass & Treble", {-30, -20, 0, 30, 20, -10, -40, -50, -50, -50}},
    {"Full Treble", {50, 50, 50, 20, -10, -50, -80, -80, -80, -90}},
    {"Laptop", {-15, -50, -25, 20, 10, -5, -15, -30, -50, -60}},
    {"Large Hall", {-50, -50, -30, -20, 0, 20, 30, 30, 0, 0}},
    {"Live", {30, 0, -10, -15, -20, -20, -10, -5, -5, 0}},
    {"Loudness", {-90, -70, -50, -20, 0, -10, -20, -50, -70, -90}},
    {"Party", {-30, -30, 0, 0, 0, 0, 0, 0, -30, -30}},
    {"Pop", {10, -15, -25, -25, -15, 10, 20, 20, 10, 10}},
    {"Reggae", {0, 0, 5, 30, 0, -30, -30, 0, 0, 0}},
    {"Rock", {-40, -30, 30, 40, 20, -20, -40, -40, -40, -40}},
    {"Ska", {10, 20, 10, 0, -10, -20, -30, -35, -30, -25}},
    {"Soft", {-15, -5, 5, 15, 5, -15, -30, -40, -45, -50}},
    {"Soft Rock", {-15, -15, -10, 5, 15, 25, 15, 5, -10, -30}},
    {"Techno", {-30, -30, 0, 30, 20, 0, -20, -30, -30, -20}},
};

// The caption under band i. The constructor's loop indexes this array by band, so it needs one
// entry for each of the kBands bands.
const char* const kFrequencies[] = {"60", "170", "310", "600", "1k",
                                    "3k", "6k",  "12k", "14k", "16k"};

// A vertical track bar with its minimum at the top.
QSlider* trackBar(int minimum, int maximum, int position, QWidget* parent) {
    auto* bar = new QSlider(Qt::Vertical, parent);
    // Inverted appearance puts the minimum at the top, and inverted controls make keys and the
    // wheel move the handle the same way it is drawn.
    bar->setInvertedAppearance(true);
    bar->setInvertedControls(true);
    bar->setRange(minimum, maximum);
    bar->setValue(position);
    // A tick every 25 positions gives nine ticks across a band's -100..100 range.
    bar->setTickInterval(25);
    bar->setTickPosition(QSlider::TicksBothSides);
    return bar;
}

}  // namespace

TForm9::TForm9(QWidget* parent, std::function<NerlaHandle()> channel)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), channel_(std::move(channel)) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player : Audio Effects"));
    setFixedSize(429, 254);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* group = new QGroupBox(QStringLiteral(" Equalizer "), this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    for (int i = 0; i < TEqualizerHook::kBands; ++i) {
        lab_[i] = new QLabel(QStringLiteral("0"), group);
        lab_[i]->setObjectName(QStringLiteral("lab%1").arg(i));
        eq_[i] = trackBar(-100, 100, 0, group);
        eq_[i]->setObjectName(QStringLiteral("eq%1").arg(i));
        // All bands share one handler, which rereads all ten sliders, so it needs no band index.
        connect(eq_[i], &QSlider::valueChanged, this, &TForm9::eq0Change);
        auto* frequency = new QLabel(QString::fromLatin1(kFrequencies[i]), group);
        frequency->setFont(small);
        lab_[i]->setFont(small);
        grid->addWidget(lab_[i], 0, i, Qt::AlignHCenter);
        grid->addWidget(eq_[i], 1, i, Qt::AlignHCenter);
        grid->addWidget(frequency, 2, i, Qt::AlignHCenter);
    }
    layout->addWidget(group, 1);

    auto* sideBox = new QWidget(this);
    sideBox->setFixedWidth(124);
    auto* side = new QGridLayout(sideBox);
    side->setContentsMargins(0, 0, 0, 0);
    // The preamp runs 500..3000 and starts at 2000, and each change goes straight to the hook.
    preamp_ = trackBar(500, 3000, 2000, sideBox);
    preamp_->setObjectName(QStringLiteral("TrackBar1"));
    connect(preamp_, &QSlider::valueChanged, this,
            [this](int position) { hook_.SetPreamp(position); });
    side->addWidget(new QLabel(QStringLiteral("0"), sideBox), 0, 0, Qt::AlignHCenter);
    side->addWidget(preamp_, 1, 0, Qt::AlignHCenter);
    side->addWidget(new QLabel(QStringLiteral("Preamp"), sideBox), 2, 0, Qt::AlignHCenter);
    presets_ = new QComboBox(sideBox);
    presets_->setObjectName(QStringLiteral("cmbEqualizerPreset"));
    for (const Preset& preset : kPresets) {
        presets_->addItem(QString::fromLatin1(preset.name));
    }
    // activated fires only on a user's choice and not on setCurrentIndex, so the -1 set by
    // eq0Change and the reset's selection do not loop back into this handler.
    connect(presets_, &QComboBox::activated, this, &TForm9::cmbEqualizerPresetChange);
    auto* reset = new QPushButton(QStringLiteral("Reset"), sideBox);
    reset->setObjectName(QStringLiteral("btnResetPreset"));
    reset->setToolTip(QStringLiteral("Reset all Presets"));
    connect(reset, &QPushButton::clicked, this, &TForm9::btnResetPresetClick);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Preset"), sideBox), 1);
    presetRow->addWidget(reset);
    side->addLayout(presetRow, 3, 0);
    side->addWidget(presets_, 4, 0);
    enable_ = new QCheckBox(QStringLiteral("Enable"), sideBox);
    enable_->setObjectName(QStringLiteral("CheckBox1"));
    connect(enable_, &QCheckBox::clicked, this, &TForm9::EnableEq);
    side->addWidget(enable_, 5, 0);
    layout->addWidget(sideBox);

    // The start position was set before the connection above existed, so the hook is told it once
    // here.
    hook_.SetPreamp(preamp_->value());
    // Shows the default entry. setCurrentIndex does not emit activated, so the band positions stay
    // as built, all at 0.
    presets_->setCurrentIndex(0);
}

TForm9::~TForm9() {
    // The hook's state goes with this window: take it off the channel first.
    if (hook_.EqEnabled()) {
        hook_.EnableEq(channel_ ? channel_() : 0, false);
    }
}

void TForm9::EnableEq(bool enable) {
    // Without a channel function the hook is handed channel 0.
    hook_.EnableEq(channel_ ? channel_() : 0, enable);
}

void TForm9::ChannelOpened() {
    // Reapplies the box's state to the newly opened channel. If the box is unticked, this turns
    // the hook off on that channel.
    EnableEq(enable_->isChecked());
}

void TForm9::eq0Change() {
    // A user's slider move means no preset applies any longer, so the list shows no selection.
    // During a preset change the chosen entry stays selected.
    if (!fPresetChange) {
        presets_->setCurrentIndex(-1);
    }
    std::array<int, TEqualizerHook::kBands> positions{};
    for (int i = 0; i < TEqualizerHook::kBands; ++i) {
        positions[i] = eq_[i]->value();
        // The label shows the hook's decibel value for the position, not the raw slider value.
        lab_[i]->setText(QString::number(TEqualizerHook::BandDecibels(positions[i])));
    }
    // Any single change sends all ten positions to the hook together.
    hook_.SetBands(positions);
}

void TForm9::cmbEqualizerPresetChange(int index) {
    // Protects the preset table from the -1 "no selection" index and from anything past its end.
    if (index < 0 || index >= static_cast<int>(std::size(kPresets))) {
        return;
    }
    fPresetChange = true;
    for (int i = 0; i < TEqualizerHook::kBands; ++i) {
        // Signals are blocked so that setting ten sliders runs eq0Change once below, not ten times
        // with a half-applied preset. For example, "Classical" (index 1) sets band 6 to 40 and
        // band 9 to 50 before that single update.
        const QSignalBlocker quiet(eq_[i]);
        eq_[i]->setValue(kPresets[index].bands[i]);
    }
    eq0Change();
    fPresetChange = false;
}

void TForm9::btnResetPresetClick() {
    // The list is set here because the handler below is called directly, not through activated.
    presets_->setCurrentIndex(0);
    cmbEqualizerPresetChange(0);
}
