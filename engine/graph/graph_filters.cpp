/*
 * Lists a pipeline's elements depth-first, each bin ahead of its own children, and answers two
 * questions about single elements. One is whether any writable, non-construct-only property comes
 * from a class other than the GObject, GstObject, GstElement, GstBin and GstPipeline bases. The
 * other is how to set a string "multiview-mode" property where one exists. The pipeline-wide form
 * of tellMultiviewMode walks the list that graphFilters builds.
 */
#include "graph/graph_filters.h"

namespace nerla {
namespace {

// Gathers the direct children first and recurses only after the iterator is freed, so no bin's
// iterator is held while its children are walked. Each child is pushed before its own children,
// giving pipeline, then bin, then that bin's children.
void collect(GstBin* bin, std::vector<GstPtr<GstElement>>& filters) {
    std::vector<GstPtr<GstElement>> children;
    GstIterator* elements = gst_bin_iterate_elements(bin);
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(elements, &item)) {
            case GST_ITERATOR_OK:
                children.push_back(refGst(GST_ELEMENT(g_value_get_object(&item))));
                g_value_reset(&item);
                break;
            // The bin's child list changed during the walk, so what was gathered may be stale: it
            // is dropped and the walk starts over.
            case GST_ITERATOR_RESYNC:
                children.clear();
                gst_iterator_resync(elements);
                break;
            // DONE or ERROR ends the walk; on ERROR the children gathered so far are still
            // collected.
            default:
                done = true;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    for (auto& child : children) {
        GstElement* element = child.get();
        // The raw pointer is taken first because the moved-from child no longer holds it.
        filters.push_back(std::move(child));
        if (GST_IS_BIN(element)) {
            collect(GST_BIN(element), filters);
        }
    }
}

// Properties declared by these classes are ones that every element, bin or pipeline has, so they
// do not count as settings of the element's own.
bool baseProperty(GType owner) {
    return owner == G_TYPE_OBJECT || owner == GST_TYPE_OBJECT || owner == GST_TYPE_ELEMENT ||
           owner == GST_TYPE_BIN || owner == GST_TYPE_PIPELINE;
}

}  // namespace

std::vector<GstPtr<GstElement>> graphFilters(GstBin* pipeline) {
    std::vector<GstPtr<GstElement>> filters;
    if (pipeline) {
        collect(pipeline, filters);
    }
    return filters;
}

bool hasPropertyPages(GstElement* element) {
    guint count = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    bool pages = false;
    // Stops at the first qualifying property. Only the array is freed; the specs themselves belong
    // to the class.
    for (guint i = 0; i < count && !pages; ++i) {
        const GParamFlags flags = specs[i]->flags;
        pages = (flags & G_PARAM_WRITABLE) && !(flags & G_PARAM_CONSTRUCT_ONLY) &&
                !baseProperty(specs[i]->owner_type);
    }
    g_free(specs);
    return pages;
}

void tellMultiviewMode(GstElement* filter, const char* mode) {
    GParamSpec* layout = g_object_class_find_property(G_OBJECT_GET_CLASS(filter), "multiview-mode");
    // Only a writable string property is set, so a filter with a read-only or differently typed
    // property of that name is left alone.
    if (layout && layout->value_type == G_TYPE_STRING && (layout->flags & G_PARAM_WRITABLE)) {
        g_object_set(filter, "multiview-mode", mode, nullptr);
    }
}

void tellMultiviewMode(GstBin* pipeline, const char* mode) {
    for (const auto& filter : graphFilters(pipeline)) {
        tellMultiviewMode(filter.get(), mode);
    }
}

}  // namespace nerla
