// The player's command line: [switch path | playlist.pl3 | file], and the
// options every program answers (--help, -h, --version).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace corvane {

struct CommandLine {
    enum class Action {
        None,
        Playlist,
        Open,
        Help,     // print the usage, exit 0
        Version,  // print the version, exit 0
        Error,    // `error` on standard error with the usage, exit 2
    };
    Action action = Action::None;
    QString path;         // the playlist or the medium
    uint32_t layout = 0;  // layout code for Open
    QString error;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList& arguments);

// The text --help prints.
QString usageText();

}  // namespace corvane
