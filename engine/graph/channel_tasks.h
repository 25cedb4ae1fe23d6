// The engine's own thread for channel commands that an event asks for and
// that may wait for the pipeline (the loop seek or the stop after an end of
// stream): the host's main loop, which delivers the events, never waits.
// Tasks run one at a time, in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nerla {

class ChannelTasks {
  public:
    static ChannelTasks& instance();
    ~ChannelTasks();
    ChannelTasks(const ChannelTasks&) = delete;
    ChannelTasks& operator=(const ChannelTasks&) = delete;

    void post(std::function<void()> task);

  private:
    ChannelTasks() = default;
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;  // guarded by lock_
    bool stopping_ = false;                    // guarded by lock_
    std::thread thread_;                       // started with the first task
};

}  // namespace nerla
