// The presenter's own thread. Other threads hand it requests and wait for
// their answer; between requests it sleeps in poll() on a wake-up eventfd and
// on one watched descriptor (the presenter's X connection), so window events
// are answered while no frame comes.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

namespace nerla {

class PresenterThread {
  public:
    PresenterThread();
    // Runs what is queued, then ends the thread. Not from the thread itself.
    ~PresenterThread();
    PresenterThread(const PresenterThread&) = delete;
    PresenterThread& operator=(const PresenterThread&) = delete;

    // False when the thread could not be started (no eventfd).
    bool running() const { return wake_ >= 0; }
    bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs `task` on the thread and returns when it has run; at once when
    // called on the thread. The task is called in place: nothing is copied
    // or allocated per request.
    template <typename Task>
    void run(Task&& task) {
        using Callable = std::remove_reference_t<Task>;
        runRequest([](void* callable) { (*static_cast<Callable*>(callable))(); },
                   const_cast<void*>(static_cast<const void*>(&task)));
    }

    // Queues `task` and returns at once; requests after it wait for it.
    void post(std::function<void()> task);

    // On the thread only: from now on `fd` (or none, -1) wakes the thread
    // when readable. `service` runs after every wake-up and every request,
    // before the thread sleeps again.
    void watch(int fd, std::function<void()> service);

  private:
    struct Request {
        void (*call)(void*);
        void* callable;
        bool done = false;
    };
    // A caller's request it waits for, or a posted task.
    struct Entry {
        Request* request = nullptr;
        std::function<void()> task;
    };
    void runRequest(void (*call)(void*), void* callable);
    void loop();
    void signal() const;

    int wake_ = -1;
    std::mutex lock_;
    std::condition_variable answered_;
    std::deque<Entry> queue_;
    bool stopping_ = false;
    // Thread only.
    int watched_ = -1;
    std::function<void()> service_;
    std::thread thread_;
};

}  // namespace nerla
