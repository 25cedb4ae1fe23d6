// The Blu-ray dialog.
#pragma once

#include "FolderDialog.h"

// "Open Blu-Ray".
class TForm10 : public TFolderDialog {
    Q_OBJECT
  public:
    explicit TForm10(QWidget* parent = nullptr);
    // The disc's main playlist: the folder followed by "/BDMV/PLAYLIST/00000.mpls",
    // empty unless "Open" closed the dialog.
    QString playlistFile() const;
};
