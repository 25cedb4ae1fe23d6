// The figures --bench puts beside the engine's: the same medium decoded
// alone in this process, and mpv presenting the same view at the same size.
#pragma once

#include <string>
#include <vector>

namespace figures {

struct Figure {
    bool ok = false;
    long frames = 0;
    double wall = 0.0;  // seconds
    double cpu = 0.0;   // seconds, user and system
    std::string note;   // why there is no figure, or what was run

    double framesPerSecond() const { return wall > 0 ? frames / wall : 0.0; }
    double cpuPerFrameMs() const { return frames > 0 ? cpu * 1000.0 / frames : 0.0; }
};

// The process's CPU time so far, in seconds.
double processCpuSeconds();

// Decodes the video of `uri` as fast as it goes, without presenting it.
Figure decodeAlone(const std::string& uri);

// mpv's stereo3d filter for the engine's layout ("sbs", "tb") and view mode,
// without timing, in a window of width x height; not ok (with a note) when
// mpv is missing, there is no display or the view has no mpv counterpart.
Figure mpvPresenting(const std::string& medium, const std::string& layout, int mode, int width,
                     int height);

// Runs `command` (its output dropped) and times the whole process, start
// to exit: wall and CPU time; `frames` is what the run is known to show.
Figure wholeProcess(const std::vector<std::string>& command, long frames);

}  // namespace figures
