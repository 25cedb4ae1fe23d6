/*
 * Builds the input-type dialog with only the base dialog's group and an "Open File" button. Unlike
 * the URL and folder dialogs, it has no path entry.
 */
#include "Form7.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TForm7::TForm7(QWidget* parent)
    : TLayoutDialog(parent, QStringLiteral("Tavvo-Video Player : Open File"),
                    QStringLiteral("Input Type"), QStringLiteral("2D Movie File"), 3) {
    setObjectName(QStringLiteral("Form7"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group());
    auto* open = new QPushButton(QStringLiteral("Open File"), this);
    open->setDefault(true);
    // Accepting goes through the base dialog's Accept, as in the other open dialogs.
    connect(open, &QPushButton::clicked, this, &TForm7::Accept);
    layout->addWidget(open, 0, Qt::AlignRight);
}
