/*
 * Turns an ASS/SSA script into cues. assCues walks the script line by line and tracks whether it
 * is inside the [Events] section. It splits each Dialogue line at its first nine commas and reads
 * the start and end with parseTime. The rest of the line goes through plainText and then
 * cueMarkup.
 */
#include "tirrow/ass_events.h"

#include <cstdio>
#include <sstream>

namespace tirrow {
namespace {

// "H:MM:SS.cc" in nanoseconds, or nothing.
bool parseTime(const std::string& text, GstClockTime& time) {
    unsigned hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
    unsigned hundredths = 0;
    if (std::sscanf(text.c_str(), " %u:%u:%u.%u", &hours, &minutes, &seconds, &hundredths) != 4) {
        return false;
    }
    // Example: "0:01:02.50" gives (0*60+1)*60+2 = 62 s plus 50*10 ms, so 62.5 s.
    time = ((hours * 60 + minutes) * 60 + seconds) * GST_SECOND + hundredths * 10 * GST_MSECOND;
    return true;
}

std::string plainText(const std::string& text) {
    std::string plain;
    bool inOverride = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inOverride) {
            // The closing brace also lands here and is dropped with the block.
            inOverride = c != '}';
        } else if (c == '{') {
            inOverride = true;
        } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'N' || text[i + 1] == 'n')) {
            plain += '\n';
            ++i;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'h') {
            plain += ' ';
            ++i;
        } else if (c != '\r') {
            plain += c;
        }
    }
    return plain;
}

}  // namespace

std::vector<Cue> assCues(const std::string& script) {
    std::vector<Cue> cues;
    std::istringstream lines(script);
    std::string line;
    bool events = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            // Any section header ends the events section, and only a header starting with [Events]
            // starts it.
            events = line.rfind("[Events]", 0) == 0;
            continue;
        }
        if (!events || line.rfind("Dialogue:", 0) != 0) {
            continue;
        }
        // Layer/Marked, Start, End, Style, Name, MarginL, MarginR, MarginV,
        // Effect, Text: the text is everything after the ninth comma.
        std::vector<std::string> fields;
        // Skips the Dialogue: prefix. Commas inside the text stay in it, because the loop stops
        // after nine fields.
        size_t from = line.find(':') + 1;
        while (fields.size() < 9) {
            const size_t comma = line.find(',', from);
            if (comma == std::string::npos) {
                break;
            }
            fields.push_back(line.substr(from, comma - from));
            from = comma + 1;
        }
        Cue cue;
        // Lines with too few fields, unreadable times or an end not after the start are skipped.
        if (fields.size() < 9 || !parseTime(fields[1], cue.start) ||
            !parseTime(fields[2], cue.end) || cue.end <= cue.start) {
            continue;
        }
        cue.markup = cueMarkup(plainText(line.substr(from)), "utf8");
        cues.push_back(std::move(cue));
    }
    return cues;
}

}  // namespace tirrow
