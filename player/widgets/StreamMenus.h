// The stream menus: "Video", "Audio" and "Subtitles" under the Options
// menu's "Streams" and directly in the video area's context menu. Each
// stream has one action, shown in both places, so the check marks agree;
// clicking it switches to that stream.
#pragma once

#include <QList>
#include <QObject>
#include <array>
#include <functional>

#include "session/StreamList.h"

class QAction;
class QMenu;

class TStreamMenus : public QObject {
    Q_OBJECT
  public:
    // `channel` answers the current channel.
    TStreamMenus(std::function<NerlaHandle()> channel, QObject* parent = nullptr);

    // Adds the three group items to the "Streams" submenu and to the context menu.
    void fillStreamsMenu(QMenu* streams);
    void fillContextMenu(QMenu* popup);

    // SetStreamsInfo: the lists for the current channel.
    void SetStreamsInfo();
    // EnableStream: the action of stream `index` in `group` was clicked.
    void EnableStream(int group, int index);

    const corvane::TStreamList& list() const { return list_; }
    // The group's items (both menus hold the same actions).
    QList<QAction*> groupActions(int group) const;
    QMenu* streamsGroupMenu(int group) const { return streamsGroups_[group]; }
    QMenu* contextGroupMenu(int group) const { return contextGroups_[group]; }

  signals:
    // A stream of `group` was switched to (group 1: the sound's format may differ).
    void streamEnabled(int group);

  private:
    void ShowMarks();

    std::function<NerlaHandle()> channel_;
    corvane::TStreamList list_;
    std::array<QMenu*, corvane::TStreamList::kGroups> streamsGroups_{};
    std::array<QMenu*, corvane::TStreamList::kGroups> contextGroups_{};
    std::array<QList<QAction*>, corvane::TStreamList::kGroups> actions_;
};
