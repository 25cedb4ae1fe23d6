/*
 * Turns a device's caps into a flat list of capabilities. Each caps structure is expanded over its
 * key fields into one fixed structure per combination: format, channels and rate for audio, and
 * width, height and framerate for everything else. Each fixed structure is then described as
 * video, audio or neither, with its own fixated caps. `profileText` renders a capability as one
 * line of text, and `chooseCapability` picks the largest video capability or a fallback index.
 * Ranges contribute only their two ends, so a framerate range of 1..30 fps yields two entries, not
 * thirty.
 */
#include "graph/capture_profiles.h"

#include <gst/audio/audio.h>

#include <cstdio>
#include <string_view>

namespace nerla {
namespace {

// One second is 10,000,000 units of 100 ns.
constexpr uint64_t kUnitsPerSecond = 10000000;  // 100-ns units

// The fixed values a field stands for: each of a list, both ends of a range.
std::vector<GValue> valuesOf(const GValue* value) {
    // Each returned GValue is initialised and belongs to the caller, which must unset it, as
    // `expand` does.
    std::vector<GValue> values;
    const auto add = [&values](const GValue* v) {
        GValue copy = G_VALUE_INIT;
        g_value_init(&copy, G_VALUE_TYPE(v));
        g_value_copy(v, &copy);
        values.push_back(copy);
    };
    if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
            // Nested lists are flattened in order. The inner values are moved in as they are, so
            // their ownership passes to `values`.
            for (GValue& v : valuesOf(gst_value_list_get_value(value, i))) {
                values.push_back(v);
            }
        }
    } else if (GST_VALUE_HOLDS_INT_RANGE(value)) {
        const int low = gst_value_get_int_range_min(value);
        const int high = gst_value_get_int_range_max(value);
        for (int end : {low, high}) {
            GValue v = G_VALUE_INIT;
            g_value_init(&v, G_TYPE_INT);
            g_value_set_int(&v, end);
            values.push_back(v);
            // A range whose ends are equal, such as 640..640, yields a single value.
            if (low == high) {
                break;
            }
        }
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        const GValue* low = gst_value_get_fraction_range_min(value);
        const GValue* high = gst_value_get_fraction_range_max(value);
        add(low);
        // For the same reason, a fraction range whose ends compare equal yields one value.
        if (gst_value_compare(low, high) != GST_VALUE_EQUAL) {
            add(high);
        }
    } else {
        // Any other value, such as a plain int, fraction or string, is copied as it stands.
        add(value);
    }
    return values;
}

// Every structure `structure` stands for with `fields` fixed, in order.
void expand(const GstStructure* structure, const std::vector<const char*>& fields, size_t next,
            std::vector<GstStructure*>& out) {
    // Every field is fixed at this point; the caller owns each copy pushed here.
    if (next == fields.size()) {
        out.push_back(gst_structure_copy(structure));
        return;
    }
    const GValue* value = gst_structure_get_value(structure, fields[next]);
    // A missing field is skipped, so a structure without a framerate still yields one entry per
    // width and height.
    if (!value) {
        expand(structure, fields, next + 1, out);
        return;
    }
    // Forms the cross product in field order. Widths {640, 1280} × heights {480, 720} × framerate
    // {30/1} give 4 structures. Each intermediate copy is freed after the recursion, because
    // deeper levels make their own copies.
    for (GValue& v : valuesOf(value)) {
        GstStructure* fixed = gst_structure_copy(structure);
        gst_structure_set_value(fixed, fields[next], &v);
        // gst_structure_set_value copied `v`, so the local copy is released here.
        g_value_unset(&v);
        expand(fixed, fields, next + 1, out);
        gst_structure_free(fixed);
    }
}

int intField(const GstStructure* s, const char* field) {
    int value = 0;
    // A missing field, or one that is not an int, reads as 0.
    return gst_structure_get_int(s, field, &value) ? value : 0;
}

int32_t framesPerSecond(const GstStructure* s) {
    int num = 0, den = 0;
    if (!gst_structure_get_fraction(s, "framerate", &num, &den) || num <= 0 || den <= 0) {
        return 0;
    }
    // Converts to a frame time in 100-ns units, rounded down, then back to whole frames per
    // second. 30000/1001 gives 333666, then 29. 30/1 gives 333333, then 30.
    const uint64_t frameTime = gst_util_uint64_scale(kUnitsPerSecond, static_cast<guint64>(den),
                                                     static_cast<guint64>(num));
    // The frame time rounds to 0 only above 10,000,000 fps; that case answers 0 instead of
    // dividing by zero.
    return frameTime > 0 ? static_cast<int32_t>(kUnitsPerSecond / frameTime) : 0;
}

int32_t bitsOf(const GstStructure* s) {
    const char* format = gst_structure_get_string(s, "format");
    if (!format) {
        return 0;
    }
    const GstAudioFormat audio = gst_audio_format_from_string(format);
    if (audio == GST_AUDIO_FORMAT_UNKNOWN) {
        return 0;
    }
    // Reports the sample's container width in bits; for example S16LE gives 16.
    return GST_AUDIO_FORMAT_INFO_WIDTH(gst_audio_format_get_info(audio));
}

CaptureCapability describe(GstStructure* fixed) {
    CaptureCapability capability;
    const std::string_view media = gst_structure_get_name(fixed);
    // "image/" media such as image/jpeg count as video, but only when they carry width and height.
    // Otherwise neither branch sets the kind.
    const bool video = media.starts_with("video/") || media.starts_with("image/");
    if (video && gst_structure_has_field(fixed, "width") &&
        gst_structure_has_field(fixed, "height")) {
        capability.kind = CaptureCapability::Kind::Video;
        capability.width = intField(fixed, "width");
        capability.height = intField(fixed, "height");
        capability.framesPerSecond = framesPerSecond(fixed);
    } else if (media.starts_with("audio/")) {
        capability.kind = CaptureCapability::Kind::Audio;
        capability.channels = intField(fixed, "channels");
        capability.bitsPerSample = bitsOf(fixed);
        capability.samplesPerSecond = intField(fixed, "rate");
    }
    GstCaps* caps = gst_caps_new_empty();
    // The caps take ownership of `fixed`, and gst_caps_fixate takes the caps, so the structure
    // from `expand` is freed along with the capability's caps.
    gst_caps_append_structure(caps, fixed);
    // Fields the listing does not tell apart (a video format list) take their first value.
    capability.caps.reset(gst_caps_fixate(caps));
    return capability;
}

}  // namespace

std::vector<CaptureCapability> captureCapabilities(const GstCaps* caps) {
    std::vector<CaptureCapability> capabilities;
    // ANY caps name nothing to enumerate and give an empty list; empty caps do the same because
    // the loop never runs.
    if (!caps || gst_caps_is_any(caps)) {
        return capabilities;
    }
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* structure = gst_caps_get_structure(caps, i);
        const std::string_view media = gst_structure_get_name(structure);
        std::vector<const char*> fields;
        if (media.starts_with("audio/")) {
            fields = {"format", "channels", "rate"};
        } else {
            fields = {"width", "height", "framerate"};
        }
        std::vector<GstStructure*> fixed;
        expand(structure, fields, 0, fixed);
        for (GstStructure* s : fixed) {
            capabilities.push_back(describe(s));
        }
    }
    return capabilities;
}

std::vector<CaptureCapability> deviceCapabilities(GstDevice* device) {
    // A null device gives an empty list; CapsPtr releases the device's caps.
    CapsPtr caps(device ? gst_device_get_caps(device) : nullptr);
    return captureCapabilities(caps.get());
}

std::string profileText(const CaptureCapability& capability, TextEncoding encoding) {
    char text[4096];
    switch (capability.kind) {
        case CaptureCapability::Kind::Video:
            // The two encodings differ only in spacing. UTF-16 gives "640 x 480, 30 fps", and the
            // other gives "640 x 480 , 30 fps " with a space before the comma and a trailing
            // space.
            std::snprintf(text, sizeof text,
                          encoding == TextEncoding::Utf16 ? "%d x %d, %d fps" : "%d x %d , %d fps ",
                          capability.width, capability.height, capability.framesPerSecond);
            return text;
        case CaptureCapability::Kind::Audio:
            std::snprintf(text, sizeof text, "%d chans, %d Bit, %d Hz", capability.channels,
                          capability.bitsPerSample, capability.samplesPerSecond);
            return text;
        case CaptureCapability::Kind::Other:
            break;
    }
    // A capability that is neither video nor audio renders as an empty string.
    return {};
}

std::optional<size_t> chooseCapability(const std::vector<CaptureCapability>& capabilities,
                                       size_t fallback) {
    std::optional<size_t> largest;
    int32_t width = 0, height = 0;
    for (size_t i = 0; i < capabilities.size(); ++i) {
        const CaptureCapability& c = capabilities[i];
        // Takes a capability that beats the best so far in either dimension, not by area. 1280x720
        // followed by 720x1280 picks the second, because its height is larger. On an exact tie the
        // earlier one is kept.
        if (c.kind == CaptureCapability::Kind::Video && (c.width > width || c.height > height)) {
            largest = i;
            width = c.width;
            height = c.height;
        }
    }
    if (largest) {
        return largest;
    }
    // With no video capability, the fallback is used when it indexes the list. An empty list
    // always gives nullopt.
    return fallback < capabilities.size() ? std::optional<size_t>(fallback) : std::nullopt;
}

}  // namespace nerla
