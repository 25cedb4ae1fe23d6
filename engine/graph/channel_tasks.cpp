/*
 * A single worker thread drains a queue of tasks posted from any thread. post starts the thread
 * with the first task. The destructor sets stopping_, wakes the worker and joins it.
 */
#include "graph/channel_tasks.h"

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {

ChannelTasks& ChannelTasks::instance() {
    static ChannelTasks tasks;
    return tasks;
}

ChannelTasks::~ChannelTasks() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ChannelTasks::post(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        // Once stopping has begun, posted tasks are dropped without running.
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(task));
        if (!thread_.joinable()) {
            thread_ = std::thread(&ChannelTasks::run, this);
        }
    }
    changed_.notify_all();
}

void ChannelTasks::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        // Tasks already queued still run during a stop: the worker returns only when the queue is
        // empty.
        if (queue_.empty()) {
            return;  // stopping
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        // An escaping exception is logged and the worker goes on with the next task.
        try {
            task();
        } catch (...) {
            GST_ERROR("exception stopped in a channel task");
        }
        // The task and its captures are destroyed before the lock is taken again.
        task = nullptr;
        guard.lock();
    }
}

}  // namespace nerla
