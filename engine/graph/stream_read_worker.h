// The memory source's worker thread: serves read requests on its stream in
// order, each as a pointer move and a read under the stream's lock. A waiter
// can give up (flushing); a host callback that blocks then holds only this
// thread, which is left to finish it alone at shutdown.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graph/async_stream.h"

namespace nerla {

struct ReadRequest {
    int64_t offset = 0;
    uint32_t size = 0;
    std::vector<uint8_t> data;
    uint32_t count = 0;
    bool refused = false;  // the position is beyond the stream
    bool done = false;
};

class StreamReadWorker {
  public:
    // The worker keeps itself alive while it runs.
    static std::shared_ptr<StreamReadWorker> start(std::unique_ptr<CAsyncStream> stream);
    explicit StreamReadWorker(std::unique_ptr<CAsyncStream> stream);
    ~StreamReadWorker() = default;
    StreamReadWorker(const StreamReadWorker&) = delete;
    StreamReadWorker& operator=(const StreamReadWorker&) = delete;

    // Stops the thread: joined when idle, else left to end its callback.
    void shutdown();
    int64_t length() const { return stream_->Size(); }
    // Waits for the request unless flushing starts first; false then.
    bool perform(const std::shared_ptr<ReadRequest>& request);
    // While flushing, queued requests are dropped and no new one is taken.
    void setFlushing(bool flushing);
    // Test seam: the requests waiting for the worker.
    size_t queuedForTest();

  private:
    void serve();

    std::unique_ptr<CAsyncStream> stream_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<ReadRequest>> queue_;
    bool flushing_ = false;
    uint64_t flushes_ = 0;  // flushes started, so a waiter sees one that ended
    bool stop_ = false;
    bool busy_ = false;
};

}  // namespace nerla
