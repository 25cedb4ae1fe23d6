/*
 * Collects, under one mutex, what decides whether a pipeline opened: preroll (ASYNC_DONE), the
 * number of streams expected, the number linked, and the first error with the long name of the
 * element that raised it. arm() must come before the state change, because onMessage ignores
 * everything while unarmed. wait() then blocks on the condition variable the feeders notify,
 * checks that the pipeline settled, and disarms. Streams are counted from STREAMS_SELECTED
 * messages until expectStream() is first called; after that, only its calls count.
 */
#include "graph/graph_waiter.h"

#include <algorithm>

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {

// Clearing error_ and detail_ here is what lets a new render succeed after an earlier failure.
void GraphWaiter::arm(bool prerolled) {
    std::lock_guard guard(lock_);
    armed_ = true;
    prerolled_ = prerolled;
    selected_ = 0;
    counted_ = false;
    linked_ = 0;
    error_.reset();
    detail_.clear();
}

// The type is filtered before locking, so the many other bus messages cost no lock.
void GraphWaiter::onMessage(GstMessage* message) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_ASYNC_DONE && type != GST_MESSAGE_ERROR &&
        type != GST_MESSAGE_STREAMS_SELECTED) {
        return;
    }
    std::lock_guard guard(lock_);
    if (!armed_) {
        return;
    }
    if (type == GST_MESSAGE_ASYNC_DONE) {
        prerolled_ = true;
    } else if (type == GST_MESSAGE_STREAMS_SELECTED) {
        // Once expectStream has taken over the count, decoder selections are ignored so the same
        // streams are not counted twice.
        if (!counted_) {
            selected_ += gst_message_streams_selected_get_size(message);
        }
    } else if (!error_) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        GST_INFO("rendering failed in %s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                 error->message, debug ? debug : "");
        g_free(debug);
        error_.reset(error);
        origin_.clear();
        // Which kind of element failed: "Internal data stream error" alone
        // does not tell a server that cannot be reached.
        if (GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) {
            if (GstElementFactory* factory =
                    gst_element_get_factory(GST_ELEMENT(GST_MESSAGE_SRC(message)))) {
                const gchar* name =
                    gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
                origin_ = name ? name : "";
            }
        }
    }
    changed_.notify_all();
}

void GraphWaiter::expectStream() {
    std::lock_guard guard(lock_);
    // The first call discards whatever the selections had counted: a message that counted 2
    // streams becomes 1 after this call.
    if (!counted_) {
        counted_ = true;
        selected_ = 0;
    }
    ++selected_;
    changed_.notify_all();
}

void GraphWaiter::onStreamLinked() {
    std::lock_guard guard(lock_);
    ++linked_;
    changed_.notify_all();
}

RenderResult GraphWaiter::wait(GstElement* pipeline, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    std::unique_lock guard(lock_);
    // The first streams may preroll before the decoder has exposed the rest.
    const bool done = changed_.wait_until(guard, deadline, [this] {
        return error_ || (prerolled_ && selected_ > 0 && linked_ >= selected_);
    });
    // Prerolled with no selection ever posted is taken as success so far; the settling below
    // decides.
    if (!done && !error_ && prerolled_ && selected_ == 0) {
        GST_DEBUG("prerolled without a stream selection; taking what is linked");
    } else if (!done && !error_) {
        armed_ = false;
        GST_INFO("the medium did not open within %lld ms (prerolled %d, %u of %u streams linked)",
                 static_cast<long long>(timeout.count()), prerolled_, linked_, selected_);
        detail_ = "The medium did not open within " + std::to_string(timeout.count()) + " ms.";
        return RenderResult::Format;
    }
    if (!error_) {
        // Let the state change that the last stream started settle.
        guard.unlock();
        const auto left = std::max(deadline - Clock::now(), Clock::duration(0));
        const GstStateChangeReturn settled = gst_element_get_state(
            pipeline, nullptr, nullptr,
            std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
        guard.lock();
        // NO_PREROLL counts as settled. An error that arrives during the settle wins over the
        // settle result.
        if (!error_ && settled != GST_STATE_CHANGE_SUCCESS &&
            settled != GST_STATE_CHANGE_NO_PREROLL) {
            armed_ = false;
            GST_INFO("the pipeline did not settle");
            detail_ = "The medium did not settle in its first picture.";
            return RenderResult::Format;
        }
    }
    armed_ = false;
    if (error_) {
        detail_ = error_->message ? error_->message : "";
        if (!origin_.empty()) {
            detail_ += " (" + origin_ + ")";
        }
        return renderResultFromError(error_.get());
    }
    return RenderResult::Ok;
}

std::string GraphWaiter::detail() {
    std::lock_guard guard(lock_);
    return detail_;
}

}  // namespace nerla
