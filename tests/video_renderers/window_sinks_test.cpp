// X video sinks opened and closed on several threads at once, as channels
// opened and freed by different threads of a host do.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "video/renderer/window_sinks.h"

namespace {

using nerla::makeWindowSink;
using nerla::WindowSinkKind;

bool headless() {
    return !g_getenv("DISPLAY");
}

// Each sink opens its own display on the way to READY and closes it on the
// way back; libXi's shared record of XInput displays must survive the moment
// another thread closes what was its last display.
TEST(WindowSinks, OpenAndCloseOnManyThreadsAtOnce) {
    if (headless()) {
        GTEST_SKIP() << "needs a display";
    }
    gst_init(nullptr, nullptr);
    constexpr int kThreads = 4;
    constexpr int kSinksEach = 150;
    std::vector<std::thread> threads;
    std::vector<int> made(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kSinksEach; ++i) {
                const auto kind = i % 2 ? WindowSinkKind::XImage : WindowSinkKind::XVideo;
                if (makeWindowSink(kind).element) {
                    ++made[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(made[t], kSinksEach) << "thread " << t;
    }
}

}  // namespace
