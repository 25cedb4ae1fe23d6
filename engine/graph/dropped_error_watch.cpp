#include "graph/dropped_error_watch.h"

#include <mutex>
#include <vector>

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "graph/graph_waiter.h"

#define GST_CAT_DEFAULT nerla_graph_debug

// The tracer whose hook sees every message posted in the process.
struct NerlaErrorTracer {
    GstTracer parent;
};
struct NerlaErrorTracerClass {
    GstTracerClass parent_class;
};

static void nerla_error_tracer_class_init(NerlaErrorTracerClass* /*klass*/) {}
static void nerla_error_tracer_init(NerlaErrorTracer* self);
G_DEFINE_TYPE(NerlaErrorTracer, nerla_error_tracer, GST_TYPE_TRACER)

namespace nerla {
namespace {

// The pipelines opening now, each with its waiter.
struct Watched {
    std::mutex lock;
    std::vector<std::pair<GstElement*, GraphWaiter*>> pipelines;
};

Watched& watched() {
    static Watched list;
    return list;
}

// True when `object` is `pipeline` or inside it.
bool inside(GstObject* object, GstElement* pipeline) {
    GstPtr<GstObject> walk(GST_OBJECT(gst_object_ref(object)));
    while (walk) {
        if (walk.get() == GST_OBJECT(pipeline)) {
            return true;
        }
        walk.reset(gst_object_get_parent(walk.get()));
    }
    return false;
}

// Any thread, as any element of the process posts.
void beforePost(GObject* /*tracer*/, GstClockTime /*time*/, GstElement* element,
                GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) {
        return;
    }
    Watched& list = watched();
    std::lock_guard guard(list.lock);
    for (const auto& [pipeline, waiter] : list.pipelines) {
        if (inside(GST_OBJECT(element), pipeline)) {
            waiter->onMessage(message);
        }
    }
}

// Made once, kept for the process: hooks cannot be taken back.
void installTracer() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_object_new(nerla_error_tracer_get_type(), nullptr);
        GST_DEBUG("watching posted errors while channels open");
    });
}

}  // namespace

DroppedErrorWatch::DroppedErrorWatch(GstElement* pipeline, GraphWaiter& waiter)
    : pipeline_(pipeline) {
    installTracer();
    Watched& list = watched();
    std::lock_guard guard(list.lock);
    list.pipelines.emplace_back(pipeline, &waiter);
}

DroppedErrorWatch::~DroppedErrorWatch() {
    Watched& list = watched();
    std::lock_guard guard(list.lock);
    std::erase_if(list.pipelines, [this](const auto& entry) { return entry.first == pipeline_; });
}

}  // namespace nerla

static void nerla_error_tracer_init(NerlaErrorTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "element-post-message-pre",
                              G_CALLBACK(&nerla::beforePost));
}
