/*
 * Applies each view command to the one TViewState. It emits the value meant for the current
 * channel first, then `changed` with the whole state. Eye separation and subtitle depth go through
 * clamping setters, so repeated steps stop at the limits.
 */
#include "ViewControl.h"

#include <algorithm>

void TViewControl::SelectMode(int mode) {
    if (mode < 0 || mode >= NERLA_VIEW_MODE_END) {
        return;
    }
    // A mode choice also clears the NVIDIA choice, which the menus then see through `changed`.
    emit viewValue(mode);
    state_.mode = mode;
    state_.nvidia = false;
    emit changed(state_);
}

void TViewControl::SetSwapped(bool swapped) {
    state_.swapped = swapped;
    // The swap flips the sign of the subtitle disparity, so both values are sent again.
    emit viewValue(state_.swapValue());
    emit subtitleDisparity(state_.subtitleDisparity());
    emit changed(state_);
}

void TViewControl::ChooseNvidia() {
    if (state_.nvidia) {
        emit changed(state_);  // a click on the checked item changes nothing
        return;
    }
    emit nvidiaChosen();
    state_.nvidia = true;
    emit changed(state_);
}

void TViewControl::IncreaseEyeSeparation() {
    SetEyeSeparation(state_.eyeSeparation + TViewState::kEyeStep);
}

void TViewControl::DecreaseEyeSeparation() {
    SetEyeSeparation(state_.eyeSeparation - TViewState::kEyeStep);
}

void TViewControl::SetEyeSeparation(int value) {
    // Example: 10300 + 50 = 10350 clamps to 10300, so an increase at the top sends the same value
    // again.
    state_.eyeSeparation = std::clamp(value, TViewState::kEyeMin, TViewState::kEyeMax);
    emit viewValue(state_.eyeSeparation);
    emit changed(state_);
}

void TViewControl::IncreaseSubtitleDepth() {
    SetSubtitleDepth(state_.subtitleDepth + TViewState::kDepthStep);
}

void TViewControl::DecreaseSubtitleDepth() {
    SetSubtitleDepth(state_.subtitleDepth - TViewState::kDepthStep);
}

void TViewControl::SetSubtitleDepth(int pixels) {
    // Example: a settings value of 100 becomes 40, and -41 becomes -40.
    state_.subtitleDepth = std::clamp(pixels, TViewState::kDepthMin, TViewState::kDepthMax);
    emit subtitleDisparity(state_.subtitleDisparity());
    emit changed(state_);
}
