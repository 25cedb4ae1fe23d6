// Powering the computer off or restarting it, through logind on the system
// bus. The transport holds the interface; tests give it a recorder.
#pragma once

#include <QString>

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
    QString PowerOff() override;
    QString Reboot() override;

  private:
    static QString Call(const char* method);
};
