// The preferences window: holds the choices of the settings file and passes
// the audio and decoder ones on to the engine and the decoder plug-in.
#pragma once

#include <QDialog>
#include <QStringList>

#include "PreferencesState.h"

class TPreferences : public QDialog {
    Q_OBJECT
  public:
    explicit TPreferences(QWidget* parent = nullptr);

    TPreferencesState& state() { return state_; }
    const TPreferencesState& state() const { return state_; }
    IPreferenceHandlers& handlers() { return handlers_; }
    // "Default Audio Device" followed by the engine's renderer names.
    const QStringList& audioRenderers() const { return renderers_; }

  private:
    TPreferencesState state_;
    TPreferenceHandlers handlers_{state_};
    QStringList renderers_;
};
