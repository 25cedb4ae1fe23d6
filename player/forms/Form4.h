// The URL dialog.
#pragma once

#include "LayoutDialog.h"

class QLineEdit;

// "Open URL...".
class TForm4 : public TLayoutDialog {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);
    // Empty unless "Open" closed the dialog.
    QString url() const;
    QLineEdit* Edit1() const { return edit_; }

  private:
    QLineEdit* edit_;
};
