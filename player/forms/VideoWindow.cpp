#include "VideoWindow.h"

TVideoWindow::TVideoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("VideoWindow"));
    setStyleSheet(QStringLiteral("background-color: #000000;"));
}
