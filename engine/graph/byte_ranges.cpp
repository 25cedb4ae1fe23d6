/*
 * Classifies an element message from an HTTP source. Only "http-headers" structures that carry a
 * status code are examined. A 206 means the server answered a range request. A 200 is judged by
 * the Accept-Ranges response header, and every other status stays Unknown.
 */
#include "graph/byte_ranges.h"

#include <cstring>

namespace nerla {

namespace {

// The Accept-Ranges header's value (names are case-insensitive); null when absent.
const gchar* acceptRanges(const GstStructure* headers) {
    // Scans the field names with a case-insensitive compare, because the header name may arrive in
    // any letter case.
    const gint fields = gst_structure_n_fields(headers);
    for (gint i = 0; i < fields; ++i) {
        const gchar* name = gst_structure_nth_field_name(headers, i);
        if (g_ascii_strcasecmp(name, "Accept-Ranges") == 0) {
            return gst_structure_get_string(headers, name);
        }
    }
    return nullptr;
}

}  // namespace

ByteRanges byteRangesOf(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) {
        return ByteRanges::Unknown;
    }
    const GstStructure* info = gst_message_get_structure(message);
    if (!info || !gst_structure_has_name(info, "http-headers")) {
        return ByteRanges::Unknown;
    }
    guint status = 0;
    if (!gst_structure_get_uint(info, "http-status-code", &status)) {
        return ByteRanges::Unknown;
    }
    // 206 is Partial Content, meaning the server has already honoured a range.
    if (status == 206) {
        return ByteRanges::Offered;
    }
    if (status != 200) {
        return ByteRanges::Unknown;  // a redirect, an error: the next answer tells
    }
    const GstStructure* headers = nullptr;
    // The field's type is checked before it is read as a structure, so a field of another type is
    // treated as no headers.
    if (gst_structure_has_field_typed(info, "response-headers", GST_TYPE_STRUCTURE)) {
        headers = gst_value_get_structure(gst_structure_get_value(info, "response-headers"));
    }
    const gchar* ranges = headers ? acceptRanges(headers) : nullptr;
    // A plain substring test: "bytes" passes, while "none" or a missing header gives Refused.
    return ranges && std::strstr(ranges, "bytes") ? ByteRanges::Offered : ByteRanges::Refused;
}

}  // namespace nerla
