// Powering the computer off or restarting it through logind on the system bus.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "session/PowerControl.h"

class TLogindPower : public IPowerControl {
  public:
    // On the system bus, or on `bus` (a test's stand-in for logind).
    TLogindPower() = default;
    explicit TLogindPower(const QDBusConnection& bus) : bus_(bus) {}

    QString PowerOff() override;
    QString Reboot() override;

  private:
    QString Call(const char* method) const;

    std::optional<QDBusConnection> bus_;
};
