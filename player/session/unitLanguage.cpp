/*
 * Fills every message text with its built-in English wording. The constructor runs this, and
 * calling it again resets all six texts.
 */
#include "unitLanguage.h"

void TLanguage::LoadDefault() {
    info = QStringLiteral("Information");
    noplay = QStringLiteral("The player cannot play the selected media file.");
    nofileopen = QStringLiteral("No file is open.");
    nosubtitle = QStringLiteral("No file is currently open");
    reopen = QStringLiteral("Changes will be made after the file is reopened");
    errorCaption = QStringLiteral("Error!");
}
