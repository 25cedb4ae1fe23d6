// The preferences window: six pages over the choices of the settings file.
// The audio and decoder choices go on to the engine and the decoder plug-in
// at once; the others are read where they are needed.
#pragma once

#include <QDialog>
#include <QStringList>

#include "session/PreferencesState.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class TPreferences : public QDialog {
    Q_OBJECT
  public:
    explicit TPreferences(QWidget* parent = nullptr);

    TPreferencesState& state() { return state_; }
    const TPreferencesState& state() const { return state_; }
    IPreferenceHandlers& handlers() { return handlers_; }
    // "Default Audio Device" followed by the engine's renderer names.
    const QStringList& audioRenderers() const { return renderers_; }

    // The controls show the state as it stands (at every showing).
    void ShowState();
    // Brings a page to the front: "Player", "Audio", "Video", "Language",
    // "Playlist", "Updates".
    void ShowPage(const QString& name);
    QString currentPage() const;

  signals:
    // "Check for updates" on the "Updates" page.
    void checkForUpdates();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* PlayerPage();
    QWidget* AudioPage();
    QWidget* VideoPage();
    QWidget* LanguagePage();
    QWidget* PlaylistPage();
    QWidget* UpdatesPage();
    // A check box that writes `field` of the state.
    QCheckBox* Box(const QString& caption, bool TPreferencesState::*field, QWidget* parent);
    void ShowDecoderAvailability();

    TPreferencesState state_;
    TPreferenceHandlers handlers_{state_};
    QStringList renderers_;
    QStackedWidget* pages_ = nullptr;
    QList<QAbstractButton*> pageButtons_;
    QList<std::pair<QCheckBox*, bool TPreferencesState::*>> boxes_;
    QComboBox* matrix_ = nullptr;
    QComboBox* layout_ = nullptr;
    QComboBox* renderer_ = nullptr;
    QComboBox* decoder_ = nullptr;
    QLabel* availability_ = nullptr;
    QComboBox* itemsType_ = nullptr;
};
