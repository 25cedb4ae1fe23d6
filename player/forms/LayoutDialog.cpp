/*
 * Builds the shared radio group of three layout choices. When the open button accepts, the checked
 * choice is turned into a layout value.
 */
#include "LayoutDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

#include "session/OpenFlags.h"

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
        // With columns 1 the items stack in three rows; with 3 they share one row.
        grid->addWidget(button, i / columns, i % columns);
    }
    radio_->button(0)->setChecked(true);
}

void TLayoutDialog::Accept() {
    layout_ = corvane::layoutOfTypeIndex(radio_->checkedId());
    // This is set before closing, so layout() gives a value once the dialog returns.
    opened_ = true;
    accept();
}
