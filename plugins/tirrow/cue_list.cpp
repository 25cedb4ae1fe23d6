/*
 * Holds two cue lists behind one mutex. Stream cues are trimmed as newer ones arrive, while cues
 * from loaded files stay until cleared. textAt gathers the markup of every cue covering a time
 * from both lists.
 */
#include "tirrow/cue_list.h"

#include <algorithm>

namespace tirrow {
namespace {

// Stream cues this far behind the newest one are no longer kept.
constexpr GstClockTime kKeep = 60 * GST_SECOND;

void appendShowing(const std::vector<Cue>& cues, GstClockTime time, std::string& text) {
    for (const Cue& cue : cues) {
        // Start is inclusive and end exclusive, and cues with empty markup add no blank line.
        if (cue.start <= time && time < cue.end && !cue.markup.empty()) {
            if (!text.empty()) {
                text += '\n';
            }
            text += cue.markup;
        }
    }
}

}  // namespace

void CueList::addStreamCue(Cue cue) {
    std::lock_guard guard(lock_);
    // An open cue ends where the next one starts.
    for (Cue& earlier : stream_) {
        // An earlier cue lasting exactly kOpenCueLength counts as open, whether that length came
        // from its buffer or from the default.
        if (earlier.start < cue.start && earlier.end > cue.start &&
            earlier.end - earlier.start == kOpenCueLength) {
            earlier.end = cue.start;
        }
    }
    const GstClockTime newest = cue.start;
    stream_.push_back(std::move(cue));
    if (newest > kKeep) {
        // Example: a newest start of 100 s drops a cue ending at 39 s (39 + 60 < 100) but keeps
        // one ending at 40 s. At 60 s or less nothing could match, so the scan is skipped.
        std::erase_if(stream_, [&](const Cue& old) { return old.end + kKeep < newest; });
    }
}

void CueList::clearStream() {
    std::lock_guard guard(lock_);
    stream_.clear();
}

void CueList::addLoaded(std::vector<Cue> cues) {
    std::lock_guard guard(lock_);
    loaded_.insert(loaded_.end(), std::make_move_iterator(cues.begin()),
                   std::make_move_iterator(cues.end()));
}

void CueList::clearLoaded() {
    std::lock_guard guard(lock_);
    loaded_.clear();
}

std::string CueList::textAt(GstClockTime time) {
    std::lock_guard guard(lock_);
    std::string text;
    appendShowing(loaded_, time, text);
    appendShowing(stream_, time, text);
    return text;
}

std::string cueMarkup(const std::string& text, const std::string& format) {
    if (format == "pango-markup") {
        return text;
    }
    gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    std::string markup = escaped ? escaped : "";
    g_free(escaped);
    return markup;
}

}  // namespace tirrow
