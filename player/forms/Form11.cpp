/*
 * Builds four sliders in the kKinds order; each move sends position/10 to whichever channel the
 * callback returns at that moment. SetColorRange rereads each kind's range from the engine, sets
 * bars with their signals blocked, and then sends each default itself.
 */
#include "Form11.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "session/VideoColors.h"

namespace {

// Each bar's range and start position are in tenths. For example, Contrast 0..128 starting at 64
// stands for 0.0..12.8 starting at 6.4.
struct Control {
    const char* caption;
    int minimum, maximum, position;  // before the first open
};

constexpr Control kControls[] = {
    {"Brightness", -128, 128, 0},
    {"Contrast", 0, 128, 64},
    {"HUE", -180, 180, 0},
    {"Saturation", 0, 128, 64},
};

}  // namespace

TForm11::TForm11(QWidget* parent, std::function<NerlaHandle()> channel)
    : QDialog(parent), channel_(std::move(channel)) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player : Video Color Controls"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Color Controls "), this);
    auto* grid = new QGridLayout(group);
    // Index i ties together a caption in kControls, a kind in kKinds and a slot in bars_; all
    // three hold four entries.
    for (int i = 0; i < 4; ++i) {
        const Control& control = kControls[i];
        auto* bar = new QSlider(Qt::Horizontal, group);
        bar->setObjectName(QString::fromLatin1(control.caption));
        bar->setRange(control.minimum, control.maximum);
        bar->setValue(control.position);
        bar->setMinimumWidth(260);
        const int32_t kind = kKinds[i];
        connect(bar, &QSlider::valueChanged, this, [this, kind](int position) {
            // The channel is asked for on each move rather than stored. Without a callback the
            // handle is 0.
            const NerlaHandle ch = channel_ ? channel_() : 0;
            // For example, position 64 sends 6.4f.
            corvane::setColorValue(ch, kind, static_cast<float>(position / 10.0));
        });
        grid->addWidget(new QLabel(QString::fromLatin1(control.caption), group), i, 0);
        grid->addWidget(bar, i, 1);
        bars_[i] = bar;
    }
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("Reset to default"), this);
    connect(reset, &QPushButton::clicked, this, &TForm11::SetColorRange);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The size is fixed at what the layout needs.
    setFixedSize(sizeHint());
}

// Linear search over kKinds; a kind not in it, such as 3, gives nullptr.
QSlider* TForm11::TrackBar(int32_t kind) const {
    for (size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i] == kind) {
            return bars_[i];
        }
    }
    return nullptr;
}

void TForm11::SetColorRange() {
    const NerlaHandle ch = channel_ ? channel_() : 0;
    if (ch == 0) {
        return;
    }
    for (size_t i = 0; i < kKinds.size(); ++i) {
        // A control the channel does not offer keeps its bar as it is.
        const std::optional<NerlaColorRange> range = corvane::colorRange(ch, kKinds[i]);
        if (!range) {
            continue;
        }
        QSlider* bar = bars_[i];
        // Blocking signals keeps setRange's clamping and setValue from sending intermediate values
        // through the slider handler.
        const QSignalBlocker quiet(bar);
        // Engine values are scaled by 10 and rounded. For example, a range of -1.0..1.0 becomes
        // -10..10.
        bar->setRange(static_cast<int>(std::lround(range->minimum * 10)),
                      static_cast<int>(std::lround(range->maximum * 10)));
        bar->setValue(static_cast<int>(std::lround(range->defaultValue * 10)));
        // The default goes to the channel even where the bar did not move.
        corvane::setColorValue(ch, kKinds[i], static_cast<float>(bar->value() / 10.0));
    }
}
