/*
 * Makes a frameless, black top-level window and turns its input into signals for its owner:
 * Escape, bare or keypad keys, whole wheel notches, double-clicks and closing each emit their own
 * signal. The constructor only prepares it; ShowOn places it on a screen and shows it.
 */
#include "VideoWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

TVideoWindow::TVideoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(QStringLiteral("Full screen"));
    // Black behind the picture; the control bar inside keeps its own colours.
    setStyleSheet(QStringLiteral("#VideoWindow { background-color: #000000; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
}

void TVideoWindow::ShowOn(QScreen* near) {
    if (near) {
        setGeometry(near->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
}

void TVideoWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

void TVideoWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit escape();
    } else if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Reached only with no modifier or with the keypad flag alone; keys held with Shift, Ctrl,
        // Alt or Meta go to QWidget's own handling below.
        emit keyDown(event->key());
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TVideoWindow::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 units per notch: 240 gives 2, -120 gives -1, and any delta smaller than 120
    // either way gives 0.
    emit wheelNotches(event->angleDelta().y() / 120);
    event->accept();
}

void TVideoWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}
