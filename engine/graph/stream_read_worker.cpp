/*
 * Runs a host stream's reads on one dedicated thread. Callers queue a shared ReadRequest with
 * perform and sleep on wake_ until serve marks it done, while setFlushing and shutdown can wake
 * them early. lock_ guards queue_ and every flag, but serve releases it for the read itself, so a
 * blocking host read never holds it.
 */
#include "graph/stream_read_worker.h"

#include <gst/gst.h>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {

std::shared_ptr<StreamReadWorker> StreamReadWorker::start(std::unique_ptr<CAsyncStream> stream) {
    auto worker = std::make_shared<StreamReadWorker>(std::move(stream));
    // The lambda holds a shared_ptr to the worker, so the object outlives a thread that shutdown
    // detaches.
    worker->thread_ = std::thread([worker] { worker->serve(); });
    return worker;
}

StreamReadWorker::StreamReadWorker(std::unique_ptr<CAsyncStream> stream)
    : stream_(std::move(stream)) {}

void StreamReadWorker::shutdown() {
    bool busy = false;
    {
        std::lock_guard guard(lock_);
        stop_ = true;
        busy = busy_;
        queue_.clear();
    }
    wake_.notify_all();
    if (!thread_.joinable()) {
        return;
    }
    // A read in progress cannot be cut short, so joining would block for as long as the host
    // callback does.
    if (busy) {
        GST_WARNING("a read callback still runs; its thread is left to end alone");
        thread_.detach();
    } else {
        thread_.join();
    }
}

bool StreamReadWorker::perform(const std::shared_ptr<ReadRequest>& request) {
    std::unique_lock guard(lock_);
    if (flushing_ || stop_) {
        return false;
    }
    queue_.push_back(request);
    wake_.notify_all();
    // A flush that starts and stops while this waits has dropped the request
    // from the queue: the count of flushes tells, where the flag may be down
    // again by then.
    const uint64_t flushes = flushes_;
    wake_.wait(guard, [&] { return request->done || flushing_ || stop_ || flushes_ != flushes; });
    return request->done;
}

void StreamReadWorker::setFlushing(bool flushing) {
    {
        std::lock_guard guard(lock_);
        flushing_ = flushing;
        if (flushing) {
            queue_.clear();
            ++flushes_;
        }
    }
    wake_.notify_all();
}

size_t StreamReadWorker::queuedForTest() {
    std::lock_guard guard(lock_);
    return queue_.size();
}

void StreamReadWorker::serve() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        // The request is shared because a waiter that gave up on a flush may return while this
        // read still fills it.
        std::shared_ptr<ReadRequest> request = queue_.front();
        queue_.pop_front();
        busy_ = true;
        guard.unlock();
        stream_->Lock();
        // A nonzero result from SetPointer marks the request refused and skips the read, so count
        // stays 0.
        if (stream_->SetPointer(request->offset) != 0) {
            request->refused = true;
        } else {
            request->count = stream_->Read(request->data.data(), request->size);
        }
        stream_->Unlock();
        guard.lock();
        busy_ = false;
        request->done = true;
        wake_.notify_all();
    }
}

}  // namespace nerla
