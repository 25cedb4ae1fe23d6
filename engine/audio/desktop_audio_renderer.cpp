/*
 * Builds the desktop audio output for a channel. It picks an output element: a numbered device,
 * the sound-server sink, or a synced fakesink. It wraps that element in a bin with conversion,
 * resampling and the output-level stage, and attaches the bin as a pipeline branch.
 * VerifyConnection links decoded audio to the branch's sink pad and activates it. Volume and pan
 * are written to the level stage's properties and also kept in members, so the getters report the
 * last value asked for even when there is no stage.
 */
#include "audio/desktop_audio_renderer.h"

#include <gst/audio/audio.h>

#include <algorithm>

#include "audio/audio_devices.h"
#include "audio/audio_info.h"
#include "audio/output_level.h"
#include "audio/sound_server_clock.h"
#include "audio/sound_server_sink.h"
#include "audio/volume_curve.h"
#include "frame/library.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_audio_debug

namespace nerla {
namespace {

// "Audio Renderer": convert, resample, the level stage, then `output`
// (taken). The level stage comes back in `level`.
GstElement* makeRendererBin(GstElement* output, GstPtr<GstElement>& level) {
    GstElement* bin = gst_bin_new("Audio Renderer");
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* stage = registerOutputLevel()
                            ? gst_element_factory_make(kOutputLevelFactory, "Output Level")
                            : nullptr;
    GstElement* back = gst_element_factory_make("audioconvert", nullptr);
    // Any missing element fails the whole bin; every element that was made is released, `output`
    // included, since the caller handed it over.
    if (!convert || !resample || !stage || !back || !output) {
        for (GstElement* e : {convert, resample, stage, back, output}) {
            if (e) {
                // Sinking and then unreffing takes the floating reference and drops it, freeing an
                // element that never went into a bin.
                gst_object_unref(gst_object_ref_sink(e));
            }
        }
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    // Once added, the elements belong to the bin, so a failed link only needs the bin released.
    gst_bin_add_many(GST_BIN(bin), convert, resample, stage, back, output, nullptr);
    if (!gst_element_link_many(convert, resample, stage, back, output, nullptr)) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    GstPtr<GstPad> sink(gst_element_get_static_pad(convert, "sink"));
    // The ghost pad lets upstream link to the bin as if to the first convert's sink.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink.get()));
    // The level stage goes back to the caller apart from the bin, so volume and balance can be set
    // on it later.
    level = refGst(stage);
    return bin;
}

}  // namespace

bool IDesktopAudioRenderer::AttachToGraph(RendererSite& channel, int32_t choice) {
    GstElement* output = nullptr;
    if (choice >= 1) {
        std::vector<AudioDevice> devices = listAudioSinks();
        // Choices count from 1: choice 3 needs at least three devices and uses devices[2].
        if (static_cast<size_t>(choice) > devices.size()) {
            GST_INFO("no audio output %d (%zu present)", choice, devices.size());
            return false;
        }
        output = gst_device_create_element(devices[choice - 1].device.get(), "Audio Output");
        GST_INFO("audio goes to \"%s\"", devices[choice - 1].name.c_str());
    } else {
        // Any choice below 1 means the default output.
        output = makeSoundServerSink("Audio Output");
        if (!output) {
            // As the null renderer: discarded at the pace of the time stamps.
            output = gst_element_factory_make("fakesink", "Audio Output");
            if (output) {
                g_object_set(output, "sync", TRUE, nullptr);
            }
        }
    }
    guardSoundServerClock(output);
    GstPtr<GstElement> level;
    // A null output from gst_device_create_element or from the fakesink fallback makes
    // makeRendererBin fail, so attaching returns false.
    GstElement* bin = makeRendererBin(output, level);
    if (!bin || !branch_.attach(channel.GetGraph(), bin)) {
        return false;
    }
    // level_ is set only after the branch is attached, so after a failed attach SetVolume and
    // SetPan have no stage to write to.
    level_ = std::move(level);
    return true;
}

void IDesktopAudioRenderer::Destroy() {
    level_.reset();
    branch_.detach();
}

bool IDesktopAudioRenderer::VerifyConnection(RendererSite& /*channel*/, GstPad* upstream) {
    // Links only when upstream is not linked yet; an already linked pad is left as it is, and the
    // branch's own link state decides the result.
    if (upstream && branch_.sinkPad() && !gst_pad_is_linked(upstream)) {
        if (gst_pad_link(upstream, branch_.sinkPad()) != GST_PAD_LINK_OK) {
            return false;
        }
        branch_.activate();
    }
    return branch_.sinkLinked();
}

bool IDesktopAudioRenderer::QueryAudioInfo(NerlaChannelInfo& info) {
    return branch_.sinkPad() && audioInfoFromPad(branch_.sinkPad(), info);
}

bool IDesktopAudioRenderer::SetVolume(int32_t volume) {
    // The normalised volume is stored before the stage check, so GetVolume reports it even when
    // SetVolume returns false.
    const VolumeLevel level = volumeLevel(volume);
    volume_ = level.percent;
    if (!level_) {
        setError(NERLA_ERROR_NOAUDIO);
        return false;
    }
    g_object_set(level_.get(), kOutputLevelVolume, level.hundredthsDb, nullptr);
    return true;
}

bool IDesktopAudioRenderer::SetPan(int32_t balance) {
    // std::clamp needs its low bound first, so kSilenceHundredthsDb is the negative end; a balance
    // beyond either end is stored as that end.
    balance_ = std::clamp(balance, kSilenceHundredthsDb, -kSilenceHundredthsDb);
    if (!level_) {
        setError(NERLA_ERROR_NOAUDIO);
        return false;
    }
    g_object_set(level_.get(), kOutputLevelBalance, balance_, nullptr);
    return true;
}

}  // namespace nerla
