#include "PlayerCore.h"

#include <algorithm>

#include "EngineMessages.h"
#include "PluginPaths.h"

TPlayerCore::TPlayerCore(IPlayerView& playerView, ITransportView& transportView,
                         IPowerControl& power, QObject* parent)
    : QObject(parent),
      view_(this),
      session_(playerView, view_, this),
      transport_(transportView, power, this) {
    transport_.SetReader(
        [this] { return TChannelReading::Read(session_.channel(), session_.HasVideo(), false); });
}

TPlayerCore::~TPlayerCore() {
    StopEngine();
}

void TPlayerCore::StartEngine(NerlaWindow mainWindow, const QString& programFolder) {
    if (engineStarted_) {
        return;
    }
    messages_ = std::make_unique<TEngineMessages>();
    connect(messages_.get(), &TEngineMessages::message, this, &TPlayerCore::engineMessage,
            Qt::QueuedConnection);
    Nerla_Init(mainWindow, 0);
    engineStarted_ = true;
    corvane::LoadPlugins(programFolder);
    transport_.Start();
}

void TPlayerCore::StopEngine() {
    if (!engineStarted_) {
        return;
    }
    engineStarted_ = false;
    transport_.Stop();
    session_.CloseCurrentMedia();
    Nerla_Free();
    messages_.reset();
}

void TPlayerCore::PlayPause() {
    transport_.PlayPause(session_.channel());
}

void TPlayerCore::Play() {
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
    if (session_.channel() != 0 && canSeek_) {
        Sought(transport_.SeekBy(session_.channel(), seconds));
    }
}

void TPlayerCore::SeekByExactly(double seconds) {
    const double length = session_.LengthSeconds();
    SeekTo(std::clamp(session_.PositionSeconds() + seconds, 0.0, std::max(length, 0.0)));
}

void TPlayerCore::SeekTo(double seconds) {
    if (session_.channel() != 0 && canSeek_) {
        Sought(transport_.SeekTo(session_.channel(), seconds));
    }
}

void TPlayerCore::Sought(bool done) {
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
