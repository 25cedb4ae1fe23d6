/*
 * Lays out the folder dialog shared by the DVD and Blu-ray dialogs: a path row with an edit
 * starting at the home folder and a Browse button, then the base dialog's group, then a default
 * Open button that accepts. The subclasses supply only captions and names.
 */
#include "FolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFolderDialog::TFolderDialog(QWidget* parent, const QString& caption, const QString& groupTitle)
    : TLayoutDialog(parent, caption, groupTitle, QStringLiteral("2D"), 1),
      edit_(new QLineEdit(QDir::homePath(), this)) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Path:"), this));
    row->addWidget(edit_, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    connect(browse, &QPushButton::clicked, this, &TFolderDialog::Browse);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(group());
    auto* open = new QPushButton(QStringLiteral("Open"), this);
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, &TFolderDialog::Accept);
    layout->addWidget(open, 0, Qt::AlignRight);
    resize(420, sizeHint().height());
}

QString TFolderDialog::path() const {
    // The edit's text counts only when opened() is true; otherwise the result is empty.
    return opened() ? edit_->text() : QString();
}

void TFolderDialog::Browse() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Search files on folder"), QDir::homePath());
    // A cancelled chooser returns an empty name and leaves the edit as it was.
    if (!folder.isEmpty()) {
        edit_->setText(folder);
        // Also makes the chosen folder the process's working directory.
        QDir::setCurrent(folder);
    }
}
