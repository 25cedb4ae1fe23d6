// The audio-effects window: a ten-band graphic equaliser with presets and a
// preamp, run over the current channel's audio while "Enable" is on.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "session/EqualizerHook.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

class TForm9 : public QWidget {
    Q_OBJECT
  public:
    // `channel` answers the current channel.
    explicit TForm9(QWidget* parent = nullptr, std::function<NerlaHandle()> channel = {});
    ~TForm9() override;

    TEqualizerHook& hook() { return hook_; }
    // The hook on the current channel, on or off.
    void EnableEq(bool enable);
    bool EqEnabled() const { return hook_.EqEnabled(); }
    // A new channel was opened: the hook goes on it while "Enable" is ticked,
    // also after a film without sound, on which it could not be installed.
    void ChannelOpened();

    QSlider* eq(int band) const { return eq_[band]; }
    QLabel* lab(int band) const { return lab_[band]; }
    QSlider* TrackBar1() const { return preamp_; }
    QComboBox* cmbEqualizerPreset() const { return presets_; }
    QCheckBox* CheckBox1() const { return enable_; }
    void btnResetPresetClick();

  private:
    void eq0Change();
    void cmbEqualizerPresetChange(int index);

    std::function<NerlaHandle()> channel_;
    TEqualizerHook hook_;
    std::array<QSlider*, TEqualizerHook::kBands> eq_{};
    std::array<QLabel*, TEqualizerHook::kBands> lab_{};
    QSlider* preamp_ = nullptr;
    QComboBox* presets_ = nullptr;
    QCheckBox* enable_ = nullptr;
    bool fPresetChange = false;
};
