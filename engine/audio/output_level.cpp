/*
 * Registers an in-place GStreamer audio filter that scales interleaved native-endian float samples
 * by a volume gain and a per-side balance gain. Both properties are atomics, so any thread may set
 * them. setup runs on each negotiated format and maps every channel to left, right or neither
 * under the object lock. transform_ip reads the atomics and that map once per buffer. The C++
 * state lives inside the GObject instance: init builds it with placement new and finalize destroys
 * it by hand.
 */
#include "audio/output_level.h"

#include <gst/audio/audio.h>
#include <gst/audio/gstaudiofilter.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "audio/volume_curve.h"

G_BEGIN_DECLS
#define NERLA_TYPE_OUTPUT_LEVEL (nerla_output_level_get_type())
G_DECLARE_FINAL_TYPE(NerlaOutputLevel, nerla_output_level, NERLA, OUTPUT_LEVEL, GstAudioFilter)
G_END_DECLS

namespace {

// The element's C++ members, built in place in the GObject's storage.
struct LevelState {
    std::atomic<int32_t> volume{0};   // hundredths of a decibel
    std::atomic<int32_t> balance{0};  // hundredths of a decibel
    std::vector<int8_t> sides;        // per channel: -1 left, 1 right, 0 neither; object lock
};

}  // namespace

struct _NerlaOutputLevel {
    GstAudioFilter parent;
    LevelState state;
};

G_DEFINE_TYPE(NerlaOutputLevel, nerla_output_level, GST_TYPE_AUDIO_FILTER)

enum { PROP_0, PROP_VOLUME, PROP_BALANCE, N_PROPERTIES };

static GParamSpec* properties[N_PROPERTIES];

namespace {

// Any position not listed here returns 0, such as centre, LFE, mono or none. Those channels get
// only the volume gain, never a balance gain.
int8_t sideOf(GstAudioChannelPosition position) {
    switch (position) {
        case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_REAR_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        case GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_TOP_REAR_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_TOP_SIDE_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_WIDE_LEFT:
        case GST_AUDIO_CHANNEL_POSITION_SURROUND_LEFT:
            return -1;
        case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        case GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_TOP_REAR_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_TOP_SIDE_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_WIDE_RIGHT:
        case GST_AUDIO_CHANNEL_POSITION_SURROUND_RIGHT:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// The new map is built outside the lock and swapped in under it, so transform_ip never sees a
// half-filled map.
static gboolean nerla_output_level_setup(GstAudioFilter* filter, const GstAudioInfo* info) {
    auto* self = NERLA_OUTPUT_LEVEL(filter);
    const int channels = GST_AUDIO_INFO_CHANNELS(info);
    std::vector<int8_t> sides(channels, 0);
    for (int c = 0; c < channels; ++c) {
        sides[c] = sideOf(info->position[c]);
    }
    // Unpositioned stereo is left then right.
    if (channels == 2 && GST_AUDIO_INFO_IS_UNPOSITIONED(info)) {
        sides = {-1, 1};
    }
    GST_OBJECT_LOCK(self);
    self->state.sides = std::move(sides);
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

static GstFlowReturn nerla_output_level_transform_ip(GstBaseTransform* transform,
                                                     GstBuffer* buffer) {
    auto* self = NERLA_OUTPUT_LEVEL(transform);
    // The atomics are read once per buffer, so a property set in the middle of a buffer takes
    // effect from the next one.
    const float level = nerla::gainOf(self->state.volume.load());
    const int32_t balance = self->state.balance.load();
    // Balance only ever attenuates. A positive balance gives the left side gainOf(-balance), a
    // negative one gives the right side gainOf(balance), and the other side keeps 1. Example:
    // volume -2000 and balance 600 give level 0.1, left 0.1 x 0.501 = 0.0501, right 0.1.
    const float left = level * nerla::gainOf(std::min(0, -balance));
    const float right = level * nerla::gainOf(std::min(0, balance));
    // At 0 dB gainOf returns exactly 1, and no gain exceeds 1, so this also means level is 1. The
    // buffer then passes untouched without being mapped.
    if (left == 1.0f && right == 1.0f) {
        return GST_FLOW_OK;
    }
    std::array<float, 64> gains;  // GStreamer's channel limit
    GST_OBJECT_LOCK(self);
    const std::vector<int8_t>& sides = self->state.sides;
    const size_t channels = std::min(sides.size(), gains.size());
    for (size_t c = 0; c < channels; ++c) {
        gains[c] = sides[c] < 0 ? left : (sides[c] > 0 ? right : level);
    }
    GST_OBJECT_UNLOCK(self);
    // No format has been set up yet: the sides map is empty, so the buffer passes unchanged.
    if (channels == 0) {
        return GST_FLOW_OK;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        return GST_FLOW_ERROR;
    }
    // The pad template allows only native-endian F32, so the data is floats. Interleaving puts
    // sample i on channel i % channels; for example, stereo index 5 is channel 1, the right side.
    auto* samples = reinterpret_cast<float*>(map.data);
    const size_t count = map.size / sizeof(float);
    for (size_t i = 0; i < count; ++i) {
        samples[i] *= gains[i % channels];
    }
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

static void nerla_output_level_set_property(GObject* object, guint id, const GValue* value,
                                            GParamSpec* pspec) {
    auto* self = NERLA_OUTPUT_LEVEL(object);
    switch (id) {
        case PROP_VOLUME:
            // The stores are atomic, so the streaming thread may read these values concurrently
            // without the object lock.
            self->state.volume.store(g_value_get_int(value));
            break;
        case PROP_BALANCE:
            self->state.balance.store(g_value_get_int(value));
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

static void nerla_output_level_get_property(GObject* object, guint id, GValue* value,
                                            GParamSpec* pspec) {
    auto* self = NERLA_OUTPUT_LEVEL(object);
    switch (id) {
        case PROP_VOLUME:
            g_value_set_int(value, self->state.volume.load());
            break;
        case PROP_BALANCE:
            g_value_set_int(value, self->state.balance.load());
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

static void nerla_output_level_finalize(GObject* object) {
    // GObject frees the instance memory without running C++ destructors, so the sides vector is
    // released here, before the parent finalizes.
    NERLA_OUTPUT_LEVEL(object)->state.~LevelState();
    G_OBJECT_CLASS(nerla_output_level_parent_class)->finalize(object);
}

static void nerla_output_level_class_init(NerlaOutputLevelClass* klass) {
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = nerla_output_level_set_property;
    object->get_property = nerla_output_level_get_property;
    object->finalize = nerla_output_level_finalize;
    // GObject refuses values outside these ranges.
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                GST_PARAM_MUTABLE_PLAYING);
    // Volume ranges from silence to 0 dB, with 0 as its default. GST_PARAM_MUTABLE_PLAYING marks
    // both properties as settable while playing.
    properties[PROP_VOLUME] =
        g_param_spec_int(nerla::kOutputLevelVolume, "Volume",
                         "Attenuation of the whole signal in hundredths of a decibel",
                         nerla::kSilenceHundredthsDb, 0, 0, flags);
    // Balance runs from -10000 to 10000, and its default of 0 attenuates neither side.
    properties[PROP_BALANCE] = g_param_spec_int(
        nerla::kOutputLevelBalance, "Balance",
        "Hundredths of a decibel taken off the left side (positive) or the right (negative)",
        nerla::kSilenceHundredthsDb, -nerla::kSilenceHundredthsDb, 0, flags);
    g_object_class_install_properties(object, N_PROPERTIES, properties);

    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Nerla Output Level", "Filter/Effect/Audio",
                                          "Volume and balance of an audio output", "Nerla");
    GstCaps* caps = gst_caps_from_string("audio/x-raw, format = (string) " GST_AUDIO_NE(
        F32) ", layout = (string) interleaved, "
             "rate = (int) [ 1, MAX ], channels = (int) [ 1, MAX ]");
    gst_audio_filter_class_add_pad_templates(GST_AUDIO_FILTER_CLASS(klass), caps);
    gst_caps_unref(caps);
    GST_AUDIO_FILTER_CLASS(klass)->setup = nerla_output_level_setup;
    GST_BASE_TRANSFORM_CLASS(klass)->transform_ip = nerla_output_level_transform_ip;
}

static void nerla_output_level_init(NerlaOutputLevel* self) {
    // Placement new starts the atomics' and vector's lifetime in the GObject storage. In-place
    // mode hands transform_ip the buffer itself.
    new (&self->state) LevelState();
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

namespace nerla {

// call_once registers the element at most once per process and caches the result, so a failed
// registration is never retried. GST_RANK_NONE keeps it out of autoplugging: it is made by factory
// name.
bool registerOutputLevel() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        registered = gst_element_register(nullptr, kOutputLevelFactory, GST_RANK_NONE,
                                          NERLA_TYPE_OUTPUT_LEVEL);
    });
    return registered;
}

}  // namespace nerla
