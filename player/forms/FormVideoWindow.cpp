#include "FormVideoWindow.h"

#include <QPaintEvent>

TFormVideoWindow::TFormVideoWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormVideoWindow"));
    setAttribute(Qt::WA_NativeWindow);
    // The engine draws every pixel; Qt paints nothing over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMinimumSize(0, 0);
}

void TFormVideoWindow::paintEvent(QPaintEvent* event) {
    event->accept();
    emit exposed();
}
