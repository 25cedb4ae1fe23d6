// A one-second timer that fires `expired` at its second tick after the last
// Restart(). A restart while running resets the count but keeps the timer's
// rhythm, so expiry comes one to two seconds after it (the overlay and the
// full-screen pointer use it).
#pragma once

#include <QObject>
#include <QTimer>

class TTickCountdown : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTickMs = 1000;
    static constexpr int kTicks = 2;

    explicit TTickCountdown(QObject* parent = nullptr);

    void Restart();
    void Stop();
    bool running() const { return timer_.isActive(); }
    int period() const { return period_; }
    // One tick of the timer (public for tests that drive the rhythm).
    void Tick();

  signals:
    void expired();

  private:
    QTimer timer_;
    int period_ = 0;
};
