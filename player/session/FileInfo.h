// The texts of the "File Info" window for a channel.
#pragma once

#include <QString>

#include "nerla.h"

namespace corvane {

struct TFileInfoTexts {
    QString width;
    QString height;
    QString avgFrame;   // the 32-bit frame rate widened, as a general number
    QString audioInfo;  // "2 Chans, 44100 Hz, 16 Bits "
    QString layout;     // "Side by side, found in the picture"; empty without one
};

// The information fields of `channel` (all zero without one).
TFileInfoTexts fileInfoTexts(NerlaHandle channel);
// A number as the window shows it: general format, up to 15 significant
// digits (23.976 read as a float shows 23.9759998321533).
QString generalNumber(double value);
// "Current Frame:": the frame rate as the field shows it times the position
// in seconds.
QString currentFrameText(const QString& avgFrame, NerlaHandle channel);
// The picture's layout and how it was found (found while playing, so it
// is read again as the window runs).
QString layoutText(NerlaHandle channel);
// The channel plays (the frame counter runs only then).
bool channelPlaying(NerlaHandle channel);

}  // namespace corvane
