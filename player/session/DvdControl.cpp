/*
 * Sends DVD navigation commands, each as one Nerla_DVDSetProperty property number, to whichever
 * channel the callback names at the time of the call.
 */
#include "DvdControl.h"

#include <algorithm>

namespace corvane {
namespace {

// Nerla_DVDSetProperty's and Nerla_DVDGetProperty's numbers.
constexpr int kTitleMenu = 100;
constexpr int kRootMenu = 101;
constexpr int kNextChapter = 102;
constexpr int kPreviousChapter = 103;
constexpr int kPlayTitle = 104;
constexpr int kTitleCount = 0x10020;

}  // namespace

// False without an engine call when there is no channel (handle 0); otherwise only an answer of 1
// counts as taken.
bool TDvdControl::Set(int property, int value) const {
    const NerlaHandle channel = channel_();
    return channel != 0 && Nerla_DVDSetProperty(channel, property, value) == 1;
}

bool TDvdControl::GoToMenu() const {
    return Set(kTitleMenu, 0);
}

bool TDvdControl::GoToRoot() const {
    return Set(kRootMenu, 0);
}

bool TDvdControl::NextChapter() const {
    return Set(kNextChapter, 0);
}

bool TDvdControl::PreviousChapter() const {
    return Set(kPreviousChapter, 0);
}

bool TDvdControl::PlayTitle(int title) const {
    return Set(kPlayTitle, title);
}

// A negative answer is clamped to 0, the same result as having no channel.
int TDvdControl::Titles() const {
    const NerlaHandle channel = channel_();
    return channel != 0 ? std::max(0, Nerla_DVDGetProperty(channel, kTitleCount, 0)) : 0;
}

}  // namespace corvane
