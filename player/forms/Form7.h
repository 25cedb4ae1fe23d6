// The input-type dialog of a file opened without a layout.
#pragma once

#include "LayoutDialog.h"

// The input type of a file opened without one.
class TForm7 : public TLayoutDialog {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* parent = nullptr);
};
