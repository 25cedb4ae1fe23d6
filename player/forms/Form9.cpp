#include "Form9.h"

TForm9::TForm9(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player : Audio Effects"));
    setFixedSize(429, 254);
}
