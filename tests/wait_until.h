// Waiting for a condition in tests: the thread runs its default main context
// as a host's loop would (graph events are dispatched as they come), and a
// short timer wakes it to look at conditions no event announces.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace testwait {

// True once `done` holds; false when `limit` passes first.
inline bool until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    GSource* tick = g_timeout_source_new(5);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_destroy(tick);
    g_source_unref(tick);
    return held;
}

}  // namespace testwait
