// The preferences window: six pages over the choices of the settings file.
// The audio and decoder choices go on to the engine and the decoder plug-in
// at once; the others are read where they are needed.
#pragma once

#include <QDialog>
#include <QStringList>

#include "platform/UpdateCheck.h"
#include "session/PreferencesState.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class TPreferences : public QDialog {
    Q_OBJECT
  public:
    // `plugin` stands in for the decoder plug-in (tests); null: the linked one.
    explicit TPreferences(QWidget* parent = nullptr, IDecoderPlugin* plugin = nullptr);

    TPreferencesState& state() { return state_; }
    const TPreferencesState& state() const { return state_; }
    IPreferenceHandlers& handlers() { return handlers_; }
    // "Default Audio Device" followed by the engine's renderer names.
    const QStringList& audioRenderers() const { return renderers_; }
    // The engine's renderer names, after the default device (made before the
    // engine has listed them, the list has the default device alone).
    void SetAudioRenderers(const QStringList& names);

    // The controls show the state as it stands (at every showing).
    void ShowState();
    // Brings a page to the front: "Player", "Audio", "Video", "Language",
    // "Playlist", "Updates".
    void ShowPage(const QString& name);
    QString currentPage() const;

    // The update check ("Check for updates"); a silent one (at start) shows
    // no failure. Returns at once: the answer arrives later.
    void CheckForUpdates(bool silent = false);
    // About > "Check For Updates": shows the window, checks and brings the
    // "Updates" page to the front.
    void CheckForUpdatesFromMenu();
    TUpdateCheck& updateCheck() { return updateCheck_; }
    // The result handler of the check: the update file as downloaded.
    void UpdateAnswered(const QString& text);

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

    void UpdateFailed(const QString& reason);

    TPreferencesState state_;
    TPreferenceHandlers handlers_;
    TUpdateCheck updateCheck_;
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
    QPushButton* checkButton_ = nullptr;
    QPlainTextEdit* updateText_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    bool centred_ = false;
};
