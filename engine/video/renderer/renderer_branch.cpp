/*
 * Keeps a renderer element, plus an optional queue, inside a channel pipeline and takes them out
 * again. attach first detaches any earlier branch and then takes ownership of the element. Without
 * an upstream pad, it adds the element in locked state and leaves it there. With an upstream pad,
 * it links upstream → queue → element and syncs both to the pipeline. detach releases or unlinks
 * the upstream pad, then removes the element before the queue. Every failure path ends with
 * nothing left in the pipeline.
 */
#include "video/renderer/renderer_branch.h"

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// Locking first stops later pipeline state changes from reaching the element. gst_bin_remove drops
// the pipeline's reference, and the branch's own reference keeps the element alive until reset.
void leave(GstPipeline* pipeline, GstElement* element) {
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline), element);
}

bool isRequestPad(GstPad* pad) {
    // gst_pad_get_pad_template returns a new reference, hence the unref.
    GstPadTemplate* templ = gst_pad_get_pad_template(pad);
    const bool request = templ && GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_REQUEST;
    if (templ) {
        gst_object_unref(templ);
    }
    return request;
}

}  // namespace

bool RendererBranch::attach(GstPipeline* pipeline, GstElement* element, GstPad* upstream) {
    // A branch holds only one element, so any earlier one is removed before this attach.
    detach();
    if (!element) {
        return false;
    }
    // ref_sink takes over a floating reference. From here on, each failure path must reset
    // element_ to drop it.
    element_.reset(GST_ELEMENT(gst_object_ref_sink(element)));
    if (!pipeline) {
        element_.reset();
        return false;
    }
    sinkPad_.reset(gst_element_get_static_pad(element_.get(), "sink"));
    if (!sinkPad_) {
        element_.reset();
        return false;
    }
    if (!upstream) {
        // Waits until decoded video is linked to it: a medium without video
        // must still preroll.
        gst_element_set_locked_state(element_.get(), TRUE);
        if (!gst_bin_add(GST_BIN(pipeline), element_.get())) {
            sinkPad_.reset();
            element_.reset();
            return false;
        }
        // pipeline_ is set only after the add succeeds, so detach removes only what was actually
        // added.
        pipeline_ = pipeline;
        return true;
    }
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (!queue) {
        sinkPad_.reset();
        element_.reset();
        return false;
    }
    queue_.reset(GST_ELEMENT(gst_object_ref_sink(queue)));
    if (!gst_bin_add(GST_BIN(pipeline), element_.get())) {
        queue_.reset();
        sinkPad_.reset();
        element_.reset();
        return false;
    }
    pipeline_ = pipeline;
    // queue_ is cleared before detach, so only the element, which is already in the pipeline, gets
    // removed.
    if (!gst_bin_add(GST_BIN(pipeline), queue_.get())) {
        queue_.reset();
        detach();
        return false;
    }
    // Downstream first and in the pipeline's state before data can arrive.
    if (!gst_element_link(queue_.get(), element_.get())) {
        GST_WARNING("cannot link the renderer behind its queue");
        detach();
        return false;
    }
    // The order matters: the element is synced before the queue.
    gst_element_sync_state_with_parent(element_.get());
    gst_element_sync_state_with_parent(queue_.get());
    GstPtr<GstPad> queueInput(gst_element_get_static_pad(queue_.get(), "sink"));
    // upstream_ is stored before linking, so a failed link still lets detach release a requested
    // pad.
    upstream_ = refGst(upstream);
    if (gst_pad_link(upstream, queueInput.get()) != GST_PAD_LINK_OK) {
        GST_WARNING("cannot link %s:%s to the renderer", GST_DEBUG_PAD_NAME(upstream));
        detach();
        return false;
    }
    return true;
}

void RendererBranch::detach() {
    if (!element_) {
        return;
    }
    // A released tee pad counts its pushes as done: the branch can stop
    // while the rest of the pipeline goes on.
    if (upstream_) {
        // Only pads from request templates are given back to their element. Other pads are just
        // unlinked from their peer.
        GstPtr<GstElement> owner(gst_pad_get_parent_element(upstream_.get()));
        if (owner && isRequestPad(upstream_.get())) {
            gst_element_release_request_pad(owner.get(), upstream_.get());  // unlinks it
        } else if (GstPtr<GstPad> peer{gst_pad_get_peer(upstream_.get())}) {
            gst_pad_unlink(upstream_.get(), peer.get());
        }
        upstream_.reset();
    }
    // Downstream first: the renderer's flush frees a queue waiting on it.
    if (pipeline_) {
        leave(pipeline_, element_.get());
        if (queue_) {
            leave(pipeline_, queue_.get());
        }
    }
    // Dropping these references releases the branch's ownership of the pads and elements.
    queue_.reset();
    sinkPad_.reset();
    element_.reset();
    pipeline_ = nullptr;
}

bool RendererBranch::attachUniquelyNamed(GstPipeline* pipeline, GstElement* element,
                                         GstPad* upstream) {
    // gst_bin_get_by_name also searches nested bins. Setting the name to null makes GStreamer
    // generate a fresh unique one.
    GstPtr<GstElement> named(gst_bin_get_by_name(GST_BIN(pipeline), GST_ELEMENT_NAME(element)));
    if (named) {
        gst_object_set_name(GST_OBJECT(element), nullptr);
    }
    return attach(pipeline, element, upstream);
}

bool RendererBranch::keepIfLinked() {
    if (linked()) {
        return true;
    }
    detach();
    return false;
}

bool RendererBranch::linked() const {
    // A branch fed from upstream counts as linked while the upstream pad has a peer. Otherwise it
    // checks the element's own sink pad.
    if (upstream_) {
        GstPtr<GstPad> peer(gst_pad_get_peer(upstream_.get()));
        return peer != nullptr;
    }
    return sinkPad_ && gst_pad_is_linked(sinkPad_.get());
}

void RendererBranch::activateOwnerOf(GstPad* pad) {
    if (!pad) {
        return;
    }
    GstPtr<GstElement> owner(gst_pad_get_parent_element(pad));
    // Only an owner still in locked state is unlocked and synced, so repeated calls do nothing.
    if (owner && gst_element_is_locked_state(owner.get())) {
        gst_element_set_locked_state(owner.get(), FALSE);
        gst_element_sync_state_with_parent(owner.get());
    }
}

}  // namespace nerla
