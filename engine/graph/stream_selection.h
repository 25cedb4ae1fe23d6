// The streams of a channel's medium as its decoders announce them (their
// stream collections), which of them are in use, and switching between
// streams of one kind (GST_EVENT_SELECT_STREAMS).
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"

namespace nerla {

class StreamSelection {
  public:
    // Stream type of the stream information record.
    enum Type : int32_t { None = 0, Video = 1, Audio = 2, Other = 3 };

    struct Stream {
        int32_t type = None;
        std::string name;  // UTF-8
        bool enabled = false;
    };

    // Bus messages of any thread: stream collections and selections.
    void onMessage(GstMessage* message);

    // The streams of `decoders`' collections, in that order, one after the other.
    int32_t count(const std::vector<GstElement*>& decoders);
    std::optional<Stream> stream(const std::vector<GstElement*>& decoders, int32_t index);
    // Asks the owning decoder to use stream `index` in place of the others of
    // its type; false when it refused (or the index names no stream).
    bool select(const std::vector<GstElement*>& decoders, int32_t index);

    // Keeps a name handed to the host until the next one of its encoding.
    const char* keep(std::string name);
    const char16_t* keep(std::u16string name);

  private:
    struct Announced {
        GstPtr<GstElement> decoder;
        GstPtr<GstStreamCollection> collection;
        std::set<std::string> selected;  // stream ids in use
    };
    Announced* find(GstElement* decoder);
    // The decoder's record and the stream's position in its collection.
    std::optional<std::pair<Announced*, guint>> locate(const std::vector<GstElement*>& decoders,
                                                       int32_t index);

    std::mutex lock_;
    std::vector<Announced> announced_;
    std::string ansiName_;
    std::u16string wideName_;
};

// A caption for a stream from its tags and caps: title, language, codec,
// channel count; "Audio 2" and the like when it has none of them. `ordinal`
// counts streams of its type from 1.
std::string streamCaption(GstStream* stream, int ordinal);

}  // namespace nerla
