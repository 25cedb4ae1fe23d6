// The player's settings file "zuvide.ini" (section "Settings"): read once at
// start, written once at the end.
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include "IniFile.h"
#include "PreferencesState.h"

// A write the system refused: "Unable to write to <file>".
class ESettingsWriteError : public std::runtime_error {
  public:
    explicit ESettingsWriteError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// What the main settings restore into.
class IMainSettingsTarget {
  public:
    virtual ~IMainSettingsTarget() = default;
    virtual void RestoreVolume(int level) = 0;
    // Checks that view-mode item and runs its handler.
    virtual void RestoreViewMode(int tag) = 0;
    // The subtitles' depth in pixels (0 flat).
    virtual void RestoreSubtitleDepth(int pixels) = 0;
};

class TSettings {
  public:
    // The file in the player's config folder.
    TSettings();
    // The file at `path` (tests, other folders).
    explicit TSettings(const QString& path);

    // "$XDG_CONFIG_HOME/corvane/zuvide.ini" (normally ~/.config/corvane).
    static QString DefaultPath();

    const QString& FileName() const { return ini_.FileName(); }
    // Whether the file existed when the store was created.
    bool IsLoaded() const { return loaded_; }

    int ReadInteger(const QString& name) const;
    QString ReadString(const QString& name) const;
    bool ReadBoolean(const QString& name) const;
    // Each write goes straight to the file; a refused one throws ESettingsWriteError.
    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);
    void WriteBoolean(const QString& name, bool value);

    // "Volume", "VideoModeOutput" and "SubtitleDepth"; nothing unless IsLoaded().
    void LoadMainSettings(IMainSettingsTarget& target) const;
    // `viewMode` is the checked item's tag; without one the key stays as it was.
    void SaveMainSettings(int volume, std::optional<int> viewMode, int subtitleDepth);
    // Every other key, into the state, running the handlers the table names.
    void LoadSettings(TPreferencesState& state, IPreferenceHandlers* handlers) const;
    void SaveSettings(const TPreferencesState& state);

  private:
    TIniFile ini_;
    bool loaded_;
};
