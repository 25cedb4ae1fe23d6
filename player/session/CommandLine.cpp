#include "CommandLine.h"

#include "OpenFlags.h"

namespace corvane {

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) {
        return line;
    }
    const QString& first = arguments.at(0);
    const QString second = arguments.size() > 1 ? arguments.at(1) : QString();
    // Both tests are case-sensitive: "list.PL3" is no playlist.
    if (first.endsWith(QStringLiteral(".pl3"))) {
        line.action = CommandLine::Action::Playlist;
        line.path = first;
        return line;
    }
    line.action = CommandLine::Action::Open;
    if (first == QStringLiteral("-2d")) {
        line.layout = kLayout2D;
        line.path = second;
    } else if (first == QStringLiteral("-sbs")) {
        line.layout = kLayoutSideBySide;
        line.path = second;
    } else if (first == QStringLiteral("-tb")) {
        line.layout = kLayoutTopBottom;
        line.path = second;
    } else if (arguments.size() == 1) {
        // A file manager starts the player with the file alone.
        line.path = first;
    } else {
        line.path = second;
    }
    return line;
}

}  // namespace corvane
