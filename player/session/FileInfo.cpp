/*
 * Builds the File Info texts from the engine's channel record and its layout query. The frame-rate
 * text is later parsed again to count the current frame.
 */
#include "FileInfo.h"

#include "LayoutReport.h"

namespace corvane {

QString generalNumber(double value) {
    return QString::number(value, 'g', 15);
}

TFileInfoTexts fileInfoTexts(NerlaHandle channel) {
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    TFileInfoTexts texts;
    texts.width = QString::number(info.videoWidth);
    texts.height = QString::number(info.videoHeight);
    texts.avgFrame = generalNumber(static_cast<double>(info.framesPerSecond));
    texts.audioInfo = QStringLiteral("%1 Chans, %2 Hz, %3 Bits ")
                          .arg(info.audioChannels)
                          .arg(info.audioSampleRate)
                          .arg(info.audioBitsPerSample);
    texts.layout = layoutText(channel);
    return texts;
}

QString currentFrameText(const QString& avgFrame, NerlaHandle channel) {
    // Parsing the shown text makes the count use the same rounded rate: 23.9759998321533 at 10 s
    // gives 239.759998321533.
    const double rate = avgFrame.toDouble();
    const double position = Nerla_ChannelGetPosition(channel, NERLA_UNIT_SECONDS);
    return generalNumber(rate * position);
}

QString layoutText(NerlaHandle channel) {
    LayoutFound found;
    if (channel != 0) {
        // Without a channel the record keeps its defaults, and layoutFoundText decides the text
        // from them.
        found.layout = Nerla_ChannelGetLayout(channel, &found.origin);
    }
    return layoutFoundText(found);
}

bool channelPlaying(NerlaHandle channel) {
    return channel != 0 && Nerla_ChannelGetState(channel) == NERLA_STATE_PLAYING;
}

}  // namespace corvane
