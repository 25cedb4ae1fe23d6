/*
 * Lists the registry's element factories whose klass marks them as encoders of one media kind,
 * ordered by descending rank and then by factory name. listEncoders walks the registry's element
 * factory list and filters each factory through isEncoderOf. It keeps each match's rank beside an
 * entry holding the display name, the factory name and the GUID factoryGuid gives for that name.
 * It then frees the list, sorts, and moves the entries out without their ranks.
 */
#include "graph/encoder_list.h"

#include <gst/gst.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "frame/guid.h"

namespace nerla {
namespace {

// Klass "Codec/Encoder/Audio" and the like, parts in any order; "Codec" is
// not asked for, as some encoders leave it out ("Encoder/Video").
bool isEncoderOf(const char* klass, std::string_view media) {
    if (!klass) {
        return false;
    }
    // Parts may come in any order, and each flag stays set once seen: "Encoder/Video" matches
    // Video, while "Codec/Decoder/Audio" matches nothing.
    bool encoder = false, ofMedia = false;
    std::istringstream parts(klass);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Some plugins pad their klass ("Codec/Encoder/Audio ").
        const size_t first = part.find_first_not_of(' ');
        const size_t last = part.find_last_not_of(' ');
        // An all-space part becomes empty. Otherwise it is trimmed on both sides: " Audio " gives
        // first 1 and last 5, so substr(1, 5) is "Audio".
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        encoder = encoder || part == "Encoder";
        ofMedia = ofMedia || part == media;
    }
    return encoder && ofMedia;
}

// The rank is kept here only for sorting.
struct Ranked {
    guint rank;
    EncoderEntry entry;
};

}  // namespace

std::vector<EncoderEntry> listEncoders(EncoderKind kind) {
    const std::string_view media = kind == EncoderKind::Audio ? "Audio" : "Video";
    std::vector<Ranked> found;
    GList* features = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList* item = features; item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        if (!isEncoderOf(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS),
                         media)) {
            continue;
        }
        const char* factoryName = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
        const char* longName =
            gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        // The long name is shown when the factory has one; the factory name stands in otherwise.
        found.push_back(
            {gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)),
             {longName ? longName : factoryName, factoryName, factoryGuid(factoryName)}});
    }
    // The names were already copied into std::string, so freeing the list leaves the entries
    // intact.
    gst_plugin_feature_list_free(features);
    // A rank-256 factory comes before a rank-0 one, and equal ranks fall back to ascending factory
    // names, so the order does not depend on the registry's.
    std::sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) {
            return a.rank > b.rank;
        }
        return a.entry.factoryName < b.entry.factoryName;
    });
    std::vector<EncoderEntry> entries;
    entries.reserve(found.size());
    for (Ranked& r : found) {
        entries.push_back(std::move(r.entry));
    }
    return entries;
}

}  // namespace nerla
