#include "FormVideoWindow.h"

#include <QPaintEvent>

#include "WindowSystemFlush.h"

TFormVideoWindow::TFormVideoWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormVideoWindow"));
    setAttribute(Qt::WA_NativeWindow);
    // The engine draws every pixel; Qt paints nothing over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMinimumSize(0, 0);
}

NerlaWindow TFormVideoWindow::Handle() {
    const auto id = static_cast<NerlaWindow>(winId());
    corvane::FlushWindowSystem();
    return id;
}

void TFormVideoWindow::paintEvent(QPaintEvent* event) {
    event->accept();
    emit exposed();
}
