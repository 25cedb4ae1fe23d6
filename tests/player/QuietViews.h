// Views of the player core that show nothing, for tests that look at the
// core itself.
#pragma once

#include <QString>

#include "session/MediaSession.h"
#include "session/PowerControl.h"
#include "session/Transport.h"

// Every override does nothing except ShowCannotPlay, and VideoHostWindow gives 0, so the core runs
// with no window of its own to draw into.
struct QuietPlayerView : IPlayerView {
    NerlaWindow VideoHostWindow() override { return 0; }
    void ShowLength(int64_t) override {}
    void SetStreamsEnabled(bool) override {}
    void SetDvdEnabled(bool) override {}
    void SetViewModeEnabled(bool) override {}
    void PlaceVideoHost() override {}
    void ShowPlaying(bool) override {}
    void ShrinkToMinimum() override {}
    void EnterFullScreen() override {}
    // Once set, cannotPlay stays true, because nothing here clears it; a test needs a fresh view
    // to check a second failure.
    void ShowCannotPlay(const QString&, const QString&) override { cannotPlay = true; }
    bool cannotPlay = false;
};

// Each override is empty, so position, progress, overlay and error updates from the core are
// simply dropped.
struct QuietTransportView : ITransportView {
    void ShowEmpty() override {}
    void HideVideoHost() override {}
    void ShowLength(int64_t) override {}
    void SetBarValue(int64_t) override {}
    void ShowPosition(int64_t) override {}
    void SetPlayButton(int) override {}
    void SetProgress(TProgressState, int64_t, int64_t) override {}
    void SetOverlay(const QString&) override {}
    void ShowError(const QString&) override {}
    void ClosePlayer() override {}
};

// Neither call powers off or reboots anything; each only returns a default QString.
struct QuietPower : IPowerControl {
    QString PowerOff() override { return {}; }
    QString Reboot() override { return {}; }
};
