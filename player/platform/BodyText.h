// The text of a downloaded body as the player reads it.
#pragma once

#include <QByteArray>
#include <QString>

// UTF-8 (a bad sequence becomes a replacement character), decoded whole so
// no line break or character is cut, and trimmed.
QString bodyText(const QByteArray& body);
