// The product's pages on its web host (CORVANE_WEB_HOST at configure time).
#pragma once

#include <QUrl>

namespace corvane {

QUrl contactPage();   // "Contact Us / Report a bug"
QUrl downloadPage();  // where the newest version is offered

}  // namespace corvane
