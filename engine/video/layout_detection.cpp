/*
 * Finds a stereoscopic layout from three sources: a medium's name, a URI's last segment, or the
 * multiview-mode field of video caps. layoutFromName splits the name into lower-cased alphanumeric
 * words, noting which were all capitals, then looks for single-word markers and, only when a "3d"
 * word is present, for longer layout words and multi-word phrases. A name that marks both layouts,
 * or neither, gives no answer.
 */
#include "video/layout_detection.h"

#include <gst/video/video.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "frame/gst_ptr.h"

namespace nerla {
namespace {

struct Word {
    std::string lower;
    // True also for a word with no letters at all, such as "2".
    bool capitals = false;  // every letter upper case
};

std::vector<Word> wordsOf(std::string_view name) {
    std::vector<Word> words;
    Word word;
    bool hasLower = false;
    auto flush = [&] {
        if (!word.lower.empty()) {
            // hasLower covers only the word being flushed; it is reset below for the next word.
            word.capitals = !hasLower;
            words.push_back(std::move(word));
        }
        word = Word();
        hasLower = false;
    };
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Any byte that is not a letter or digit (dots, dashes, spaces, bytes outside ASCII) ends
        // a word. For example, "Half-OU.mkv" gives "half", "ou", "mkv".
        if (std::isalnum(u) == 0) {
            flush();
            continue;
        }
        // hasLower is checked before the letter is lower-cased, so it reflects the original case.
        hasLower = hasLower || std::islower(u) != 0;
        word.lower.push_back(static_cast<char>(std::tolower(u)));
    }
    flush();
    return words;
}

template <size_t N>
bool oneOf(const std::string& word, const std::array<std::string_view, N>& set) {
    return std::find(set.begin(), set.end(), word) != set.end();
}

// Whether the words hold `phrase` in a row.
bool holds(const std::vector<Word>& words, std::initializer_list<std::string_view> phrase) {
    if (words.size() < phrase.size()) {
        return false;
    }
    // Tries each start where the whole phrase still fits. For example, a two-word phrase in four
    // words tries starts 0, 1 and 2.
    for (size_t start = 0; start + phrase.size() <= words.size(); ++start) {
        size_t i = start;
        bool all = true;
        for (const std::string_view part : phrase) {
            all = all && words[i++].lower == part;
        }
        if (all) {
            return true;
        }
    }
    return false;
}

constexpr std::array<std::string_view, 5> kSideBySide = {"sbs", "hsbs", "fsbs", "halfsbs",
                                                         "fullsbs"};
constexpr std::array<std::string_view, 9> kTopBottom = {
    "tab", "htab", "ftab", "halftab", "fulltab", "hou", "fou", "halfou", "fullou"};
// Words that make a following "ou" a layout marker whatever its case.
constexpr std::array<std::string_view, 4> kBeforeOu = {"3d", "h", "half", "full"};
// Layout words that count after "3D" only.
constexpr std::array<std::string_view, 2> k3DSideBySide = {"sidebyside", "lr"};
constexpr std::array<std::string_view, 4> k3DTopBottom = {"topbottom", "topandbottom", "overunder",
                                                          "tb"};

}  // namespace

std::optional<SourceLayout> layoutFromName(std::string_view name) {
    // Only the part after the last slash counts. A file extension is not removed here, but it
    // becomes a word of its own (for example "mkv") that matches no marker.
    const size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    const std::vector<Word> words = wordsOf(name);
    bool sideBySide = false;
    bool topBottom = false;
    bool threeD = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        threeD = threeD || word.lower == "3d";
        sideBySide = sideBySide || oneOf(word.lower, kSideBySide);
        topBottom = topBottom || oneOf(word.lower, kTopBottom);
        // A lower-case "ou" counts only after one of kBeforeOu. "Filme ou serie" gives nothing,
        // while "Film OU" and "Film half ou" give top/bottom.
        if (word.lower == "ou" &&
            (word.capitals || (i > 0 && oneOf(words[i - 1].lower, kBeforeOu)))) {
            topBottom = true;
        }
    }
    // For example, "Film 3D LR.mkv" gives the words film, 3d, lr, mkv; "3d" enables the second
    // table, where "lr" means side by side.
    if (threeD) {
        for (const Word& word : words) {
            sideBySide = sideBySide || oneOf(word.lower, k3DSideBySide);
            topBottom = topBottom || oneOf(word.lower, k3DTopBottom);
        }
        sideBySide =
            sideBySide || holds(words, {"side", "by", "side"}) || holds(words, {"left", "right"});
        topBottom = topBottom || holds(words, {"top", "bottom"}) ||
                    holds(words, {"top", "and", "bottom"}) || holds(words, {"over", "under"});
    }
    // "Film SBS TAB" sets both flags and gives no answer.
    if (sideBySide == topBottom) {
        return std::nullopt;  // neither, or both: the name does not tell
    }
    return sideBySide ? SourceLayout::SideBySide : SourceLayout::TopBottom;
}

std::string mediumNameOfUri(const std::string& uri) {
    // File URIs are turned into a local path. Its base name goes through g_filename_display_name,
    // which gives a UTF-8 name even for file names in another encoding. If the conversion fails,
    // the generic path below is used.
    if (g_str_has_prefix(uri.c_str(), "file:")) {
        GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
        if (path) {
            GCharPtr base(g_path_get_basename(path.get()));
            GCharPtr display(g_filename_display_name(base.get()));
            return display.get();
        }
    }
    std::string rest = uri.substr(0, uri.find_first_of("?#"));
    const size_t slash = rest.find_last_of('/');
    if (slash != std::string::npos) {
        rest.erase(0, slash + 1);
    }
    GCharPtr unescaped(g_uri_unescape_string(rest.c_str(), nullptr));
    // When unescaping returns null, the escaped segment is kept.
    return unescaped ? std::string(unescaped.get()) : rest;
}

std::optional<SourceLayout> layoutFromCaps(const GstCaps* caps) {
    if (!caps || gst_caps_get_size(caps) == 0) {
        return std::nullopt;
    }
    // Only the first structure of the caps is looked at.
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const char* mode = gst_structure_get_string(structure, "multiview-mode");
    if (!mode) {
        return std::nullopt;
    }
    switch (gst_video_multiview_mode_from_caps_string(mode)) {
        case GST_VIDEO_MULTIVIEW_MODE_SIDE_BY_SIDE:
        case GST_VIDEO_MULTIVIEW_MODE_SIDE_BY_SIDE_QUINCUNX:
            return SourceLayout::SideBySide;
        case GST_VIDEO_MULTIVIEW_MODE_TOP_BOTTOM:
            return SourceLayout::TopBottom;
        default:
            // Mono is often only a muxer's default; row, column and frame
            // packings have no program here. The name and picture decide.
            return std::nullopt;
    }
}

}  // namespace nerla
