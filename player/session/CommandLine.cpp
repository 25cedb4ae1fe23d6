/*
 * Parses the arguments in a fixed order: help and version, then a playlist, then a layout switch
 * with its path, then any other option as an error, and last a plain path.
 */
#include "CommandLine.h"

#include "OpenFlags.h"

namespace corvane {

namespace {

struct LayoutSwitch {
    const char* name;
    uint32_t layout;
};

// Each switch opens the argument after it with its layout code.
constexpr LayoutSwitch kSwitches[] = {
    {"-2d", kLayout2D},
    {"-sbs", kLayoutSideBySide},
    {"-tb", kLayoutTopBottom},
};

CommandLine failure(const QString& error) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = error;
    return line;
}

// A lone "-" is no option and is opened as a path.
bool isOption(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    // No arguments leave Action::None and an empty path.
    if (arguments.isEmpty()) {
        return line;
    }
    const QString& first = arguments.at(0);
    const QString second = arguments.size() > 1 ? arguments.at(1) : QString();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (first == QLatin1String("--version")) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    // Both tests are case-sensitive: "list.PL3" is no playlist.
    if (first.endsWith(QStringLiteral(".pl3"))) {
        line.action = CommandLine::Action::Playlist;
        line.path = first;
        return line;
    }
    for (const LayoutSwitch& option : kSwitches) {
        if (first == QLatin1String(option.name)) {
            // Example: ["-sbs"] alone fails with "-sbs needs a file or URL"; ["-sbs", "film.mkv"]
            // opens film.mkv with kLayoutSideBySide.
            if (second.isEmpty()) {
                return failure(QStringLiteral("%1 needs a file or URL").arg(first));
            }
            line.action = CommandLine::Action::Open;
            line.layout = option.layout;
            line.path = second;
            return line;
        }
    }
    if (isOption(first)) {
        return failure(QStringLiteral("unknown option %1").arg(first));
    }
    line.action = CommandLine::Action::Open;
    // A file manager starts the player with the file alone.
    line.path = arguments.size() == 1 ? first : second;
    return line;
}

QString usageText() {
    return QStringLiteral(
        "Usage: corvane [-2d|-sbs|-tb FILE | PLAYLIST.pl3 | FILE]\n"
        "Plays FILE (a file or URL) with that stereo layout: -2d a 2D film, -sbs two views\n"
        "side by side, -tb two views top/bottom; without one the plain file. A playlist\n"
        "plays from its first entry.\n"
        "  -h, --help     show this text\n"
        "  --version      show the player's version\n");
}

}  // namespace corvane
