#include "Form9.h"

TForm9::TForm9(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form9"));
}
