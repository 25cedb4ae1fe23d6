/*
 * Runs one body on a worker thread that sleeps in poll. It watches an eventfd that other threads
 * write to in order to wake it, an optional caller descriptor and a deadline.
 */
#include "video/mixer/mix_render_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

MixRenderThread::MixRenderThread() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) {
        GST_ERROR("no eventfd for the mixer's render thread: %s", g_strerror(errno));
    }
}

MixRenderThread::~MixRenderThread() {
    stop();
    if (wake_ >= 0) {
        close(wake_);
    }
}

bool MixRenderThread::start(std::function<void()> body) {
    // Fails without an eventfd, or while a thread is already running.
    if (wake_ < 0 || thread_.joinable()) {
        return false;
    }
    stopping_.store(false);
    thread_ = std::thread([body = std::move(body)] { body(); });
    return true;
}

void MixRenderThread::stop() {
    // A join from the thread itself would never return, so that call does nothing.
    if (!thread_.joinable() || onThread()) {
        return;
    }
    // The flag is set before the wake, so the body sees it once it returns from wait.
    stopping_.store(true);
    wake();
    thread_.join();
}

void MixRenderThread::wake() const {
    if (wake_ < 0) {
        return;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

bool MixRenderThread::wait(int fd, std::optional<Clock::time_point> deadline) const {
    int timeout = -1;
    if (deadline) {
        // Rounded up so the wait never ends early: with 0.2 ms left it waits 1 ms. A deadline
        // already passed polls without waiting.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        timeout = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[2] = {{wake_, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    if (poll(fds, count, timeout) < 0) {
        return true;  // EINTR: the caller looks again
    }
    if (fds[0].revents & POLLIN) {
        // Reading resets the eventfd counter, so several wakes that come before the read end only
        // one wait.
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t got = read(wake_, &value, sizeof value);
    }
    return count < 2 || !(fds[1].revents & (POLLERR | POLLHUP | POLLNVAL));
}

}  // namespace nerla
