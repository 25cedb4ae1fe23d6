/*
 * Owns every channel and hands out counted uses of them. use() finds a channel by handle under the
 * lock and records the calling thread in uses_; releasing a ChannelUse drops one such record.
 * remove and destroyAll unlink a channel, then retire waits until only the caller's own uses
 * remain. With none left, the channel is destroyed with the lock dropped. Otherwise it waits in
 * retired_, and the release of the last use destroys it.
 */
#include "graph/channel_list.h"

#include <algorithm>
#include <utility>

#include "frame/library.h"
#include "frame/log.h"
#include "graph/direct_show.h"

#define GST_CAT_DEFAULT nerla_frame_debug

namespace nerla {

ChannelList& ChannelList::instance() {
    static ChannelList list;
    return list;
}

uint32_t ChannelList::add(std::unique_ptr<IDirectShow> channel) {
    // fetch_add gives each caller a distinct handle; the first is 132457.
    const uint32_t handle = lastHandle_.fetch_add(1) + 1;
    channel->setHandle(handle);
    std::lock_guard guard(lock_);
    // Linking at the head makes destroyAll take the newest channel first.
    channels_.push_front(std::move(channel));
    return handle;
}

ChannelUse ChannelList::use(uint32_t handle) {
    if (!Library::instance().initialised()) {
        setError(NERLA_ERROR_INIT);
        return {};
    }
    {
        std::lock_guard guard(lock_);
        for (const auto& channel : channels_) {
            if (channel->handle() == handle) {
                // One id per use, so a thread holding two uses appears twice.
                uses_[channel.get()].push_back(std::this_thread::get_id());
                return ChannelUse(this, channel.get());
            }
        }
    }
    setError(NERLA_ERROR_HANDLE);
    return {};
}

void ChannelList::release(IDirectShow* channel) {
    std::unique_ptr<IDirectShow> doomed;
    {
        std::lock_guard guard(lock_);
        const auto it = uses_.find(channel);
        if (it == uses_.end()) {
            return;
        }
        std::vector<std::thread::id>& threads = it->second;
        const auto mine = std::find(threads.begin(), threads.end(), std::this_thread::get_id());
        // The releasing thread's own record goes first; when it has none (a use moved to another
        // thread), some record is still dropped so the count stays right.
        threads.erase(mine != threads.end() ? mine : threads.begin());
        if (!threads.empty()) {
            // Uses remain, but waitUnused's predicate may now hold for the thread waiting in
            // retire.
            released_.notify_all();
            return;
        }
        uses_.erase(it);
        const auto retired = std::find_if(retired_.begin(), retired_.end(),
                                          [&](const auto& r) { return r.get() == channel; });
        if (retired != retired_.end()) {
            doomed = std::move(*retired);
            retired_.erase(retired);
        }
    }
    released_.notify_all();
    // The last use of a channel freed inside it: destroyed outside the lock.
    doomed.reset();
}

bool ChannelList::waitUnused(std::unique_lock<std::mutex>& guard, const IDirectShow* channel) {
    const std::thread::id self = std::this_thread::get_id();
    // The waiting thread's own uses are ignored; otherwise a channel freed inside a call on it
    // would wait for itself forever.
    released_.wait(guard, [&] {
        const auto it = uses_.find(channel);
        return it == uses_.end() || std::all_of(it->second.begin(), it->second.end(),
                                                [&](std::thread::id id) { return id == self; });
    });
    return uses_.find(channel) == uses_.end();
}

void ChannelList::retire(std::unique_lock<std::mutex>& guard,
                         std::unique_ptr<IDirectShow> channel) {
    if (!waitUnused(guard, channel.get())) {
        GST_DEBUG("channel %u freed inside a call on it; destroyed when that call ends",
                  channel->handle());
        retired_.push_back(std::move(channel));
        return;
    }
    // Destroyed outside the lock: stopping a graph waits for its streaming
    // threads, which may be inside a call that looks a channel up.
    guard.unlock();
    channel.reset();
    // The lock is taken again because callers keep using guard, and destroyAll loops on channels_.
    guard.lock();
}

bool ChannelList::remove(uint32_t handle) {
    if (!Library::instance().initialised()) {
        setError(NERLA_ERROR_INIT);
        return false;
    }
    std::unique_lock guard(lock_);
    // before trails it so that forward_list's erase_after can unlink the match.
    for (auto before = channels_.before_begin(), it = channels_.begin(); it != channels_.end();
         before = it++) {
        if ((*it)->handle() == handle) {
            std::unique_ptr<IDirectShow> channel = std::move(*it);
            // Unlinked before retire waits, so new use() calls miss the channel meanwhile.
            channels_.erase_after(before);
            retire(guard, std::move(channel));
            return true;
        }
    }
    guard.unlock();
    setError(NERLA_ERROR_HANDLE);
    return false;
}

void ChannelList::destroyAll() {
    std::unique_lock guard(lock_);
    // The emptiness check is repeated after each retire, which drops the lock while destroying;
    // channels added meanwhile are destroyed too.
    while (!channels_.empty()) {
        std::unique_ptr<IDirectShow> channel = std::move(channels_.front());
        channels_.pop_front();
        retire(guard, std::move(channel));
    }
}

ChannelUse::ChannelUse(ChannelUse&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)),
      channel_(std::exchange(other.channel_, nullptr)) {}

ChannelUse& ChannelUse::operator=(ChannelUse&& other) noexcept {
    if (this != &other) {
        // The use this holds is released before the other's is taken over.
        release();
        list_ = std::exchange(other.list_, nullptr);
        channel_ = std::exchange(other.channel_, nullptr);
    }
    return *this;
}

void ChannelUse::release() {
    if (list_ && channel_) {
        list_->release(channel_);
    }
    list_ = nullptr;
    channel_ = nullptr;
}

}  // namespace nerla
