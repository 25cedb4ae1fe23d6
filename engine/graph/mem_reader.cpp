/*
 * Defines a GstBaseSrc element in byte format that reads a stream handed over through the memory
 * URI scheme. Setting the URI takes the offered stream once and starts a StreamReadWorker over it.
 * start, get_size and create then fetch that worker through coreOf under the element's lock, each
 * holding its own shared copy. Each create becomes one ReadRequest performed by the worker. unlock
 * and unlock_stop toggle the worker's flushing so that a blocked read lets a state change or seek
 * proceed. Caps come from the container code when it is known.
 */
#include "graph/mem_reader.h"

#include <gst/base/gstbasesrc.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "frame/log.h"
#include "graph/mem_source_offer.h"
#include "graph/stream_read_worker.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace {
constexpr const char* kFactory = "nerlamemsrc";
}  // namespace

G_BEGIN_DECLS
#define NERLA_TYPE_MEM_READER (nerla_mem_reader_get_type())
G_DECLARE_FINAL_TYPE(NerlaMemReader, nerla_mem_reader, NERLA, MEM_READER, GstBaseSrc)
G_END_DECLS

struct MemReaderState {
    // Guards uri, container and core, which the URI handler and the streaming thread reach from
    // different threads.
    std::mutex lock;
    std::string uri;
    int32_t container = 0;
    std::shared_ptr<nerla::StreamReadWorker> core;
};

struct _NerlaMemReader {
    GstBaseSrc parent;
    MemReaderState state;
};

static void nerla_mem_reader_uri_init(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(NerlaMemReader, nerla_mem_reader, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, nerla_mem_reader_uri_init))

static GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

// Returns a shared copy rather than a reference, so the caller keeps the worker alive even if the
// state changes meanwhile.
static std::shared_ptr<nerla::StreamReadWorker> coreOf(GstBaseSrc* src) {
    MemReaderState& state = NERLA_MEM_READER(src)->state;
    std::lock_guard guard(state.lock);
    return state.core;
}

static gboolean nerla_mem_reader_start(GstBaseSrc* src) {
    // With no URI set no worker exists, so start fails with an element error and the state change
    // stops instead of create failing later.
    if (!coreOf(src)) {
        GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No stream to read."), (nullptr));
        return FALSE;
    }
    return TRUE;
}

// Always seekable, since each read names its own offset and the base class may ask for any
// position.
static gboolean nerla_mem_reader_is_seekable(GstBaseSrc*) {
    return TRUE;
}

static gboolean nerla_mem_reader_get_size(GstBaseSrc* src, guint64* size) {
    const auto core = coreOf(src);
    if (!core) {
        return FALSE;
    }
    *size = static_cast<guint64>(core->length());
    return TRUE;
}

static GstCaps* nerla_mem_reader_get_caps(GstBaseSrc* src, GstCaps* filter) {
    int32_t container = 0;
    {
        MemReaderState& state = NERLA_MEM_READER(src)->state;
        std::lock_guard guard(state.lock);
        container = state.container;
    }
    // Example: container 2 gives audio/mpeg with mpegversion 1. Code 0, or any unknown code, gives
    // null, so ANY is offered and typefinding decides.
    GstCaps* caps = nerla::capsOfContainer(container);
    if (!caps) {
        caps = gst_caps_new_any();
    }
    if (filter) {
        // INTERSECT_FIRST keeps the filter's order of preference.
        GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = both;
    }
    return caps;
}

static GstFlowReturn nerla_mem_reader_create(GstBaseSrc* src, guint64 offset, guint size,
                                             GstBuffer** out) {
    const auto core = coreOf(src);
    if (!core) {
        return GST_FLOW_ERROR;
    }
    const auto length = static_cast<guint64>(core->length());
    // Example: with length 1000, offset 900 and size 4096, the request is 100 bytes. Offset 1000
    // is end of stream, reached without a read.
    if (offset >= length) {
        return GST_FLOW_EOS;
    }
    auto request = std::make_shared<nerla::ReadRequest>();
    request->offset = static_cast<int64_t>(offset);
    request->size = static_cast<uint32_t>(std::min<guint64>(size, length - offset));
    request->data.resize(request->size);
    // A false return from perform is treated as flushing, so the base class stops its loop quietly
    // rather than posting an error.
    if (!core->perform(request)) {
        return GST_FLOW_FLUSHING;
    }
    // A refused read ends the stream rather than failing it.
    if (request->refused) {
        return GST_FLOW_EOS;
    }
    if (request->count == 0) {
        // Asking again would get nothing again.
        GST_ELEMENT_ERROR(
            src, RESOURCE, READ, ("The stream delivered no data."),
            ("0 bytes at %" G_GUINT64_FORMAT " of %" G_GUINT64_FORMAT, offset, length));
        return GST_FLOW_ERROR;
    }
    // The buffer is sized by the count actually read, which may be smaller than asked; its offsets
    // mark exactly that byte range.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, request->count, nullptr);
    if (!buffer) {
        return GST_FLOW_ERROR;
    }
    gst_buffer_fill(buffer, 0, request->data.data(), request->count);
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + request->count;
    *out = buffer;
    return GST_FLOW_OK;
}

// Called by the base class on flush or state change, from a thread other than the one in create.
// Flushing the worker frees a read that is stuck on the host.
static gboolean nerla_mem_reader_unlock(GstBaseSrc* src) {
    if (const auto core = coreOf(src)) {
        core->setFlushing(true);
    }
    return TRUE;
}

static gboolean nerla_mem_reader_unlock_stop(GstBaseSrc* src) {
    if (const auto core = coreOf(src)) {
        core->setFlushing(false);
    }
    return TRUE;
}

// Shuts the worker down before the state that holds its reference is destroyed, then chains up.
static void nerla_mem_reader_finalize(GObject* object) {
    MemReaderState& state = NERLA_MEM_READER(object)->state;
    if (state.core) {
        state.core->shutdown();
    }
    state.~MemReaderState();
    G_OBJECT_CLASS(nerla_mem_reader_parent_class)->finalize(object);
}

static void nerla_mem_reader_class_init(NerlaMemReaderClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = nerla_mem_reader_finalize;
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Nerla Memory Source", "Source",
                                          "Reads a medium held by the host", "Nerla");
    gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    base->start = nerla_mem_reader_start;
    base->is_seekable = nerla_mem_reader_is_seekable;
    base->get_size = nerla_mem_reader_get_size;
    base->get_caps = nerla_mem_reader_get_caps;
    base->create = nerla_mem_reader_create;
    base->unlock = nerla_mem_reader_unlock;
    base->unlock_stop = nerla_mem_reader_unlock_stop;
}

static void nerla_mem_reader_init(NerlaMemReader* self) {
    // GObject runs no C++ constructor on its instances, so the mutex, string and shared_ptr are
    // constructed here in place.
    new (&self->state) MemReaderState();
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

static GstURIType nerla_mem_reader_uri_type(GType) {
    return GST_URI_SRC;
}

static const gchar* const* nerla_mem_reader_protocols(GType) {
    static const gchar* const protocols[] = {nerla::kMemoryScheme, nullptr};
    return protocols;
}

static gchar* nerla_mem_reader_get_uri(GstURIHandler* handler) {
    MemReaderState& state = NERLA_MEM_READER(handler)->state;
    std::lock_guard guard(state.lock);
    return state.uri.empty() ? nullptr : g_strdup(state.uri.c_str());
}

static gboolean nerla_mem_reader_set_uri(GstURIHandler* handler, const gchar* uri, GError** error) {
    MemReaderState& state = NERLA_MEM_READER(handler)->state;
    const std::string text = uri ? uri : "";
    std::lock_guard guard(state.lock);
    // A URI can be set only once, because the first set consumed the offered stream and bound the
    // worker to it.
    if (state.core) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE, "The stream is set already");
        return FALSE;
    }
    // take removes the offer, so a second element given the same URI finds nothing.
    nerla::OfferedStream offered = nerla::MemorySourceOffer::take(text);
    if (!offered.stream) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_REFERENCE, "No stream %s", uri);
        return FALSE;
    }
    state.uri = text;
    state.container = offered.container;
    state.core = nerla::StreamReadWorker::start(std::move(offered.stream));
    return TRUE;
}

static void nerla_mem_reader_uri_init(gpointer iface, gpointer) {
    auto* uri = static_cast<GstURIHandlerInterface*>(iface);
    uri->get_type = nerla_mem_reader_uri_type;
    uri->get_protocols = nerla_mem_reader_protocols;
    uri->get_uri = nerla_mem_reader_get_uri;
    uri->set_uri = nerla_mem_reader_set_uri;
}

namespace nerla {

GstCaps* capsOfContainer(int32_t container) {
    switch (container) {
        case 1:
            return gst_caps_new_empty_simple("audio/x-wav");
        case 2:
            return gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr);
        default:
            return nullptr;
    }
}

void stopMemoryReads(GstBin* bin) {
    // gst_bin_iterate_recurse also reaches elements inside nested bins.
    GstIterator* elements = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = static_cast<GstElement*>(g_value_get_object(&item));
        if (NERLA_IS_MEM_READER(element)) {
            if (const auto core = coreOf(GST_BASE_SRC(element))) {
                // Shut down rather than flushed: the reads end for good, ahead of the bin's state
                // change.
                core->shutdown();
            }
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
}

bool registerMemReader() {
    static std::once_flag once;
    static bool registered = false;
    // call_once registers the factory once per process, even with concurrent first calls; later
    // calls return the first outcome.
    std::call_once(once, [] {
        // Above the rank the URI lookup needs; the scheme is the engine's own.
        registered =
            gst_element_register(nullptr, kFactory, GST_RANK_PRIMARY, NERLA_TYPE_MEM_READER);
    });
    return registered;
}

}  // namespace nerla
