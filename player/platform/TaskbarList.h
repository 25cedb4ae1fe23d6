// The desktop taskbar's operations for one window: progress, overlay icon and
// the thumbnail toolbar. TfspTaskbarMgr drives them; the desktop's own
// implementation is TDesktopTaskbarList, tests use a recorder.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <cstdint>

class QWidget;

// Progress flags of the taskbar button.
enum : uint32_t {
    TBPF_NOPROGRESS = 0,
    TBPF_INDETERMINATE = 0x1,
    TBPF_NORMAL = 0x2,
    TBPF_ERROR = 0x4,
    TBPF_PAUSED = 0x8,
};

// Flags of a thumbnail button, passed on bit for bit.
enum : uint32_t {
    THBF_ENABLED = 0,
    THBF_DISABLED = 0x1,
    THBF_DISMISSONCLICK = 0x2,
    THBF_NOBACKGROUND = 0x4,
    THBF_HIDDEN = 0x8,
    THBF_NONINTERACTIVE = 0x10,
};

// One thumbnail button as the taskbar receives it.
struct TThumbButtonInfo {
    int id = -1;
    int imageIndex = -1;  // -1: none
    QIcon icon;
    QString tip;  // empty unless the hint is shown
    uint32_t flags = THBF_ENABLED;
    bool operator==(const TThumbButtonInfo&) const = default;
};

class ITaskbarList {
  public:
    virtual ~ITaskbarList() = default;
    // False where the desktop has no taskbar to talk to; then nothing is called.
    virtual bool HrInit() = 0;
    virtual void SetProgressState(QWidget* window, uint32_t flag) = 0;
    virtual void SetProgressValue(QWidget* window, uint64_t value, uint64_t maximum) = 0;
    // An empty icon removes the overlay.
    virtual void SetOverlayIcon(QWidget* window, const QIcon& icon) = 0;
    virtual void ThumbBarAddButtons(QWidget* window, const QList<TThumbButtonInfo>& buttons) = 0;
    virtual void ThumbBarUpdateButtons(QWidget* window, const QList<TThumbButtonInfo>& buttons) = 0;
};
