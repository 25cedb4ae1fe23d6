/*
 * Builds a tool window of selectable labels that describe the channel answered by the supplied
 * function, and keeps two of them current while it exists. Fill sets the fixed fields, both at
 * construction and whenever the owner calls it again. A 30 ms timer refreshes the current frame
 * and the layout, but only while the channel plays. The window deletes itself when closed.
 */
#include "FormFileInfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "session/FileInfo.h"

TFormFileInfo::TFormFileInfo(QWidget* owner, std::function<NerlaHandle()> channel)
    : QWidget(owner, Qt::Tool), channel_(std::move(channel)) {
    setWindowTitle(QStringLiteral("File Info"));
    setObjectName(QStringLiteral("FileInfo"));
    // Closing deletes the window, so any holder must expect its pointer to go.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* group = new QGroupBox(QStringLiteral("File Info"), this);
    auto* fields = new QFormLayout(group);
    auto value = [group] {
        auto* label = new QLabel(group);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(160);
        return label;
    };
    width_ = value();
    height_ = value();
    avgFrame_ = value();
    audioInfo_ = value();
    currentFrame_ = value();
    layout_ = value();
    // The layout label is widened in advance to fit a long sample text, because the window's size
    // is fixed below and would not grow for longer text.
    layout_->setMinimumWidth(layout_->fontMetrics().horizontalAdvance(
        QStringLiteral("Top/bottom, still looking at the picture")));
    fields->addRow(QStringLiteral("Width:"), width_);
    fields->addRow(QStringLiteral("Height:"), height_);
    fields->addRow(QStringLiteral("AvgFrame:"), avgFrame_);
    fields->addRow(QStringLiteral("Audio Info:"), audioInfo_);
    fields->addRow(QStringLiteral("Current Frame:"), currentFrame_);
    fields->addRow(QStringLiteral("Layout:"), layout_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // Filled before sizing, so that the fixed size fits the first channel's texts.
    Fill();
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Refreshes every 30 ms from construction until the window is deleted.
    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, &TFormFileInfo::Timer1Timer);
    timer_.start();
}

void TFormFileInfo::Fill() {
    const corvane::TFileInfoTexts texts = corvane::fileInfoTexts(channel_ ? channel_() : 0);
    width_->setText(texts.width);
    height_->setText(texts.height);
    avgFrame_->setText(texts.avgFrame);
    audioInfo_->setText(texts.audioInfo);
    layout_->setText(texts.layout);
}

void TFormFileInfo::Timer1Timer() {
    const NerlaHandle channel = channel_ ? channel_() : 0;
    // Nothing is updated while paused or stopped, so the last values stay shown.
    if (corvane::channelPlaying(channel)) {
        // The frame number is derived from the frame-rate text already shown, so Fill has to run
        // first.
        currentFrame_->setText(corvane::currentFrameText(avgFrame_->text(), channel));
        layout_->setText(corvane::layoutText(channel));
    }
}
