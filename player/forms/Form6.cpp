/*
 * Puts the DVD captions on the shared folder dialog.
 */
#include "Form6.h"

TForm6::TForm6(QWidget* parent)
    : TFolderDialog(parent, QStringLiteral("Tavvo-Video Player : Open DVD"),
                    QStringLiteral("DVD Type")) {
    setObjectName(QStringLiteral("Form6"));
}
