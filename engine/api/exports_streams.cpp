// Streams, filters and subtitles of a channel.
#include <cstdint>
#include <limits>
#include <string>

#include "api/export_guard.h"
#include "frame/library.h"
#include "frame/message_hook.h"
#include "frame/property_page_hook.h"
#include "frame/text.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/graph_filters.h"
#include "nerla.h"
#include "nerla_subtitle.h"

using nerla::guarded;
using nerla::IDirectShow;

namespace {

// Bytes allowed for a stream name in ANSI.
constexpr size_t kAnsiNameBytes = 260;
// Units allowed for a filter name, in ANSI and in UTF-16 alike.
constexpr size_t kFilterNameUnits = 128;
// The encoding value that asks for UTF-16 names. Zero asks for ANSI.
constexpr uint32_t kUtf16 = 0x80000000u;

nerla::ChannelUse channelOf(NerlaHandle channel) {
    return nerla::ChannelList::instance().use(channel);
}

int32_t streamCount(IDirectShow& target) {
    // The count is worked out anew from the stream list and the current decoders on every call,
    // and nothing is cached.
    return target.streams().count(target.streamDecoders());
}

// 1 with the record filled; an index the medium does not have answers 0
// and leaves the record alone.
int32_t describeStream(IDirectShow& target, int32_t index, NerlaStreamInfo* info,
                       uint32_t encoding) {
    if (!info) {
        nerla::setError(NERLA_ERROR_ILLPARAM);
        return 0;
    }
    const auto stream = target.streams().stream(target.streamDecoders(), index);
    if (!stream) {
        // A missing index sets NERLA_ERROR_ILLPARAM only when the channel has streams. With none,
        // it answers 0 with no error code set here.
        if (streamCount(target) > 0) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
        }
        return 0;
    }
    info->type = stream->type;
    info->index = index;
    info->enabled = stream->enabled ? 1 : 0;
    // Only 0 and kUtf16 set the name. Any other encoding leaves name as it was, but still fills
    // type, index and enabled, and still answers 1.
    if (encoding == 0) {
        info->name = target.streams().keep(nerla::toAnsi(stream->name, kAnsiNameBytes));
    } else if (encoding == kUtf16) {
        // UTF-16 names are not shortened, unlike ANSI names, which are capped at kAnsiNameBytes.
        info->name =
            target.streams().keep(nerla::toUtf16(stream->name, std::numeric_limits<size_t>::max()));
    }
    return 1;
}

}  // namespace

extern "C" {

NERLA_API int32_t NERLA_CALL Nerla_ChannelStreamsCount(NerlaHandle channel) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        return target ? streamCount(*target.get()) : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelGetStream(NerlaHandle channel, int32_t index,
                                                    NerlaStreamInfo* info, uint32_t encoding) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        return target ? describeStream(*target.get(), index, info, encoding) : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelEnumerateStreams(NerlaHandle channel,
                                                           NerlaStreamProc callback, void* user,
                                                           uint32_t encoding) {
    return guarded(0, [&] {
        // A null callback answers 0 before the channel is looked up.
        if (!callback) {
            return 0;
        }
        int32_t count = 0;
        {
            const nerla::ChannelUse target = channelOf(channel);
            if (!target) {
                return 0;
            }
            count = streamCount(*target.get());
        }
        int32_t reported = 0;
        for (int32_t index = 0; index < count; ++index) {
            // Anew for every stream: the callback may have freed the channel.
            const nerla::ChannelUse target = channelOf(channel);
            if (!target) {
                // Once the channel is gone, enumeration stops early, and the result counts only
                // the streams reported so far.
                break;
            }
            NerlaStreamInfo info{};
            if (describeStream(*target.get(), index, &info, encoding)) {
                // The index goes in both index slots. A stream whose description fails is skipped
                // and not counted.
                callback(info.type, info.name, index, index, user);
                ++reported;
            }
        }
        return reported;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelEnableStream(NerlaHandle channel, int32_t index) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target) {
            return 0;
        }
        // Out-of-range indexes, and any index on a channel without streams, answer 0 with no error
        // code.
        if (index < 0 || index >= streamCount(*target.get())) {
            return 0;
        }
        if (!target->streams().select(target->streamDecoders(), index)) {
            // A refused switch shows a message to the user rather than setting an error code, and
            // answers 0.
            nerla::showMessage(
                "Error!", "The decoder refused to switch to stream " + std::to_string(index) + ".");
            return 0;
        }
        return 1;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelGetConnectedFilters(NerlaHandle channel,
                                                              NerlaFilterProc callback,
                                                              int32_t /*reserved*/,
                                                              uint32_t encoding) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target || !target->GetGraph()) {
            return 0;
        }
        // Set before listing, and again after the callbacks, so the last-error code reads OK on
        // return whatever the callbacks did.
        nerla::setError(NERLA_OK);
        const auto filters = nerla::graphFilters(GST_BIN(target->GetGraph()));
        // Only an encoding whose zero-form reading is Ansi takes the ANSI branch. Every other
        // result, including none, gets UTF-16 names.
        const bool ansi = nerla::encodingFromZeroForm(encoding) == nerla::TextEncoding::Ansi;
        for (const auto& filter : filters) {
            // A null callback still lets the loop run, so the result counts every filter.
            if (!callback) {
                continue;
            }
            const int32_t pages = nerla::hasPropertyPages(filter.get()) ? 1 : 0;
            nerla::GCharPtr name(gst_element_get_name(filter.get()));
            const std::string text = name ? name.get() : "";
            if (ansi) {
                const std::string converted = nerla::toAnsi(text, kFilterNameUnits);
                // Empty ANSI names are not reported, while empty UTF-16 names are, yet the return
                // value counts both.
                if (!converted.empty()) {
                    // The callback gets 0, the name, 1 when the filter has property pages, and 0.
                    callback(0, converted.c_str(), pages, 0);
                }
            } else {
                const std::u16string converted = nerla::toUtf16(text, kFilterNameUnits);
                callback(0, converted.c_str(), pages, 0);
            }
        }
        nerla::setError(NERLA_OK);
        return static_cast<int32_t>(filters.size());
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ShowFilterPropertyPage(NerlaHandle channel, int32_t index,
                                                          NerlaWindow parent) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target || !target->GetGraph()) {
            return 0;
        }
        const auto filters = nerla::graphFilters(GST_BIN(target->GetGraph()));
        // The index follows the order of graphFilters, the same order the enumeration reports. Out
        // of range sets NERLA_ERROR_DEVICE.
        if (index < 0 || static_cast<size_t>(index) >= filters.size()) {
            nerla::setError(NERLA_ERROR_DEVICE);
            return 0;
        }
        GstElement* filter = filters[static_cast<size_t>(index)].get();
        // A filter without property pages shows nothing but still answers 1 with NERLA_OK.
        if (nerla::hasPropertyPages(filter)) {
            nerla::showPropertyPage(filter, parent);
        }
        nerla::setError(NERLA_OK);
        return 1;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelLoadSubtitle(NerlaHandle channel, const void* path,
                                                       uint32_t encoding) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target || !target->GetGraph()) {
            return 0;
        }
        const auto text = nerla::readText(
            path, encoding == kUtf16 ? nerla::TextEncoding::Utf16 : nerla::TextEncoding::Ansi);
        if (!path || !text || text->empty()) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return 0;
        }
        // Only the first filter with the subtitle loader interface is used, because the loop
        // returns there. A graph without one answers 0 with no error code.
        for (const auto& filter : nerla::graphFilters(GST_BIN(target->GetGraph()))) {
            if (!NERLA_IS_SUBTITLE_LOADER(filter.get())) {
                continue;
            }
            // The text is turned to UTF-16 for the loader, and an empty result sets
            // NERLA_ERROR_ILLPARAM.
            const std::u16string wide = nerla::toUtf16(*text, std::numeric_limits<size_t>::max());
            if (wide.empty()) {
                nerla::setError(NERLA_ERROR_ILLPARAM);
                return 0;
            }
            NerlaSubtitleLoaderInterface* loader = NERLA_SUBTITLE_LOADER_GET_IFACE(filter.get());
            // A loader without a LoadSubtitle function, or one whose result is negative, answers
            // 0.
            return loader->LoadSubtitle &&
                           loader->LoadSubtitle(G_OBJECT(filter.get()), wide.c_str()) >= 0
                       ? 1
                       : 0;
        }
        return 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelSetSubtitleDepth(NerlaHandle channel, int32_t pixels) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = channelOf(channel);
        if (!target || !target->GetGraph()) {
            return 0;
        }
        int32_t taken = 0;
        // Every filter with a writable integer disparity property is set, not just the first one.
        for (const auto& filter : nerla::graphFilters(GST_BIN(target->GetGraph()))) {
            GParamSpec* property =
                g_object_class_find_property(G_OBJECT_GET_CLASS(filter.get()), "disparity");
            if (!property || property->value_type != G_TYPE_INT ||
                !(property->flags & G_PARAM_WRITABLE)) {
                continue;
            }
            const auto* range = G_PARAM_SPEC_INT(property);
            // The value is checked against each filter's own range. For example, with a range of
            // -10..10, 5 is set and 12 stops with NERLA_ERROR_ILLPARAM, while filters set earlier
            // in the loop keep the new value.
            if (pixels < range->minimum || pixels > range->maximum) {
                nerla::setError(NERLA_ERROR_ILLPARAM);
                return 0;
            }
            g_object_set(filter.get(), "disparity", static_cast<gint>(pixels), nullptr);
            taken = 1;
        }
        // 1 when at least one filter took the value, and 0 when none has the property.
        return taken;
    });
}

}  // extern "C"
