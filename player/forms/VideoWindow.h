// The full-screen window: borderless and black.
#pragma once

#include <QWidget>

class TVideoWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TVideoWindow(QWidget* parent = nullptr);
};
