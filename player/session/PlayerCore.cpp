#include "PlayerCore.h"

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

void TPlayerCore::SeekBy(int64_t seconds) {
    transport_.SeekBy(session_.channel(), seconds);
}

void TPlayerCore::SeekTo(double seconds) {
    transport_.SeekTo(session_.channel(), seconds);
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
