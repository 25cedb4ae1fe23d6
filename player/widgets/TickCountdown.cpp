/*
 * Counts one-second ticks and raises expired on the second tick after the last reset.
 */
#include "TickCountdown.h"

TTickCountdown::TTickCountdown(QObject* parent) : QObject(parent) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TTickCountdown::Tick);
}

void TTickCountdown::Restart() {
    // Only the count resets; a running timer keeps its phase.
    period_ = 0;
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void TTickCountdown::Stop() {
    timer_.stop();
    period_ = 0;
}

void TTickCountdown::Tick() {
    if (++period_ >= kTicks) {
        Stop();
        emit expired();
    }
}
