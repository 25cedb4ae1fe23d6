// The streams of the current channel as the player's stream menus show them:
// three groups (video, audio, subtitles), each stream with its caption, its
// index and whether it is the one in use.
#pragma once

#include <QList>
#include <QString>
#include <array>

#include "nerla.h"

namespace corvane {

struct TStreamItem {
    QString caption;
    int index = 0;  // the stream's index: the item's tag
    bool checked = false;
};

class TStreamList {
  public:
    static constexpr int kGroups = 3;  // "Video", "Audio", "Subtitles"

    // Reads the channel's streams (SetStreamsInfo); a channel without any
    // leaves every group empty.
    void Rebuild(NerlaHandle channel);
    // No streams at all: each group shows a disabled "Default Stream".
    bool Empty() const { return empty_; }
    const QList<TStreamItem>& Group(int group) const { return groups_.at(group); }

    // Switches to stream `index` of `group` (EnableStream): the engine is
    // asked, then the group's marks follow the choice. False when the
    // engine refused; the marks stay.
    bool Enable(NerlaHandle channel, int group, int index);

    // The group of a stream type of the engine (1 video, 2 audio, 3
    // subtitles), or -1 for a type without a menu.
    static int GroupOf(int32_t type);

  private:
    std::array<QList<TStreamItem>, kGroups> groups_;
    bool empty_ = true;
};

}  // namespace corvane
