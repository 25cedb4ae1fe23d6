// Lets threads that hold no channel use (the bus watch on the host's main
// loop, the channel task thread) reach a channel while it lives. The
// channel's destruction detaches the anchor first: it waits for entries on
// other threads, and nobody enters afterwards.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace nerla {

class IDirectShow;

class ChannelAnchor {
  public:
    // Holds the channel alive while it exists; empty when it was detached.
    class Entry {
      public:
        Entry() = default;
        Entry(Entry&& other) noexcept;
        Entry& operator=(Entry&&) = delete;
        ~Entry();

        IDirectShow* operator->() const { return channel_; }
        explicit operator bool() const { return channel_ != nullptr; }

      private:
        friend class ChannelAnchor;
        Entry(ChannelAnchor* anchor, IDirectShow* channel) : anchor_(anchor), channel_(channel) {}

        ChannelAnchor* anchor_ = nullptr;
        IDirectShow* channel_ = nullptr;
    };

    explicit ChannelAnchor(IDirectShow* channel) : channel_(channel) {}
    ChannelAnchor(const ChannelAnchor&) = delete;
    ChannelAnchor& operator=(const ChannelAnchor&) = delete;

    Entry enter();
    // Waits until no other thread is inside; an entry of the calling thread
    // (a callback that frees its own channel) is not waited for.
    void detach();

  private:
    void leave();

    std::mutex lock_;
    std::condition_variable left_;
    IDirectShow* channel_;                 // guarded by lock_; null once detached
    std::vector<std::thread::id> inside_;  // guarded by lock_; one per entry
};

}  // namespace nerla
