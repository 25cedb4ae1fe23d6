// The live channels and their handles.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace nerla {

class IDirectShow;
class ChannelList;

// A live channel that is not destroyed while this is held: freeing it
// waits. Empty when the handle was unknown.
class ChannelUse {
  public:
    ChannelUse() = default;
    ChannelUse(ChannelUse&& other) noexcept;
    ChannelUse& operator=(ChannelUse&& other) noexcept;
    ~ChannelUse() { release(); }

    IDirectShow* get() const { return channel_; }
    IDirectShow* operator->() const { return channel_; }
    explicit operator bool() const { return channel_ != nullptr; }

  private:
    friend class ChannelList;
    ChannelUse(ChannelList* list, IDirectShow* channel) : list_(list), channel_(channel) {}
    void release();

    ChannelList* list_ = nullptr;
    IDirectShow* channel_ = nullptr;
};

class ChannelList {
  public:
    static ChannelList& instance();

    // Gives the channel the next handle and links it at the head.
    uint32_t add(std::unique_ptr<IDirectShow> channel);
    // The only way to a live channel: it stays alive until the use is
    // released. Empty with NERLA_ERROR_INIT / NERLA_ERROR_HANDLE set when
    // the library is not started or no live channel has this handle.
    ChannelUse use(uint32_t handle);
    // Unlinks the channel and destroys it once no other thread's use holds
    // it. A thread that frees a channel inside its own call on it (a message
    // hook, a callback) leaves the destruction to the release of that use.
    // False with the error set as by use() when unknown.
    bool remove(uint32_t handle);
    // Destroys every channel, newest first, as remove() does.
    void destroyAll();

  private:
    friend class ChannelUse;
    ChannelList() = default;
    void release(IDirectShow* channel);
    // Waits, with `guard` on the lock, until only uses of the calling thread
    // hold the unlinked channel; true when none is left.
    bool waitUnused(std::unique_lock<std::mutex>& guard, const IDirectShow* channel);
    // Destroys `channel` now, or at the release of the calling thread's use.
    void retire(std::unique_lock<std::mutex>& guard, std::unique_ptr<IDirectShow> channel);

    std::mutex lock_;
    std::forward_list<std::unique_ptr<IDirectShow>> channels_;
    // The threads using each channel, one entry per use; guarded by lock_.
    std::unordered_map<const IDirectShow*, std::vector<std::thread::id>> uses_;
    // Unlinked channels whose destruction waits for a use; guarded by lock_.
    std::vector<std::unique_ptr<IDirectShow>> retired_;
    std::condition_variable released_;
    std::atomic<uint32_t> lastHandle_{132456};
};

}  // namespace nerla
