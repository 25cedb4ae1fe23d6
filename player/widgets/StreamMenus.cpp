/*
 * Builds the Video, Audio and Subtitles submenus under two parent menus and fills them with one
 * checkable action per stream of the current channel. SetStreamsInfo rebuilds the list and
 * replaces every action, adding the same action objects to both menus so a mark made in one shows
 * in the other. A click asks the list to enable that stream, then all marks are reset from the
 * list. The fill methods must run before SetStreamsInfo for their menus to receive actions.
 */
#include "StreamMenus.h"

#include <QAction>
#include <QMenu>

namespace {

// Indexed by group number, so the order must match the list's groups.
const char* const kGroupCaptions[] = {"Video", "Audio", "Subtitles"};

QList<QMenu*> addGroups(QMenu* parent, std::array<QMenu*, corvane::TStreamList::kGroups>& groups) {
    QList<QMenu*> added;
    for (int group = 0; group < corvane::TStreamList::kGroups; ++group) {
        groups[group] = parent->addMenu(QString::fromLatin1(kGroupCaptions[group]));
        groups[group]->setProperty("tag", group);
        added << groups[group];
    }
    return added;
}

}  // namespace

TStreamMenus::TStreamMenus(std::function<NerlaHandle()> channel, QObject* parent)
    : QObject(parent), channel_(std::move(channel)) {}

void TStreamMenus::fillStreamsMenu(QMenu* streams) {
    addGroups(streams, streamsGroups_);
}

void TStreamMenus::fillContextMenu(QMenu* popup) {
    addGroups(popup, contextGroups_);
}

QList<QAction*> TStreamMenus::groupActions(int group) const {
    // std::array::at throws std::out_of_range for a group outside 0..kGroups-1.
    return actions_.at(group);
}

void TStreamMenus::SetStreamsInfo() {
    for (int group = 0; group < corvane::TStreamList::kGroups; ++group) {
        for (QMenu* menu : {streamsGroups_[group], contextGroups_[group]}) {
            // A menu whose fill method never ran stays null and is skipped.
            if (menu) {
                menu->clear();
            }
        }
        // The actions are owned by this object, so they are deleted here after both menus were
        // cleared.
        qDeleteAll(actions_[group]);
        actions_[group].clear();
    }
    // Without a channel callback the list is rebuilt for handle 0.
    list_.Rebuild(channel_ ? channel_() : 0);
    for (int group = 0; group < corvane::TStreamList::kGroups; ++group) {
        // An empty list puts one disabled placeholder into every group.
        if (list_.Empty()) {
            auto* none = new QAction(QStringLiteral("Default Stream"), this);
            none->setEnabled(false);
            actions_[group] << none;
        }
        for (const corvane::TStreamItem& item : list_.Group(group)) {
            auto* action = new QAction(item.caption, this);
            action->setCheckable(true);
            action->setChecked(item.checked);
            action->setData(item.index);
            const int index = item.index;
            connect(action, &QAction::triggered, this,
                    [this, group, index] { EnableStream(group, index); });
            actions_[group] << action;
        }
        for (QMenu* menu : {streamsGroups_[group], contextGroups_[group]}) {
            if (menu) {
                menu->addActions(actions_[group]);
            }
        }
    }
}

void TStreamMenus::EnableStream(int group, int index) {
    // streamEnabled is raised only when the list accepts the switch.
    if (list_.Enable(channel_ ? channel_() : 0, group, index)) {
        emit streamEnabled(group);
    }
    ShowMarks();  // a refused switch puts the clicked mark back
}

void TStreamMenus::ShowMarks() {
    for (int group = 0; group < corvane::TStreamList::kGroups; ++group) {
        const QList<corvane::TStreamItem>& items = list_.Group(group);
        for (QAction* action : actions_[group]) {
            // Skips the placeholder, which is not checkable.
            if (!action->isCheckable()) {
                continue;
            }
            for (const corvane::TStreamItem& item : items) {
                // Actions are matched to items by the stream index stored in their data.
                if (item.index == action->data().toInt()) {
                    action->setChecked(item.checked);
                }
            }
        }
    }
}
