/*
 * Lets threads reach a channel while it lives, and lets its detachment wait for them. enter
 * records the calling thread's id and returns an Entry whose destruction calls leave. detach
 * clears the channel under the lock, then waits until every recorded id is the detaching thread's
 * own.
 */
#include "graph/channel_anchor.h"

#include <algorithm>
#include <utility>

namespace nerla {

// The moved-from entry drops its anchor, so each enter is matched by exactly one leave.
ChannelAnchor::Entry::Entry(Entry&& other) noexcept
    : anchor_(std::exchange(other.anchor_, nullptr)),
      channel_(std::exchange(other.channel_, nullptr)) {}

ChannelAnchor::Entry::~Entry() {
    if (anchor_) {
        anchor_->leave();
    }
}

ChannelAnchor::Entry ChannelAnchor::enter() {
    std::lock_guard guard(lock_);
    if (!channel_) {
        return {};
    }
    inside_.push_back(std::this_thread::get_id());
    return Entry(this, channel_);
}

void ChannelAnchor::leave() {
    {
        std::lock_guard guard(lock_);
        const auto it = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
        if (it != inside_.end()) {
            inside_.erase(it);
        }
    }
    left_.notify_all();
}

void ChannelAnchor::detach() {
    std::unique_lock guard(lock_);
    channel_ = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    left_.wait(guard, [&] {
        return std::all_of(inside_.begin(), inside_.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

}  // namespace nerla
