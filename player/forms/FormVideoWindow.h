// The video host: a borderless native child window whose X11 id the engine
// draws into (the engine keeps its own window inside it at its size). It
// carries the overlay for short messages and hides the pointer in full screen.
#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include "nerla.h"
#include "widgets/TickCountdown.h"

class QLabel;

class TFormVideoWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TFormVideoWindow(QWidget* parent = nullptr);

    // The native window's X11 id, made known to the X server.
    NerlaWindow Handle();

    // A short message over the video, hidden at Timer2's second tick.
    void SetOverlay(const QString& text);
    QLabel* overlay() const { return overlay_; }
    TTickCountdown& Timer2() { return timer2_; }

    // The pointer moved over the host: shown again; in full screen it hides
    // at Timer1's second tick.
    void PointerMoved(bool fullScreen);
    TTickCountdown& Timer1() { return timer1_; }
    bool pointerHidden() const { return pointerHidden_; }

  signals:
    // The window was exposed: the picture is to be drawn again.
    void exposed();
    void shown();
    // Files or addresses were dropped on the video (text/uri-list).
    void urlsDropped(const QList<QUrl>& urls);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QLabel* overlay_;
    TTickCountdown timer1_;
    TTickCountdown timer2_;
    bool pointerHidden_ = false;
};
