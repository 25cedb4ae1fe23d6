// The DVD and Blu-ray dialogs' common part: "Path:" with "Browse".
#pragma once

#include "LayoutDialog.h"

class QLineEdit;

// A folder dialog: "Path:" with "Browse".
class TFolderDialog : public TLayoutDialog {
    Q_OBJECT
  public:
    QLineEdit* Edit1() const { return edit_; }
    // The folder, empty unless "Open" closed the dialog.
    QString path() const;

  protected:
    TFolderDialog(QWidget* parent, const QString& caption, const QString& groupTitle);

  private:
    void Browse();
    QLineEdit* edit_;
};
