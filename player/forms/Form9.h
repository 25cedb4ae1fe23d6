// The audio-effects window (the equaliser): created at start.
#pragma once

#include <QWidget>

class TForm9 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm9(QWidget* parent = nullptr);
};
