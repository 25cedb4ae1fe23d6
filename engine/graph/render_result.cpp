/*
 * Maps a GStreamer error's domain and code onto the engine's failure kinds, and turns a result
 * into the last-error code the host reads.
 */
#include "graph/render_result.h"

#include <gst/gst.h>

#include "frame/error_detail.h"
#include "frame/library.h"

namespace nerla {

RenderResult renderResultFromError(const GError* error) {
    if (!error) {
        return RenderResult::Ok;
    }
    // Any stream-domain error counts as a format failure, whatever its code.
    if (error->domain == GST_STREAM_ERROR) {
        return RenderResult::Format;  // unknown type, no codec, demux or decode failure
    }
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
            // A full disk is not the medium's fault, so it is reported as Other.
            case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
                return RenderResult::Other;
            default:
                return RenderResult::Format;  // missing, unreadable or unreachable source
        }
    }
    if (error->domain == GST_CORE_ERROR) {
        switch (error->code) {
            case GST_CORE_ERROR_NEGOTIATION:
            case GST_CORE_ERROR_MISSING_PLUGIN:
            case GST_CORE_ERROR_PAD:
            case GST_CORE_ERROR_NOT_IMPLEMENTED:
                return RenderResult::Format;  // cannot connect or render
            default:
                return RenderResult::Other;
        }
    }
    return RenderResult::Other;
}

// Other sets no code, so the last-error code stays as it was. Example: a resource NOT_FOUND error
// maps to Format; applying it sets NERLA_ERROR_FORMAT with the detail and returns false.
bool applyRenderResult(RenderResult result, std::string_view detail) {
    switch (result) {
        case RenderResult::Ok:
            setError(NERLA_OK);
            return true;
        case RenderResult::OutOfMemory:
            setError(NERLA_ERROR_MEMORY, detail);
            return false;
        case RenderResult::Format:
            setError(NERLA_ERROR_FORMAT, detail);
            return false;
        case RenderResult::Other:
            return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

}  // namespace nerla
