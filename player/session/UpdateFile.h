// The update file on the product's web host: its first line is the newest
// version times 1000, the lines after it are release notes.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace corvane {

// This program's version as the update file counts it (1.6).
inline constexpr int kThisVersion = 1600;

// CORVANE_UPDATE_URL when set (tests, demos, mirrors), else the file on the
// web host: CORVANE_WEB_HOST + "/downloads/Tavvoplayerupdate.ini".
QUrl updateFileUrl();

// What a downloaded update file asks of the "Updates" page.
struct UpdateAnswer {
    int version = 0;
    QStringList notes;     // one entry per line after the first
    bool newer = false;    // version above kThisVersion
    QString pageText;      // the page's text box
    QString announcement;  // the message box text; empty when nothing is new
};

// Nothing when the first line is not an integer: the page stays as it is.
std::optional<UpdateAnswer> readUpdateFile(const QString& text);

// The text box line for a check asked for by the user that did not get an answer.
QString updateCheckFailedText(const QString& reason);

}  // namespace corvane
