// The DVD dialog.
#pragma once

#include "FolderDialog.h"

// "Open DVD".
class TForm6 : public TFolderDialog {
    Q_OBJECT
  public:
    explicit TForm6(QWidget* parent = nullptr);
};
