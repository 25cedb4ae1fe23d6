// The video host: a borderless native child window whose X11 id the engine
// draws into (the engine keeps its own window inside it at its size).
#pragma once

#include <QWidget>

#include "nerla.h"

class TFormVideoWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TFormVideoWindow(QWidget* parent = nullptr);

    // The native window's X11 id, made known to the X server.
    NerlaWindow Handle();

  signals:
    // The window was exposed: the picture is to be drawn again.
    void exposed();

  protected:
    void paintEvent(QPaintEvent* event) override;
};
