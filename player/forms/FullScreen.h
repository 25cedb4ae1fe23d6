// Full screen: the video host and the control bar move into the borderless
// full-screen window and back into the main window; there the bar shows when
// the pointer reaches the bottom edge.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QBoxLayout;
class QFrame;
class QScreen;
class TControlBar;
class TFormVideoWindow;
class TMediaSession;
class TVideoWindow;

class TFullScreen : public QObject {
    Q_OBJECT
  public:
    // `panel` holds the host in the main window, `column` the bar; `relayout`
    // sizes the picture to the main window again after leaving.
    TFullScreen(TMediaSession& session, TControlBar& bar, QFrame& panel, QBoxLayout& column,
                std::function<void()> relayout, QObject* parent = nullptr);

    void SetWindows(TVideoWindow* window, TFormVideoWindow* host);
    TVideoWindow* window() const { return window_; }

    bool active() const;
    // Only with a picture to show; `near` picks the monitor.
    void Enter(QScreen* near);
    // Closes the full-screen window; Leave follows from its closing.
    void Close();
    void Toggle(QScreen* near);
    void Leave();
    // The pointer moved over the host at `at` (host coordinates).
    void PointerMoved(const QPoint& at);

  private:
    TMediaSession& session_;
    TControlBar& bar_;
    QFrame& panel_;
    QBoxLayout& column_;
    std::function<void()> relayout_;
    TVideoWindow* window_ = nullptr;
    TFormVideoWindow* host_ = nullptr;
};
