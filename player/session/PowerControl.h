// Powering the computer off or restarting it. The transport holds the
// interface; the desktop's implementation is platform/LogindPower, tests give
// it a recorder.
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
