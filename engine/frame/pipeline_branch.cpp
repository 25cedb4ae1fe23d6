/*
 * Holds one element in a channel's pipeline. attach sinks the element and adds it in locked state,
 * activate unlocks it once decoded data is linked so it follows the pipeline, and detach stops and
 * removes it. makeBranchBin and makeConvertingBin build the floating bins that are handed to
 * attach.
 */
#include "frame/pipeline_branch.h"

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {

bool PipelineBranch::attach(GstPipeline* pipeline, GstElement* element) {
    if (!pipeline || !element) {
        // The element's reference is consumed on every path, so a caller never frees it after
        // calling attach.
        if (element) {
            gst_object_unref(gst_object_ref_sink(element));
        }
        return false;
    }
    element_.reset(GST_ELEMENT(gst_object_ref_sink(element)));
    // Locked before joining, so a pipeline that is already playing cannot start it while its sink
    // pad is still unlinked.
    gst_element_set_locked_state(element_.get(), TRUE);
    if (!gst_bin_add(GST_BIN(pipeline), element_.get())) {
        element_.reset();
        return false;
    }
    pipeline_ = pipeline;
    // Null when the element has no static pad named sink; sinkLinked then stays false.
    sinkPad_.reset(gst_element_get_static_pad(element_.get(), "sink"));
    return true;
}

void PipelineBranch::detach() {
    if (!element_) {
        return;
    }
    // Locking first keeps the parent's state changes from restarting the element between NULL and
    // its removal.
    gst_element_set_locked_state(element_.get(), TRUE);
    gst_element_set_state(element_.get(), GST_STATE_NULL);
    if (pipeline_) {
        gst_bin_remove(GST_BIN(pipeline_), element_.get());
    }
    sinkPad_.reset();
    element_.reset();
    pipeline_ = nullptr;
}

GstPad* PipelineBranch::sinkPad() const {
    return sinkPad_.get();
}

bool PipelineBranch::sinkLinked() const {
    return sinkPad_ && gst_pad_is_linked(sinkPad_.get());
}

void PipelineBranch::activate() {
    if (element_ && gst_element_is_locked_state(element_.get())) {
        gst_element_set_locked_state(element_.get(), FALSE);
        gst_element_sync_state_with_parent(element_.get());
    }
}

GstElement* makeBranchBin(const char* name, const char* description) {
    GError* raw = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &raw);
    ErrorPtr error(raw);
    if (!bin) {
        GST_WARNING("cannot build \"%s\": %s", description, error ? error->message : "?");
        return nullptr;
    }
    gst_object_set_name(GST_OBJECT(bin), name);
    return bin;
}

GstElement* makeConvertingBin(const char* name, GstElement* sink) {
    GstPtr<GstElement> bin(GST_ELEMENT(gst_object_ref_sink(gst_bin_new(name))));
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    // The bin owns whatever was made.
    for (GstElement* element : {convert, sink}) {
        if (element) {
            gst_bin_add(GST_BIN(bin.get()), element);
        }
    }
    // Returning here drops the bin and every element already added to it, the sink included.
    if (!convert || !sink || !gst_element_link(convert, sink)) {
        return nullptr;
    }
    GstPtr<GstPad> input(gst_element_get_static_pad(convert, "sink"));
    if (!gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input.get()))) {
        return nullptr;
    }
    GstElement* result = bin.release();
    // The caller gets a floating reference, so the ref_sink in attach takes ownership just as it
    // would for a fresh factory element.
    g_object_force_floating(G_OBJECT(result));
    return result;
}

}  // namespace nerla
