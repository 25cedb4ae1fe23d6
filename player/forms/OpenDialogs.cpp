/*
 * Builds the player's open dialogs on top of the shared layout radio group. There is a URL dialog,
 * DVD and Blu-ray folder dialogs that each have a path field and a browse button, and a file
 * dialog that holds only the group and its button. Each dialog lays out its own widgets around
 * group() and connects its open button to Accept. Accept stores the chosen layout and closes the
 * dialog. Until that has happened, every text getter returns an empty string.
 */
#include "OpenDialogs.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "OpenFlags.h"

TLayoutDialog::TLayoutDialog(QWidget* parent, const QString& caption, const QString& groupTitle,
                             const QString& firstItem, int columns)
    : QDialog(parent), group_(new QGroupBox(groupTitle, this)), radio_(new QButtonGroup(this)) {
    setWindowTitle(caption);
    setModal(true);
    auto* grid = new QGridLayout(group_);
    const QString items[] = {firstItem, QStringLiteral("3D - Side By Side"),
                             QStringLiteral("3D - Top-Bottom")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(items[i], group_);
        radio_->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    // Item 0 starts checked, so an untouched group gives the first item's layout.
    radio_->button(0)->setChecked(true);
}

void TLayoutDialog::Accept() {
    layout_ = corvane::layoutOfTypeIndex(radio_->checkedId());
    opened_ = true;
    accept();
}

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
    // The width is fixed at 420; the height comes from the laid-out widgets.
    resize(420, sizeHint().height());
}

QString TForm4::url() const {
    // This is empty unless the open button closed the dialog, even if text was typed into the
    // field.
    return opened() ? edit_->text() : QString();
}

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
    return opened() ? edit_->text() : QString();
}

void TFolderDialog::Browse() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Search files on folder"), QDir::homePath());
    if (!folder.isEmpty()) {
        edit_->setText(folder);
        // A chosen folder also becomes the process's current directory. A cancelled choice returns
        // an empty string and changes neither.
        QDir::setCurrent(folder);
    }
}

TForm6::TForm6(QWidget* parent)
    : TFolderDialog(parent, QStringLiteral("Tavvo-Video Player : Open DVD"),
                    QStringLiteral("DVD Type")) {
    setObjectName(QStringLiteral("Form6"));
}

TForm10::TForm10(QWidget* parent)
    : TFolderDialog(parent, QStringLiteral("Tavvo-Video Player : Open Blu-ray"),
                    QStringLiteral("Blu-Ray Type")) {
    setObjectName(QStringLiteral("Form10"));
}

QString TForm10::playlistFile() const {
    // Appends BDMV/PLAYLIST/00000.mpls to the chosen folder, so the folder is expected to be a
    // Blu-ray root. An unopened dialog gives an empty string.
    return opened() ? path() + QStringLiteral("/BDMV/PLAYLIST/00000.mpls") : QString();
}

TForm7::TForm7(QWidget* parent)
    : TLayoutDialog(parent, QStringLiteral("Tavvo-Video Player : Open File"),
                    QStringLiteral("Input Type"), QStringLiteral("2D Movie File"), 3) {
    // Three columns put the three items on one row. This dialog has no text field, so only
    // layout() carries its result.
    setObjectName(QStringLiteral("Form7"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group());
    auto* open = new QPushButton(QStringLiteral("Open File"), this);
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, &TForm7::Accept);
    layout->addWidget(open, 0, Qt::AlignRight);
}
