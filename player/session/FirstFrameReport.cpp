/*
 * Reports the first presented frame once two things hold: the watched window has had its first
 * Expose event, and the engine's video sink counts at least one picture shown. Watch finds that
 * sink in the channel's pipeline and starts a 1 ms precise timer. Poll runs on each tick, on the
 * exposure and right after Watch. The first Poll that sees both conditions prints the time, sets
 * reported_ and stops everything through Forget.
 */
#include "FirstFrameReport.h"

#include <gst/gst.h>

#include <QEvent>
#include <chrono>
#include <cstdio>
#include <memory>

#include "StartupMarks.h"
#include "frame/gst_ptr.h"

// Holds a reference to the sink so that its counter can be read while polling.
struct TFirstFrameReport::Sink {
    nerla::GstPtr<GstElement> element;
};

namespace {

struct IteratorFree {
    void operator()(GstIterator* it) const { gst_iterator_free(it); }
};

// The engine's presenter sink in the channel's pipeline.
nerla::GstPtr<GstElement> presenterSink(NerlaHandle channel) {
    auto* pipeline = static_cast<GstElement*>(Nerla_GetGraph(channel));
    if (!pipeline || !GST_IS_BIN(pipeline)) {
        return nullptr;
    }
    nerla::GstPtr<GstElement> found;
    // Recursive iteration also finds the sink inside nested bins, and the deleter frees the
    // iterator on every return.
    const std::unique_ptr<GstIterator, IteratorFree> it(gst_bin_iterate_recurse(GST_BIN(pipeline)));
    GValue item = G_VALUE_INIT;
    // Ends at the first match, or when the iterator stops answering OK (done, resync or error), in
    // which case found stays null.
    while (!found && gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "nerlavideosink")) {
            // A reference of our own is taken because resetting the item drops the iterator's
            // reference.
            found = nerla::refGst(element);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    return found;
}

}  // namespace

TFirstFrameReport* TFirstFrameReport::createIfWanted(QObject* parent) {
    return qEnvironmentVariableIsSet("CORVANE_REPORT_FIRST_FRAME") ? new TFirstFrameReport(parent)
                                                                   : nullptr;
}

TFirstFrameReport::TFirstFrameReport(QObject* parent) : QObject(parent) {
    timer_.setInterval(1);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TFirstFrameReport::Poll);
}

TFirstFrameReport::~TFirstFrameReport() {
    Forget();
}

void TFirstFrameReport::Forget() {
    timer_.stop();
    sink_.reset();
}

void TFirstFrameReport::Watch(NerlaHandle channel) {
    Forget();
    // Once a report is made, later channels are never watched, so the line prints at most once for
    // each object.
    if (reported_ || channel == 0) {
        return;
    }
    nerla::GstPtr<GstElement> sink = presenterSink(channel);
    if (!sink) {
        std::printf("corvane: no presenter sink to watch\n");
        std::fflush(stdout);
        return;
    }
    sink_ = std::make_unique<Sink>(Sink{std::move(sink)});
    timer_.start();
    // Polling at once catches a picture that was already shown before the timer's first tick.
    Poll();
}

void TFirstFrameReport::WatchWindow(QObject* window) {
    window->installEventFilter(this);
}

bool TFirstFrameReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && !exposed_) {
        exposed_ = true;
        corvane::markStartupStep("exposed");
        watched->removeEventFilter(this);
        Poll();
    }
    return false;
}

unsigned long long TFirstFrameReport::picturesShown() const {
    guint64 pictures = 0;
    if (sink_) {
        g_object_get(sink_->element.get(), "pictures-shown", &pictures, nullptr);
    }
    return pictures;
}

void TFirstFrameReport::Poll() {
    // picturesShown answers 0 while no sink is held.
    if (!exposed_ || picturesShown() == 0) {
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf(
        "corvane: first frame presented %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    reported_ = true;
    Forget();
}
