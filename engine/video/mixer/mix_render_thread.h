// The mixer's render thread: runs its body until asked to stop; the body
// sleeps in wait(), which returns when woken from another thread, when a
// watched descriptor is readable or at a deadline, whichever comes first.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace nerla {

class MixRenderThread {
  public:
    using Clock = std::chrono::steady_clock;

    MixRenderThread();
    // Stops and joins the thread. Not from the thread itself.
    ~MixRenderThread();
    MixRenderThread(const MixRenderThread&) = delete;
    MixRenderThread& operator=(const MixRenderThread&) = delete;

    // Runs `body` on a new thread; false when the thread cannot be made.
    bool start(std::function<void()> body);
    // Asks the body to end and waits for it.
    void stop();
    bool stopping() const { return stopping_.load(); }
    bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Any thread: ends the body's current or next wait.
    void wake() const;
    // On the thread: sleeps until woken, `fd` (-1: none) is readable or
    // `deadline` (none: no limit) has passed. False when `fd` has failed
    // (closed or in error) and should no longer be watched.
    bool wait(int fd, std::optional<Clock::time_point> deadline) const;

  private:
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace nerla
