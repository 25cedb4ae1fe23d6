// Opens one (damaged) medium through the engine and plays it to its end as
// fast as it decodes, for scripts/mutate-open. The exit code tells the
// outcome: 0 played to its end, 3 refused at opening, 4 refused to play,
// 5 neither ended nor stopped within the limit, 6 stopped without an end,
// 7 no memory streams in this engine, 8 the plug-in did not load. A crash or a sanitizer
// report is the fault the run looks for.
#include <gst/gst.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nerla.h"

// Memory streams come with their own exports; an engine without them leaves
// this null and --memory answers 7.
#pragma weak Nerla_StreamCreateFileMem

namespace {

bool ended = false;

void NERLA_CALL onSync(NerlaHandle /*channel*/, uint32_t type, uintptr_t /*data1*/,
                       uintptr_t /*data2*/) {
    if (type == NERLA_SYNC_END) {
        ended = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: open_mutant FILE [--memory] [--plugin PATH] [LIMIT_SECONDS]\n");
        return 2;
    }
    const std::string path = argv[1];
    bool memory = false;
    std::string plugin;  // a splitter the medium needs, loaded first
    double limit = 20.0;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--memory") {
            memory = true;
        } else if (std::string(argv[i]) == "--plugin" && i + 1 < argc) {
            plugin = argv[++i];
        } else {
            limit = std::atof(argv[i]);
        }
    }
    if (!Nerla_Init(0, 0)) {
        return 1;
    }
    if (memory && !Nerla_StreamCreateFileMem) {
        std::printf("no memory streams in this engine\n");
        Nerla_Free();
        return 7;
    }
    if (!plugin.empty() && !Nerla_LoadPlugin(plugin.c_str(), 0)) {
        std::printf("plug-in not loaded: error %d\n", Nerla_ErrorGetCode());
        Nerla_Free();
        return 8;
    }
    Nerla_SetConfig(NERLA_CONFIG_DEFAULT_WINDOW, 0);
    Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, NERLA_AUDIO_RENDERER_NULL);
    std::vector<char> bytes;
    NerlaHandle channel = 0;
    if (memory) {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        channel = Nerla_StreamCreateFileMem(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                            0, 0);
    } else {
        channel = Nerla_StreamCreateFile(path.c_str(), 0, 0, 0);
    }
    if (!channel) {
        std::printf("refused: error %d\n", Nerla_ErrorGetCode());
        Nerla_Free();
        return 3;
    }
    // No clock: every frame as soon as it is decoded.
    if (auto* pipeline = static_cast<GstPipeline*>(Nerla_GetGraph(channel))) {
        gst_pipeline_use_clock(pipeline, nullptr);
    }
    Nerla_ChannelSetCallbackSync(channel, &onSync);
    int code = 0;
    if (!Nerla_ChannelPlay(channel)) {
        std::printf("not played: error %d\n", Nerla_ErrorGetCode());
        code = 4;
    } else {
        // The engine delivers its events through this thread's main context;
        // a timer wakes the wait to look at the state and the deadline.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        const guint tick = g_timeout_add(
            50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!ended && Nerla_ChannelGetState(channel) == NERLA_STATE_PLAYING &&
               std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
        g_source_remove(tick);
        if (ended) {
            std::printf("ended\n");
        } else if (Nerla_ChannelGetState(channel) != NERLA_STATE_PLAYING) {
            std::printf("stopped: state %d\n", Nerla_ChannelGetState(channel));
            code = 6;
        } else {
            std::printf("hung: no end within %.0f s\n", limit);
            code = 5;
        }
    }
    Nerla_StreamFree(channel);
    Nerla_Free();
    return code;
}
