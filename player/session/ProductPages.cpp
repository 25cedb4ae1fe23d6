/*
 * Joins the configured host with a fixed path at compile time.
 */
#include "ProductPages.h"

namespace corvane {

QUrl contactPage() {
    return QUrl(QStringLiteral(CORVANE_WEB_HOST "/contact"));
}

QUrl downloadPage() {
    return QUrl(QStringLiteral(CORVANE_WEB_HOST "/downloads"));
}

}  // namespace corvane
