/*
 * Rebuild clears the three groups and refills them from the engine's description of each stream.
 * Enable asks the engine to switch, and moves the group's check mark only after the engine
 * accepts.
 */
#include "StreamList.h"

namespace corvane {

int TStreamList::GroupOf(int32_t type) {
    // Type 1 gives group 0 and type 3 gives group 2; 0, 4 or any other type gives -1.
    return type >= 1 && type <= 3 ? type - 1 : -1;
}

void TStreamList::Rebuild(NerlaHandle channel) {
    for (auto& group : groups_) {
        group.clear();
    }
    const int32_t count = channel ? Nerla_ChannelStreamsCount(channel) : 0;
    // Every stream counts here, even ones skipped below, so a channel whose streams have no menu
    // is not Empty yet has empty groups.
    empty_ = count <= 0;
    for (int32_t i = 0; i < count; ++i) {
        NerlaStreamInfo info{};
        if (!Nerla_ChannelGetStream(channel, i, &info, 0)) {
            continue;  // a stream the engine does not describe has no item
        }
        const int group = GroupOf(info.type);
        if (group < 0) {
            continue;
        }
        TStreamItem item;
        item.caption = QString::fromUtf8(info.name ? static_cast<const char*>(info.name) : "");
        item.index = i;
        item.checked = info.enabled != 0;
        groups_[group] << item;
    }
}

bool TStreamList::Enable(NerlaHandle channel, int group, int index) {
    // The engine is asked before any mark changes; the index is not checked against the group's
    // items.
    if (group < 0 || group >= kGroups || !Nerla_ChannelEnableStream(channel, index)) {
        return false;
    }
    for (TStreamItem& item : groups_[group]) {
        item.checked = item.index == index;
    }
    return true;
}

}  // namespace corvane
