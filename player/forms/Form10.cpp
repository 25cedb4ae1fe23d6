/*
 * Puts the Blu-ray captions on the folder dialog. A chosen folder F gives
 * F/BDMV/PLAYLIST/00000.mpls.
 */
#include "Form10.h"

TForm10::TForm10(QWidget* parent)
    : TFolderDialog(parent, QStringLiteral("Tavvo-Video Player : Open Blu-ray"),
                    QStringLiteral("Blu-Ray Type")) {
    setObjectName(QStringLiteral("Form10"));
}

QString TForm10::playlistFile() const {
    return opened() ? path() + QStringLiteral("/BDMV/PLAYLIST/00000.mpls") : QString();
}
