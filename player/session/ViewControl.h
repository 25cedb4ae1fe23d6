// The view the user chose, as one value (view mode, eye swap, eye
// separation, the NVIDIA choice), and the commands that change it. Menus,
// keys and settings change it here; the current channel follows it through
// `viewValue`, and the menus show it through `changed`.
#pragma once

#include <QObject>

#include "nerla.h"

struct TViewState {
    static constexpr int kEyeMin = 9700;
    static constexpr int kEyeMax = 10300;
    static constexpr int kEyeDefault = 10000;
    static constexpr int kEyeStep = 50;

    int mode = NERLA_VIEW_ORIGINAL;
    bool swapped = false;
    // The eye factor's attribute value, kEyeMin..kEyeMax (factor * 10000).
    int eyeSeparation = kEyeDefault;
    // "NVidia 3D Vision" chosen for the next open; a mode choice clears it.
    bool nvidia = false;

    bool operator==(const TViewState&) const = default;
    int swapValue() const { return swapped ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF; }
};

class TViewControl : public QObject {
    Q_OBJECT
  public:
    explicit TViewControl(QObject* parent = nullptr) : QObject(parent) {}

    const TViewState& state() const { return state_; }

    // Out-of-range modes are ignored.
    void SelectMode(int mode);
    void SetSwapped(bool swapped);
    // Already chosen: nothing changes.
    void ChooseNvidia();
    void IncreaseEyeSeparation();
    void DecreaseEyeSeparation();

  signals:
    void changed(const TViewState& state);
    // One attribute value for the current channel.
    void viewValue(int value);
    // "NVidia 3D Vision" was chosen (it takes effect at the next open).
    void nvidiaChosen();

  private:
    void SetEyeSeparation(int value);

    TViewState state_;
};
