/*
 * Turns a raw body into text: the bytes " 1.2\n" give "1.2".
 */
#include "BodyText.h"

QString bodyText(const QByteArray& body) {
    return QString::fromUtf8(body).trimmed();
}
