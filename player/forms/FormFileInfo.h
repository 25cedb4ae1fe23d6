// "File Info": the picture size, frame rate and sound format of the current
// channel, and the frame being played.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "nerla.h"

class TFormFileInfo : public QWidget {
    Q_OBJECT
  public:
    // `channel` answers the current channel.
    TFormFileInfo(QWidget* owner, std::function<NerlaHandle()> channel);

    // The fields for the current channel.
    void Fill();

    QLabel* Width() const { return width_; }
    QLabel* Height() const { return height_; }
    QLabel* AvgFrame() const { return avgFrame_; }
    QLabel* AudioInfo() const { return audioInfo_; }
    QLabel* CurrentFrame() const { return currentFrame_; }
    QLabel* Layout() const { return layout_; }

  private:
    void Timer1Timer();

    std::function<NerlaHandle()> channel_;
    QLabel* width_;
    QLabel* height_;
    QLabel* avgFrame_;
    QLabel* audioInfo_;
    QLabel* currentFrame_;
    QLabel* layout_;
    QTimer timer_;
};
