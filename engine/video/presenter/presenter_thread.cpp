/*
 * Runs work from other threads on one thread that sleeps in poll() on an eventfd and an optional
 * watched descriptor. runRequest and post queue entries under lock_ and write to the eventfd. loop
 * drains the queue in order, marks each waited-for request done, then calls the service callback
 * and polls. When no thread started, or the caller is already on it, work runs at once on the
 * calling thread.
 */
#include "video/presenter/presenter_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

// Non-blocking, so neither signal nor the drain read can block. Without an eventfd no thread
// starts, and every request and task then runs in place.
PresenterThread::PresenterThread() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) {
        GST_ERROR("no eventfd for the presenter thread: %s", g_strerror(errno));
        return;
    }
    thread_ = std::thread([this] { loop(); });
}

PresenterThread::~PresenterThread() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(lock_);
            // loop returns only once the queue is empty and this flag is set, so queued work still
            // runs before the join.
            stopping_ = true;
        }
        signal();
        thread_.join();
    }
    if (wake_ >= 0) {
        close(wake_);
    }
}

void PresenterThread::signal() const {
    const uint64_t one = 1;
    // A full counter (never in practice) still wakes the thread.
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void PresenterThread::runRequest(void (*call)(void*), void* callable) {
    if (!thread_.joinable() || onThread()) {
        call(callable);
        return;
    }
    // The request lives on this caller's stack. It stays valid because the caller waits below
    // until the thread sets done under the same lock.
    Request request{call, callable};
    std::unique_lock lock(lock_);
    queue_.push_back(Entry{&request, {}});
    signal();
    answered_.wait(lock, [&] { return request.done; });
}

void PresenterThread::post(std::function<void()> task) {
    if (!thread_.joinable() || onThread()) {
        task();
        return;
    }
    std::lock_guard lock(lock_);
    queue_.push_back(Entry{nullptr, std::move(task)});
    signal();
}

void PresenterThread::watch(int fd, std::function<void()> service) {
    watched_ = fd;
    service_ = std::move(service);
}

void PresenterThread::loop() {
    for (;;) {
        // Requests first, in order; each caller waits for its own.
        for (;;) {
            Entry entry;
            {
                std::lock_guard lock(lock_);
                if (queue_.empty()) {
                    if (stopping_) {
                        return;
                    }
                    break;
                }
                entry = std::move(queue_.front());
                queue_.pop_front();
            }
            // Entries run outside the lock so other threads can queue meanwhile. Exceptions are
            // caught so that a failed request is still marked done and its caller released.
            try {
                if (entry.request) {
                    entry.request->call(entry.request->callable);
                } else {
                    entry.task();
                }
            } catch (const std::exception& e) {
                GST_ERROR("presenter request failed: %s", e.what());
            } catch (...) {
                GST_ERROR("presenter request failed");
            }
            if (!entry.request) {
                continue;
            }
            {
                std::lock_guard lock(lock_);
                entry.request->done = true;
            }
            // notify_all, because several callers can wait on the one condition variable, each for
            // its own request.
            answered_.notify_all();
        }
        if (service_) {
            service_();
        }
        pollfd fds[2] = {{wake_, POLLIN, 0}, {watched_, POLLIN, 0}};
        const nfds_t count = watched_ >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno != EINTR) {
                GST_ERROR("presenter thread cannot wait on its connection: %s", g_strerror(errno));
                watched_ = -1;  // requests go on being answered
            }
            continue;
        }
        // Reading an eventfd resets its counter, so several signals end in one wake-up and the
        // next poll sleeps.
        if (fds[0].revents & POLLIN) {
            uint64_t value = 0;
            [[maybe_unused]] const ssize_t got = read(wake_, &value, sizeof value);
        }
        // A hung-up or invalid descriptor is reported by every poll, so it is dropped rather than
        // waking the thread at once each time.
        if (count == 2 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            GST_WARNING("presenter's X connection closed; window events are no longer watched");
            watched_ = -1;
        }
    }
}

}  // namespace nerla
