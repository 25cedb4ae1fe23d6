// The memory source's read worker: a flush lets every waiter go, also one
// whose request it dropped and that looks only after the flush has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "graph/async_stream.h"
#include "graph/mem_stream.h"
#include "graph/stream_read_worker.h"
#include "wait_until.h"

namespace {

// Bytes of a fixed length whose first read waits until released.
class HeldStream : public nerla::CAsyncStream {
  public:
    HeldStream() { setLength(1000); }
    std::atomic<bool> reading{false};
    std::promise<void> release;

  private:
    void seekTo(int64_t) override {}
    uint32_t readAt(int64_t, uint8_t*, uint32_t count) override {
        if (!held_.exchange(true)) {
            reading = true;
            release.get_future().wait();
        }
        return count;
    }
    std::atomic<bool> held_{false};
};

std::shared_ptr<nerla::ReadRequest> request(int64_t offset) {
    auto r = std::make_shared<nerla::ReadRequest>();
    r->offset = offset;
    r->size = 10;
    r->data.resize(10);
    return r;
}

TEST(StreamReadWorker, FlushThatEndedReleasesAQueuedWaiter) {
    auto owned = std::make_unique<HeldStream>();
    HeldStream* stream = owned.get();
    const auto worker = nerla::StreamReadWorker::start(std::move(owned));
    // The first request holds the worker in its read...
    auto first = std::async(std::launch::async, [&] { return worker->perform(request(0)); });
    ASSERT_TRUE(testwait::until([&] { return stream->reading.load(); }, std::chrono::seconds(10)));
    // ...the second waits in the queue while a flush starts and stops.
    auto second = std::async(std::launch::async, [&] { return worker->perform(request(10)); });
    ASSERT_TRUE(
        testwait::until([&] { return worker->queuedForTest() == 1; }, std::chrono::seconds(10)));
    worker->setFlushing(true);
    worker->setFlushing(false);
    stream->release.set_value();
    first.get();  // served or let go by the flush, either comes back
    EXPECT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the dropped request's waiter still waits";
    worker->shutdown();  // lets a waiter still there go
    EXPECT_FALSE(second.get());
}

// A read of nothing (a damaged WAV header asked for 0 bytes, with an empty
// buffer) copied from a null buffer: the sanitizer build's check.
TEST(StreamReadWorker, MemoryReadsOfNothingTouchNoBuffer) {
    const std::vector<uint8_t> bytes(100, 5);
    nerla::CMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(stream.Read(nullptr, 0), 0u);
    ASSERT_EQ(stream.SetPointer(100), 0);
    EXPECT_EQ(stream.Read(nullptr, 1), 0u);
    ASSERT_EQ(stream.SetPointer(98), 0);
    uint8_t two[4] = {};
    EXPECT_EQ(stream.Read(two, 4), 2u);
    EXPECT_EQ(two[1], 5);
}

}  // namespace
