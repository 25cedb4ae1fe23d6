// Keeps the desktop from going idle or suspending while the player runs,
// through the session D-Bus: org.freedesktop.ScreenSaver.Inhibit, or the
// desktop portal's Inhibit where that service is missing. The request lasts
// as long as the process. Without a session bus or either service nothing
// happens; start-up never waits for an answer.
#pragma once

#include <QObject>

class TIdleInhibitor : public QObject {
    Q_OBJECT
  public:
    explicit TIdleInhibitor(QObject* parent = nullptr) : QObject(parent) {}
    // Sends the request; the answers arrive later on the event loop.
    void Inhibit();
    // Whether a service accepted the request.
    bool active() const { return active_; }

  signals:
    void finished(bool accepted);

  private:
    void TryPortal();

    bool active_ = false;
    unsigned cookie_ = 0;
};
