/*
 * Builds the URL dialog: a URL row, the base dialog's group and a default Open button that
 * accepts. url() gives the typed text only after Open.
 */
#include "Form4.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm4::TForm4(QWidget* parent)
    : TLayoutDialog(parent, QStringLiteral("Tavvo-Video Player : Open URL"),
                    QStringLiteral("URL Type"), QStringLiteral("2D"), 1),
      edit_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("Form4"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("URL:"), this));
    row->addWidget(edit_, 1);
    layout->addLayout(row);
    layout->addWidget(group());
    auto* open = new QPushButton(QStringLiteral("Open"), this);
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, &TForm4::Accept);
    layout->addWidget(open, 0, Qt::AlignRight);
    resize(420, sizeHint().height());
}

QString TForm4::url() const {
    // Empty when opened() is false, even if text was typed.
    return opened() ? edit_->text() : QString();
}
