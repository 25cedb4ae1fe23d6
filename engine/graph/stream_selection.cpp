/*
 * Keeps a record for each element that posts stream messages: its last stream collection and the
 * ids it reported as selected, fed through onMessage from bus messages. Index queries over several
 * decoders treat their collections as one list, in the order given. stream builds a caption and an
 * in-use flag for one index. select turns one stream into a GST_EVENT_SELECT_STREAMS that keeps
 * the in-use streams of the other types. lock_ guards announced_ and the kept names, and find and
 * locate expect it to be held.
 */
#include "graph/stream_selection.h"

#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

// Video is tested before audio, so a stream flagged as both counts as video. An unknown type is
// None only when the stream also has no caps; every other type, including text, counts as Other.
StreamSelection::Type typeOf(GstStream* stream) {
    const GstStreamType type = gst_stream_get_stream_type(stream);
    if (type & GST_STREAM_TYPE_VIDEO) {
        return StreamSelection::Video;
    }
    if (type & GST_STREAM_TYPE_AUDIO) {
        return StreamSelection::Audio;
    }
    if (type == GST_STREAM_TYPE_UNKNOWN) {
        CapsPtr caps(gst_stream_get_caps(stream));
        if (!caps) {
            return StreamSelection::None;
        }
    }
    return StreamSelection::Other;
}

std::string tagText(const GstTagList* tags, const char* tag) {
    gchar* value = nullptr;
    // gst_tag_list_get_string hands back a copy, which GCharPtr frees after it is copied into the
    // result.
    if (!tags || !gst_tag_list_get_string(tags, tag, &value) || !value) {
        return {};
    }
    GCharPtr owned(value);
    return owned.get();
}

const char* typeWord(StreamSelection::Type type) {
    switch (type) {
        case StreamSelection::Video:
            return "Video";
        case StreamSelection::Audio:
            return "Audio";
        // Other, which typeOf also gives to unknown streams with caps, is named Subtitles in the
        // fallback caption.
        case StreamSelection::Other:
            return "Subtitles";
        case StreamSelection::None:
            break;
    }
    return "Stream";
}

}  // namespace

std::string streamCaption(GstStream* stream, int ordinal) {
    const StreamSelection::Type type = typeOf(stream);
    GstTagList* tags = gst_stream_get_tags(stream);
    std::vector<std::string> parts;
    for (const char* tag : {GST_TAG_TITLE, GST_TAG_LANGUAGE_CODE, GST_TAG_LANGUAGE_NAME}) {
        std::string text = tagText(tags, tag);
        if (!text.empty()) {
            parts.push_back(std::move(text));
        }
    }
    // The codec tag is chosen by kind, and None uses the subtitle tag; the generic codec tag
    // serves when the specific one is empty.
    const char* codecTag = type == StreamSelection::Video   ? GST_TAG_VIDEO_CODEC
                           : type == StreamSelection::Audio ? GST_TAG_AUDIO_CODEC
                                                            : GST_TAG_SUBTITLE_CODEC;
    std::string codec = tagText(tags, codecTag);
    if (codec.empty()) {
        codec = tagText(tags, GST_TAG_CODEC);
    }
    if (!codec.empty()) {
        parts.push_back(std::move(codec));
    }
    if (tags) {
        gst_tag_list_unref(tags);
    }
    // Only the first caps structure is read: 6 channels give "5.1", 8 give "7.1", 2 give "2 ch".
    if (type == StreamSelection::Audio) {
        CapsPtr caps(gst_stream_get_caps(stream));
        gint channels = 0;
        if (caps && !gst_caps_is_empty(caps.get()) &&
            gst_structure_get_int(gst_caps_get_structure(caps.get(), 0), "channels", &channels) &&
            channels > 0) {
            parts.push_back(channels == 6   ? std::string("5.1")
                            : channels == 8 ? std::string("7.1")
                                            : std::to_string(channels) + " ch");
        }
    }
    // Example: an audio stream tagged language "en" and audio codec "AAC" with 6 channels reads
    // "en, AAC, 5.1". One with no tags and no channel count, second among the audio streams, reads
    // "Audio 2".
    if (parts.empty()) {
        return std::string(typeWord(type)) + " " + std::to_string(ordinal);
    }
    std::string caption = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) {
        caption += ", " + parts[i];
    }
    return caption;
}

// Linear search by element pointer. The pointer it returns stays valid only until announced_
// grows, so callers use it under lock_.
StreamSelection::Announced* StreamSelection::find(GstElement* decoder) {
    for (Announced& entry : announced_) {
        if (entry.decoder.get() == decoder) {
            return &entry;
        }
    }
    return nullptr;
}

void StreamSelection::onMessage(GstMessage* message) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_STREAM_COLLECTION && type != GST_MESSAGE_STREAMS_SELECTED) {
        return;
    }
    // Records are keyed by element, so messages from anything that is not an element are skipped.
    if (!GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) {
        return;
    }
    GstElement* source = GST_ELEMENT(GST_MESSAGE_SRC(message));
    GstStreamCollection* raw = nullptr;
    if (type == GST_MESSAGE_STREAM_COLLECTION) {
        gst_message_parse_stream_collection(message, &raw);
    } else {
        gst_message_parse_streams_selected(message, &raw);
    }
    GstPtr<GstStreamCollection> collection(raw);
    std::lock_guard guard(lock_);
    Announced* entry = find(source);
    if (!entry) {
        // The first message from an element creates its record, so a selection can arrive before
        // any collection.
        announced_.push_back(Announced{refGst(source), nullptr, {}});
        entry = &announced_.back();
    }
    // A new collection keeps the previous selection set; only a streams-selected message replaces
    // it.
    if (type == GST_MESSAGE_STREAM_COLLECTION) {
        entry->collection = std::move(collection);
        return;
    }
    if (collection) {
        entry->collection = std::move(collection);
    }
    // The selection is rebuilt wholly from the message, so streams left out of it no longer count
    // as in use. Streams without an id are skipped.
    entry->selected.clear();
    const guint selected = gst_message_streams_selected_get_size(message);
    for (guint i = 0; i < selected; ++i) {
        GstPtr<GstStream> stream(gst_message_streams_selected_get_stream(message, i));
        if (stream && gst_stream_get_stream_id(stream.get())) {
            entry->selected.insert(gst_stream_get_stream_id(stream.get()));
        }
    }
}

const char* StreamSelection::keep(std::string name) {
    std::lock_guard guard(lock_);
    ansiName_ = std::move(name);
    return ansiName_.c_str();
}

const char16_t* StreamSelection::keep(std::u16string name) {
    std::lock_guard guard(lock_);
    wideName_ = std::move(name);
    return wideName_.c_str();
}

std::optional<std::pair<StreamSelection::Announced*, guint>> StreamSelection::locate(
    const std::vector<GstElement*>& decoders, int32_t index) {
    // A negative index names no stream.
    if (index < 0) {
        return std::nullopt;
    }
    auto remaining = static_cast<guint>(index);
    // Example: decoder A has 3 streams and B has 2, index 4. A's size 3 is not above 4, which
    // leaves 1, so the result is B's record at position 1. Decoders without a record or a
    // collection add no streams.
    for (GstElement* decoder : decoders) {
        Announced* entry = find(decoder);
        if (!entry || !entry->collection) {
            continue;
        }
        const guint size = gst_stream_collection_get_size(entry->collection.get());
        if (remaining < size) {
            return std::make_pair(entry, remaining);
        }
        remaining -= size;
    }
    return std::nullopt;
}

// Sums the sizes in the same order that locate walks, so each index below the total maps to a
// stream while the records stay unchanged.
int32_t StreamSelection::count(const std::vector<GstElement*>& decoders) {
    std::lock_guard guard(lock_);
    guint total = 0;
    for (GstElement* decoder : decoders) {
        Announced* entry = find(decoder);
        if (entry && entry->collection) {
            total += gst_stream_collection_get_size(entry->collection.get());
        }
    }
    return static_cast<int32_t>(total);
}

namespace {

// The ids of the streams `decoder` puts out now.
std::set<std::string> streamsOutput(GstElement* decoder) {
    std::set<std::string> ids;
    GstIterator* pads = gst_element_iterate_src_pads(decoder);
    GValue item = G_VALUE_INIT;
    // The walk stops at the first result other than OK, so a resync or an error ends it with the
    // ids gathered so far.
    while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        // gst_pad_get_stream returns a new reference, which GstPtr drops. Pads with no stream or
        // no id add nothing.
        GstPtr<GstStream> stream(gst_pad_get_stream(GST_PAD(g_value_get_object(&item))));
        if (stream && gst_stream_get_stream_id(stream.get())) {
            ids.insert(gst_stream_get_stream_id(stream.get()));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    return ids;
}

}  // namespace

std::optional<StreamSelection::Stream> StreamSelection::stream(
    const std::vector<GstElement*>& decoders, int32_t index) {
    std::lock_guard guard(lock_);
    const auto place = locate(decoders, index);
    if (!place) {
        return std::nullopt;
    }
    GstStreamCollection* collection = place->first->collection.get();
    // The stream is borrowed from the collection, which stays held while lock_ is.
    GstStream* stream = gst_stream_collection_get_stream(collection, place->second);
    if (!stream) {
        return std::nullopt;
    }
    Stream result;
    result.type = typeOf(stream);
    // Streams of its type before it, in this collection.
    int ordinal = 1;
    for (guint i = 0; i < place->second; ++i) {
        GstStream* other = gst_stream_collection_get_stream(collection, i);
        if (other && typeOf(other) == result.type) {
            ++ordinal;
        }
    }
    result.name = streamCaption(stream, ordinal);
    const gchar* id = gst_stream_get_stream_id(stream);
    // Before the decoder has told its choice, the streams it puts out.
    const std::set<std::string> inUse = place->first->selected.empty()
                                            ? streamsOutput(place->first->decoder.get())
                                            : place->first->selected;
    // A stream with no id is never reported as enabled.
    result.enabled = id && inUse.count(id) != 0;
    return result;
}

bool StreamSelection::select(const std::vector<GstElement*>& decoders, int32_t index) {
    GstPtr<GstElement> decoder;
    GList* ids = nullptr;
    std::set<std::string> wanted;
    {
        std::lock_guard guard(lock_);
        const auto place = locate(decoders, index);
        if (!place) {
            return false;
        }
        Announced* entry = place->first;
        GstStreamCollection* collection = entry->collection.get();
        GstStream* target = gst_stream_collection_get_stream(collection, place->second);
        const gchar* targetId = target ? gst_stream_get_stream_id(target) : nullptr;
        if (!targetId) {
            return false;
        }
        const Type targetType = typeOf(target);
        // The streams in use of the other types stay; the target replaces its kind.
        if (entry->selected.empty()) {
            entry->selected = streamsOutput(entry->decoder.get());
        }
        const guint size = gst_stream_collection_get_size(collection);
        // Example: with {v1, a1, s1} in use and target a2 of type Audio, v1 and s1 stay and a1 is
        // dropped, giving {a2, s1, v1}.
        for (guint i = 0; i < size; ++i) {
            GstStream* stream = gst_stream_collection_get_stream(collection, i);
            const gchar* id = stream ? gst_stream_get_stream_id(stream) : nullptr;
            if (id && typeOf(stream) != targetType && entry->selected.count(id) != 0) {
                wanted.insert(id);
            }
        }
        wanted.insert(targetId);
        // The decoder gets its own reference because the event is sent after lock_ is released.
        decoder = refGst(entry->decoder.get());
    }
    // The list points into the strings of wanted, which outlive it, and the event copies the ids.
    for (const std::string& id : wanted) {
        ids = g_list_append(ids, const_cast<gchar*>(id.c_str()));
    }
    GstEvent* event = gst_event_new_select_streams(ids);
    g_list_free(ids);
    // Sent without lock_ held, so a bus message handled during the send can enter onMessage.
    const bool sent = gst_element_send_event(decoder.get(), event);
    GST_DEBUG("selecting stream %d: %s", index, sent ? "accepted" : "refused");
    if (sent) {
        std::lock_guard guard(lock_);
        // The record is looked up again because announced_ may have changed while unlocked. A
        // refused event leaves the recorded selection as it was.
        if (Announced* entry = find(decoder.get())) {
            entry->selected = std::move(wanted);
        }
    }
    return sent;
}

}  // namespace nerla
