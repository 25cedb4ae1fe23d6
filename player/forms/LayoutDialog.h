// The open dialogs' common part: a radio group "2D / side by side /
// top-bottom" and an open button. Each dialog is modal and made for one use;
// only its open button gives a result.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QButtonGroup;
class QGroupBox;

// A dialog with a "2D / side by side / top-bottom" radio group and an open button.
class TLayoutDialog : public QDialog {
    Q_OBJECT
  public:
    // The layout of the checked radio item, or 0 unless "Open" closed the dialog.
    uint32_t layout() const { return opened_ ? layout_ : 0; }
    bool opened() const { return opened_; }
    QButtonGroup* radioGroup() const { return radio_; }

  protected:
    TLayoutDialog(QWidget* parent, const QString& caption, const QString& groupTitle,
                  const QString& firstItem, int columns);
    QGroupBox* group() const { return group_; }
    // Called by the open button before the dialog closes.
    virtual void Accept();

  private:
    QGroupBox* group_;
    QButtonGroup* radio_;
    uint32_t layout_ = 0;
    bool opened_ = false;
};
