// The colour-controls dialog: brightness, contrast, hue and saturation of
// the current channel's picture, as track bars in tenths of the engine's
// units.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "nerla.h"

class QSlider;

class TForm11 : public QDialog {
    Q_OBJECT
  public:
    // The kinds in their order: brightness, contrast, hue, saturation.
    static constexpr std::array<int32_t, 4> kKinds = {1, 2, 4, 8};

    // `channel` answers the current channel.
    explicit TForm11(QWidget* parent = nullptr, std::function<NerlaHandle()> channel = {});

    // Reads the four ranges of the current channel into the track bars and
    // sends their defaults; with no channel nothing changes.
    void SetColorRange();
    QSlider* TrackBar(int32_t kind) const;

  private:
    std::function<NerlaHandle()> channel_;
    std::array<QSlider*, 4> bars_{};
};
