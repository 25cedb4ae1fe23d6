// The player's command line: [switch path | playlist.pl3 | file].
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace corvane {

struct CommandLine {
    enum class Action { None, Playlist, Open };
    Action action = Action::None;
    QString path;         // the playlist or the medium
    uint32_t layout = 0;  // layout code for Open
};

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList& arguments);

}  // namespace corvane
