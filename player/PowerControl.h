// Powering the computer off or restarting it, through logind on the system
// bus. The transport holds the interface; tests give it a recorder.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

class IPowerControl {
  public:
    virtual ~IPowerControl() = default;
    // Each returns an empty string when the request was accepted, else the
    // error text.
    virtual QString PowerOff() = 0;
    virtual QString Reboot() = 0;
};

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
