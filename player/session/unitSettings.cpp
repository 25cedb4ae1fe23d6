/*
 * Reads and writes the player's settings as text keys in the one "Settings" section. Every typed
 * read goes through ReadString, and a missing or unparsable value reads as 0 or false. Every typed
 * write goes through WriteString, which throws ESettingsWriteError when the file refuses it. The
 * bulk loaders do nothing unless the file existed when the object was built, so a first run keeps
 * the targets' defaults. LoadSettings also hands some values to handlers as it reads them.
 */
#include "unitSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kSection = QStringLiteral("Settings");

}  // namespace

TSettings::TSettings() : TSettings(DefaultPath()) {}

// loaded_ is fixed here: a file created later by writes does not make the loaders start reading.
TSettings::TSettings(const QString& path) : ini_(path), loaded_(QFileInfo::exists(path)) {}

QString TSettings::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and
    // ~/.config is used instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/corvane/zuvide.ini");
}

int TSettings::ReadInteger(const QString& name) const {
    const QString text = ReadString(name);
    bool ok = false;
    // Example: a missing key, "" or "abc" gives 0, and "-5" gives -5.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString TSettings::ReadString(const QString& name) const {
    // A missing key reads as an empty string, which the integer reader turns into 0.
    return ini_.Read(kSection, name).value_or(QString());
}

bool TSettings::ReadBoolean(const QString& name) const {
    // Any nonzero integer is true. Text such as "true" does not parse, so it reads as false.
    return ReadInteger(name) != 0;
}

void TSettings::WriteString(const QString& name, const QString& value) {
    if (!ini_.Write(kSection, name, value)) {
        // The message names the file, so the user can see which file could not be written.
        throw ESettingsWriteError(QStringLiteral("Unable to write to %1").arg(ini_.FileName()));
    }
}

void TSettings::WriteInteger(const QString& name, int value) {
    WriteString(name, QString::number(value));
}

void TSettings::WriteBoolean(const QString& name, bool value) {
    // Booleans are stored as "1" and "0", which ReadBoolean reads back through ReadInteger.
    WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettings::LoadMainSettings(IMainSettingsTarget& target) const {
    if (!loaded_) {
        return;
    }
    // Missing keys reach the target as 0.
    target.RestoreVolume(ReadInteger(QStringLiteral("Volume")));
    target.RestoreViewMode(ReadInteger(QStringLiteral("VideoModeOutput")));
    target.RestoreSubtitleDepth(ReadInteger(QStringLiteral("SubtitleDepth")));
}

void TSettings::SaveMainSettings(int volume, std::optional<int> viewMode, int subtitleDepth) {
    WriteInteger(QStringLiteral("Volume"), volume);
    // With no checked view-mode item, the key keeps whatever the file already held.
    if (viewMode) {
        WriteInteger(QStringLiteral("VideoModeOutput"), *viewMode);
    }
    WriteInteger(QStringLiteral("SubtitleDepth"), subtitleDepth);
}

void TSettings::LoadSettings(TPreferencesState& s, IPreferenceHandlers* handlers) const {
    if (!loaded_) {
        return;
    }
    // Before the first handler call, these five flags land only in the state.
    s.FullScreenMode = ReadBoolean(QStringLiteral("FullScreenMode"));
    s.FullScreenClose = ReadBoolean(QStringLiteral("FullScreenClose"));
    s.Updates = ReadBoolean(QStringLiteral("Updates"));
    s.MultiInstance = ReadBoolean(QStringLiteral("MultiInstance"));
    s.DisableAudioDec = ReadBoolean(QStringLiteral("DisableAudioDec"));
    // A value read is passed on to its handler at once, in the order read.
    const auto passOn = [handlers](auto handler, auto value) {
        if (handlers) {
            (handlers->*handler)(value);
        }
    };
    // Each handler runs as soon as its own key is read. So EnableMixingChange runs before
    // AudioMatrix and the later keys have been read into `s`.
    s.EnableMixing = ReadBoolean(QStringLiteral("EnableMixing"));
    passOn(&IPreferenceHandlers::EnableMixingChange, s.EnableMixing);
    s.AudioMatrix = ReadInteger(QStringLiteral("AudioMatrix"));
    passOn(&IPreferenceHandlers::AudioMatrixChange, s.AudioMatrix);
    s.AudioLayout = ReadInteger(QStringLiteral("AudioLayout"));
    passOn(&IPreferenceHandlers::AudioLayoutChange, s.AudioLayout);
    s.AudioRenderer = ReadInteger(QStringLiteral("AudioRenderer"));
    passOn(&IPreferenceHandlers::AudioRendererChange, s.AudioRenderer);
    s.AC3Bitstream = ReadBoolean(QStringLiteral("AC3Bitstream"));
    s.EAC3Bitstream = ReadBoolean(QStringLiteral("EAC3Bitstream"));
    s.TRUEHDBitstream = ReadBoolean(QStringLiteral("TRUEHDBitstream"));
    s.DTSBitstream = ReadBoolean(QStringLiteral("DTSBitstream"));
    s.DTSHDBitstream = ReadBoolean(QStringLiteral("DTSHDBitstream"));
    s.SavePlaylist = ReadBoolean(QStringLiteral("SavePlaylist"));
    s.LoadPlaylist = ReadBoolean(QStringLiteral("LoadPlaylist"));
    // PlaylistItems and the bitstream flags have no handler; they only reach the state.
    s.PlaylistItems = ReadInteger(QStringLiteral("PlaylistItems"));
    s.VideoDecoder = ReadInteger(QStringLiteral("VideoDecoder"));
    passOn(&IPreferenceHandlers::VideoDecoderChange, s.VideoDecoder);
    s.DisableVideoDec = ReadBoolean(QStringLiteral("DisableVideoDec"));
}

void TSettings::SaveSettings(const TPreferencesState& s) {
    // The first refused write throws and stops the rest, so the keys after it keep their old
    // values in the file.
    WriteBoolean(QStringLiteral("SavePlaylist"), s.SavePlaylist);
    WriteBoolean(QStringLiteral("LoadPlaylist"), s.LoadPlaylist);
    WriteInteger(QStringLiteral("PlaylistItems"), s.PlaylistItems);
    WriteBoolean(QStringLiteral("MultiInstance"), s.MultiInstance);
    WriteBoolean(QStringLiteral("Updates"), s.Updates);
    WriteBoolean(QStringLiteral("FullScreenClose"), s.FullScreenClose);
    WriteBoolean(QStringLiteral("FullScreenMode"), s.FullScreenMode);
    WriteBoolean(QStringLiteral("DisableAudioDec"), s.DisableAudioDec);
    WriteBoolean(QStringLiteral("EnableMixing"), s.EnableMixing);
    WriteInteger(QStringLiteral("AudioMatrix"), s.AudioMatrix);
    WriteInteger(QStringLiteral("AudioLayout"), s.AudioLayout);
    WriteInteger(QStringLiteral("AudioRenderer"), s.AudioRenderer);
    WriteInteger(QStringLiteral("VideoDecoder"), s.VideoDecoder);
    WriteBoolean(QStringLiteral("DisableVideoDec"), s.DisableVideoDec);
    WriteBoolean(QStringLiteral("AC3Bitstream"), s.AC3Bitstream);
    WriteBoolean(QStringLiteral("EAC3Bitstream"), s.EAC3Bitstream);
    WriteBoolean(QStringLiteral("TRUEHDBitstream"), s.TRUEHDBitstream);
    WriteBoolean(QStringLiteral("DTSBitstream"), s.DTSBitstream);
    WriteBoolean(QStringLiteral("DTSHDBitstream"), s.DTSHDBitstream);
}
