// The full-screen window: borderless and black, on the monitor nearest the
// main window. Its keys, wheel and double-click go to the main window.
#pragma once

#include <QWidget>

class TVideoWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TVideoWindow(QWidget* parent = nullptr);

    // Shows it over the whole of the monitor nearest to `near`.
    void ShowOn(QScreen* near);

  signals:
    void closed();
    void escape();
    void keyDown(int key);
    void wheelNotches(int notches);
    void doubleClicked();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
