#include "Form11.h"

TForm11::TForm11(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player : Video Color Controls"));
}
