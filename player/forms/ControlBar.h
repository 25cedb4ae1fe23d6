// The control bar under the video ("Panel2", its centred strip "Panel3"):
// play/pause, the time labels and the seek bar, the 3D button, the volume and
// the full-screen button. Its controls run the player core's commands; the
// main window shows the transport's readings on it.
#pragma once

#include <QFrame>
#include <cstdint>

class QLabel;
class QMenu;
class TPNGSlider;
class TPlayerCore;
class TPlumoButton;

class TControlBar : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kHeight = 42;

    // `viewModes` pops up under the 3D button.
    TControlBar(TPlayerCore& core, QMenu& viewModes, QWidget* parent = nullptr);

    QWidget* Panel3() const { return panel3_; }
    TPlumoButton* PlayBtn() const { return playBtn_; }
    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    TPNGSlider* Bar() const { return bar_; }
    TPNGSlider* VolumeBar() const { return volumeBar_; }

    // The seek bar's maximum (value 0) and the length label.
    void ShowLength(int64_t seconds);
    // A live source: no seek range, "Device" as the length.
    void ShowDeviceLength();
    void ShowBarValue(int64_t seconds);
    void ShowPosition(int64_t seconds);
    void ShowPlayButton(int state);
    void ShowVolume(int level);

  signals:
    void fullScreenClicked();

  private:
    void BarChange();

    TPlayerCore& core_;
    QWidget* panel3_ = nullptr;
    TPlumoButton* playBtn_ = nullptr;
    QLabel* label1_ = nullptr;
    TPNGSlider* bar_ = nullptr;
    QLabel* label2_ = nullptr;
    TPlumoButton* plumoButton1_ = nullptr;
    TPNGSlider* volumeBar_ = nullptr;
    TPlumoButton* fullscreenBtn_ = nullptr;
};
