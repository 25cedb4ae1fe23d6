// The texts of the player's message boxes. Filled with the built-in texts;
// there is no language file.
#pragma once

#include <QString>

class TLanguage {
  public:
    TLanguage() { LoadDefault(); }
    void LoadDefault();

    QString info;        // caption of the information boxes
    QString noplay;      // a medium cannot be opened
    QString nofileopen;  // "File Info" with nothing open
    QString nosubtitle;  // "Load Subtitle" with nothing open
    QString reopen;      // the NVIDIA choice applies to the next open
    QString errorCaption;
};
