// Waits for a channel's sound format to change after a switch of its sound
// stream (the new stream's format reaches the channel a moment later).
#pragma once

#include <QObject>
#include <QTimer>

#include "nerla.h"

class TAudioFormatWatch : public QObject {
    Q_OBJECT
  public:
    explicit TAudioFormatWatch(QObject* parent = nullptr);

    // Watches `channel` from its format now; a watch already running ends.
    void Start(NerlaHandle channel);
    bool watching() const { return timer_.isActive(); }

  signals:
    // The format differs from the one at Start.
    void changed();

  private:
    void Poll();

    static constexpr int kPollMs = 50;
    static constexpr int kGiveUpMs = 5000;
    NerlaHandle channel_ = 0;
    NerlaChannelInfo start_{};
    int waited_ = 0;
    QTimer timer_;
};
