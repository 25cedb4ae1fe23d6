// The view the user chose, as one value (view mode, eye swap, eye
// separation, the NVIDIA choice, the subtitles' depth), and the commands that
// change it. Menus, keys and settings change it here; the current channel
// follows it through `viewValue` and `subtitleDisparity`, and the menus show
// it through `changed`.
#pragma once

#include <QObject>

#include "nerla.h"

struct TViewState {
    static constexpr int kEyeMin = 9700;
    static constexpr int kEyeMax = 10300;
    static constexpr int kEyeDefault = 10000;
    static constexpr int kEyeStep = 50;
    // Subtitle depth in pixels of the picture between the two views' text;
    // even steps keep both views' share whole.
    static constexpr int kDepthMin = -40;
    static constexpr int kDepthMax = 40;
    static constexpr int kDepthStep = 2;

    int mode = NERLA_VIEW_ORIGINAL;
    bool swapped = false;
    // The eye factor's attribute value, kEyeMin..kEyeMax (factor * 10000).
    int eyeSeparation = kEyeDefault;
    // "NVidia 3D Vision" chosen for the next open; a mode choice clears it.
    bool nvidia = false;
    // Positive: the subtitles float in front of the screen; 0 on it.
    int subtitleDepth = 0;

    bool operator==(const TViewState&) const = default;
    int swapValue() const { return swapped ? NERLA_VIEW_SWAP_ON : NERLA_VIEW_SWAP_OFF; }
    // The disparity for the picture's first and second view: with the eyes
    // swapped the second view is the left eye's, so the text moves the
    // other way to keep its depth.
    int subtitleDisparity() const { return swapped ? -subtitleDepth : subtitleDepth; }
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
    void IncreaseSubtitleDepth();
    void DecreaseSubtitleDepth();
    // Kept within kDepthMin..kDepthMax (the settings file).
    void SetSubtitleDepth(int pixels);

  signals:
    void changed(const TViewState& state);
    // One attribute value for the current channel.
    void viewValue(int value);
    // The subtitles' disparity for the current channel (after the swap).
    void subtitleDisparity(int pixels);
    // "NVidia 3D Vision" was chosen (it takes effect at the next open).
    void nvidiaChosen();

  private:
    void SetEyeSeparation(int value);

    TViewState state_;
};
