// The engine's graph builder: decodes a medium with its source (urisourcebin)
// feeding its byte stream to a decodebin3, and links each decoded stream to the
// channel's audio or video input. Streams the channel does not take are
// dropped into a fakesink; video with no renderer of the channel goes to the
// graph's own video sink.
#pragma once

#include <gst/gst.h>

#include <mutex>
#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "graph/plugin_filter_queue.h"

namespace nerla {

class StreamRouter {
  public:
    virtual ~StreamRouter() = default;
    // The pad for the channel's decoded audio or video, ready to receive
    // data; null when the channel takes no (more) stream of that kind.
    // Called with the builder's lock held, on streaming threads.
    virtual GstPad* claimAudioInput() = 0;
    virtual GstPad* claimVideoInput() = 0;
    // A decoded stream has been linked (to the channel or dropped).
    virtual void streamLinked() = 0;
    // A splitter plug-in's output will be decoded into one more stream.
    virtual void streamExpected() = 0;
};

class GraphBuilder {
  public:
    GraphBuilder(GstPipeline* pipeline, StreamRouter& router);
    ~GraphBuilder();
    GraphBuilder(const GraphBuilder&) = delete;
    GraphBuilder& operator=(const GraphBuilder&) = delete;

    // Adds a source and a decoder for `uri` to the pipeline (in READY or
    // above); the decoder's streams are linked as they appear. When `follow`
    // is set both join the pipeline's state.
    bool addSource(const std::string& uri, bool follow);

    // Renders the source pads of `element` (a splitter plug-in's) that are
    // unlinked now or appear later, each through a decoder of its own.
    void renderOutputs(GstElement* element);

    // Links the decoded streams of a DVD navigator (rsndvdbin) as they
    // appear: its picture through `spu`, which draws the subpictures and
    // the menus' highlights on it (both in the pipeline already).
    void linkDvdOutputs(GstElement* navigator, GstElement* spu);

    // Decoded streams pass through the free filters of `queue` whose input
    // accepts them, before they reach the channel.
    void setPluginFilters(PluginFilterQueue* queue) { pluginFilters_ = queue; }

    // The video sink the builder put in itself (borrowed), or null.
    GstElement* ownVideoSink();

    // The decoders of the media added with addSource, in order (borrowed).
    std::vector<GstElement*> sourceDecoders();

    // The layout of the channel's pictures ("mono", "side-by-side",
    // "top-bottom"), told to plug-in filters with a "multiview-mode" property.
    void setMultiviewMode(std::string mode) { multiviewMode_ = std::move(mode); }

    // Links a stream that needs no decoding here (a capture device's) as
    // a decoded one.
    void renderStream(GstPad* pad) { link(pad); }

  private:
    static void onPadAdded(GstElement* decoder, GstPad* pad, gpointer self);
    static void onOutputAdded(GstElement* element, GstPad* pad, gpointer self);
    static void onDvdOutputAdded(GstElement* element, GstPad* pad, gpointer self);
    void linkDvdOutput(GstPad* pad);
    void renderPad(GstPad* pad);
    GstPad* throughQueue(GstPad* pad, bool video);
    GstPad* throughPluginFilters(GstPad* pad);
    void link(GstPad* pad);
    void linkStream(GstPad* pad);
    GstPad* ownVideoInput();
    // A sink for a stream nobody takes; audio and video ones preroll like
    // real sinks, sparse ones must not hold the preroll up.
    GstPad* dropInput(bool prerolls);
    // A free subtitle input of an element in the pipeline ("subtitle_sink")
    // that takes the stream, or null.
    GstPad* subtitleInput(GstPad* pad);
    bool addAndLink(GstPad* pad, GstElement* element, GstPad* target);

    GstPipeline* pipeline_;
    StreamRouter& router_;
    std::mutex lock_;
    std::vector<GstPtr<GstElement>> decoders_;
    std::vector<GstPtr<GstElement>> sourceDecoders_;
    std::vector<GstPtr<GstElement>> outputs_;  // splitter elements watched for pads
    PluginFilterQueue* pluginFilters_ = nullptr;
    GstPtr<GstElement> ownVideoSink_;
    GstPtr<GstElement> dvdSpu_;
    unsigned dropCount_ = 0;
    std::string multiviewMode_ = "mono";
};

}  // namespace nerla
