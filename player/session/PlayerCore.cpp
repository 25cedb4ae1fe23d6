/*
 * Wires the media session, the transport and the playlist together and runs the engine's lifetime.
 * The constructor hands the transport three callbacks: a reader of the current channel, a starter
 * that plays playlist entry 0, and a handler for the end of a medium. Transport commands pass the
 * session's current channel to the transport, and seeks go through Sought, which turns a position
 * error into the refused-seek state. StopEngine frees the device lists, the transport and the
 * channel before Nerla_Free.
 */
#include "PlayerCore.h"

#include <algorithm>

#include "DeviceLists.h"
#include "EngineMessages.h"
#include "PluginPaths.h"
#include "StartupMarks.h"

// view_ is declared before session_, so it is built before session_ takes a reference to it.
TPlayerCore::TPlayerCore(IPlayerView& playerView, ITransportView& transportView,
                         IPowerControl& power, QObject* parent)
    : QObject(parent),
      view_(this),
      session_(playerView, view_, this),
      transport_(transportView, power, this),
      transportView_(transportView) {
    transport_.SetReader([this] {
        return TChannelReading::Read(session_.channel(), session_.HasVideo(), session_.isDevice());
    });
    transport_.SetPlaylistStarter([this] { return PlayEntry(0); });
    transport_.SetPlaylistStep([this](TAfterPlayback action) { PlaylistAtEnd(action); });
}

bool TPlayerCore::PlayEntry(int index) {
    // Nothing comes back when the index is out of range or the asker was cancelled; the playing
    // index then stays as it was.
    const std::optional<uint32_t> layout = playlist_.LayoutToPlay(index, askLayout_);
    if (!layout) {
        return false;
    }
    // The playing index moves before the open, so it points at the entry even when the open fails.
    playlist_.SetPlayingIndex(index);
    return session_.OpenFile(playlist_.at(index).path, *layout);
}

bool TPlayerCore::Next() {
    const std::optional<int> next = playlist_.NextIndex();
    return next && PlayEntry(*next);
}

bool TPlayerCore::Previous() {
    const std::optional<int> previous = playlist_.PreviousIndex();
    return previous && PlayEntry(*previous);
}

void TPlayerCore::PlaylistAtEnd(TAfterPlayback action) {
    // Example: PlayNext with playing 1 of 3 entries gives Play 2, which closes the current medium
    // and opens entry 2; with playing 2 of 3 it gives CloseMedia.
    const TPlaylistStep step =
        playlistStepAtEnd(action, playlist_.playingIndex(), playlist_.count());
    switch (step.kind) {
        case TPlaylistStep::Kind::None:
            break;
        case TPlaylistStep::Kind::Play:
            session_.CloseCurrentMedia();
            PlayEntry(step.index);
            break;
        case TPlaylistStep::Kind::CloseMedia:
            session_.CloseCurrentMedia();
            break;
        case TPlaylistStep::Kind::ClosePlayer:
            transportView_.ClosePlayer();
            break;
    }
}

TPlayerCore::~TPlayerCore() {
    StopEngine();
}

void TPlayerCore::StartEngine(NerlaWindow mainWindow, const QString& programFolder) {
    // A second call returns at once and creates nothing anew.
    if (engineStarted_) {
        return;
    }
    messages_ = std::make_unique<TEngineMessages>();
    // Queued, so engineMessage is emitted from this object's event loop rather than inside the
    // engine's hook.
    connect(messages_.get(), &TEngineMessages::message, this, &TPlayerCore::engineMessage,
            Qt::QueuedConnection);
    Nerla_Init(mainWindow, 0);
    corvane::markStartupStep("Nerla_Init");
    // Set as soon as Nerla_Init returns, so StopEngine will call Nerla_Free from here on.
    engineStarted_ = true;
    corvane::LoadPlugins(programFolder);
    corvane::markStartupStep("plug-ins");
    deviceLists_ = std::make_unique<TDeviceLists>();
    connect(deviceLists_.get(), &TDeviceLists::listed, this, &TPlayerCore::devicesListed);
    transport_.Start();
}

void TPlayerCore::StopEngine() {
    if (!engineStarted_) {
        return;
    }
    // Cleared first, so the destructor's call after an explicit StopEngine returns at once.
    engineStarted_ = false;
    // The device lists and the transport stop before the channel is closed, the channel before
    // Nerla_Free, and messages_ is freed only after the engine.
    deviceLists_.reset();
    transport_.Stop();
    session_.CloseCurrentMedia();
    Nerla_Free();
    messages_.reset();
}

void TPlayerCore::PlayPause() {
    transport_.PlayPause(session_.channel());
}

void TPlayerCore::Play() {
    // Play and Pause toggle only when the state differs, so repeating either has no effect.
    if (session_.State() != NERLA_STATE_PLAYING) {
        PlayPause();
    }
}

void TPlayerCore::Pause() {
    if (session_.State() == NERLA_STATE_PLAYING) {
        PlayPause();
    }
}

void TPlayerCore::Stop() {
    transport_.StopPlayback(session_.channel());
}

void TPlayerCore::SeekBy(int64_t seconds) {
    // Seeks without a channel, or after the medium refused one, are dropped.
    if (session_.channel() != 0 && canSeek_) {
        Sought(transport_.SeekBy(session_.channel(), seconds));
    }
}

void TPlayerCore::SeekByExactly(double seconds) {
    const double length = session_.LengthSeconds();
    // Example: at 95 of 100 seconds, +10 clamps to 100 and -200 to 0; max(length, 0) keeps the
    // upper bound at or above the lower, as std::clamp requires.
    SeekTo(std::clamp(session_.PositionSeconds() + seconds, 0.0, std::max(length, 0.0)));
}

void TPlayerCore::SeekTo(double seconds) {
    if (session_.channel() != 0 && canSeek_) {
        Sought(transport_.SeekTo(session_.channel(), seconds));
    }
}

void TPlayerCore::Sought(bool done) {
    // Only the engine's position error marks the medium unseekable; other failures leave canSeek_
    // set.
    if (!done && Nerla_ErrorGetCode() == NERLA_ERROR_POSITION) {
        canSeek_ = false;
        emit seekRefused();
    }
}

void TPlayerCore::SetRate(double rate) {
    transport_.SetRate(session_.channel(), rate);
}

void TPlayerCore::IncreaseRate() {
    transport_.IncreaseRate(session_.channel());
}

void TPlayerCore::DecreaseRate() {
    transport_.DecreaseRate(session_.channel());
}

void TPlayerCore::ResetRate() {
    transport_.ResetRate(session_.channel());
}
