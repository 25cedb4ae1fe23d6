// Corvane: start-up, the message loop and the end.
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "forms/Form11.h"
#include "forms/Form7.h"
#include "forms/Form8.h"
#include "forms/Form9.h"
#include "forms/FormPlayer.h"
#include "forms/FormVideoWindow.h"
#include "forms/Preferences.h"
#include "forms/VideoWindow.h"
#include "platform/GlDriverLoad.h"
#include "platform/SingleInstance.h"
#include "platform/XcbPlatform.h"
#include "session/CommandLine.h"
#include "session/EngineWarmUp.h"
#include "session/Playlist.h"
#include "session/StartupMarks.h"
#include "session/unitLanguage.h"
#include "session/unitSettings.h"
#include "widgets/FormMagnet.h"
#include "widgets/StyleSheet.h"

namespace {

// --help and --version, answered before anything needs a display.
bool answeredAtOnce(int argc, char** argv) {
    // Starts at 1 to skip the program name. The line is parsed here, before QApplication exists,
    // so --help and --version work without a display; a bad line is left for the second parse
    // after start-up.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const corvane::CommandLine line = corvane::parseCommandLine(arguments);
    if (line.action == corvane::CommandLine::Action::Help) {
        std::fputs(qPrintable(corvane::usageText()), stdout);
        return true;
    }
    if (line.action == corvane::CommandLine::Action::Version) {
        std::printf("corvane %s\n", CORVANE_VERSION);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::markStartupStep("main");
    if (answeredAtOnce(argc, argv)) {
        return 0;
    }
    // The media framework and the GL driver load while the toolkit and the
    // windows start.
    const TEngineWarmUp warmUp(&corvane::LoadGlDriver);
    corvane::RequestXcbPlatform();
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("corvane"));
    application.setApplicationDisplayName(QStringLiteral("Tavvo-Video Player"));
    corvane::markStartupStep("application");

    TLanguage language;
    TSettings settings;
    corvane::ApplyRorurize(application);
    corvane::markStartupStep("style");

    QStringList arguments = application.arguments();
    arguments.removeFirst();
    const corvane::CommandLine line = corvane::parseCommandLine(arguments);
    // A bad command line exits with code 2, and its reason and the usage text go to standard
    // error.
    if (line.action == corvane::CommandLine::Action::Error) {
        std::fprintf(stderr, "corvane: %s\n%s", qPrintable(line.error),
                     qPrintable(corvane::usageText()));
        return 2;
    }
    // "Allow multiple player instances" off: a running player takes the medium.
    if (settings.IsLoaded() && !settings.ReadBoolean(QStringLiteral("MultiInstance")) &&
        corvane::HandOverToRunningPlayer(line)) {
        return 0;
    }

    // The windows, in their order.
    auto player = std::make_unique<TFormPlayer>(language, QCoreApplication::applicationDirPath());
    corvane::markStartupStep("main window");
    // The preferences window is a child of the main window but is owned by this pointer, which
    // resets it before the player. The session is handed a pointer to its state from here on.
    auto preferences = std::make_unique<TPreferences>(player.get());
    corvane::markStartupStep("preferences");
    player->session().SetPreferences(&preferences->state());
    TFormPlayer* main = player.get();
    // One modal layout question, shared by the core and the playlist window: it returns the chosen
    // layout, or nothing when the dialog was left without opening.
    auto askLayout = [main]() -> std::optional<uint32_t> {
        TForm7 dialog(main);
        dialog.exec();
        return dialog.opened() ? std::optional<uint32_t>(dialog.layout()) : std::nullopt;
    };
    TPlaylist& entries = player->core().playlist();
    player->core().SetLayoutAsker(askLayout);
    // These lambdas hold raw pointers, or a reference to a local, that live until the end of main.
    // The playlist window is reset before preferences and player, so they stay valid for as long
    // as it can call them.
    auto playlist = std::make_unique<TForm8>(
        player.get(), entries, [main](int index) { return main->core().PlayEntry(index); },
        askLayout, [&preferences] { return preferences->state().PlaylistItems - 1; });
    if (line.action == corvane::CommandLine::Action::Playlist) {
        // The playlist is only loaded now; playing its first entry waits until the engine and the
        // settings are up.
        playlist->LoadPlaylistFile(line.path);
    }
    auto effects =
        std::make_unique<TForm9>(player.get(), [main] { return main->session().channel(); });
    // Both snap; the main window's magnet carries them along.
    new TFormMagnet(playlist.get(), false);
    new TFormMagnet(effects.get(), false);
    auto colours =
        std::make_unique<TForm11>(player.get(), [main] { return main->session().channel(); });
    auto fullScreen = std::make_unique<TVideoWindow>(player.get());
    auto* videoHost = new TFormVideoWindow(player->Panel1());
    player->SetVideoHost(videoHost);
    player->SetFullScreenWindow(fullScreen.get());
    player->SetPlaylistWindow(playlist.get());
    player->SetEffectsWindow(effects.get());
    player->SetColorWindow(colours.get());
    player->SetPreferencesWindow(preferences.get());
    // Every open reads the colour ranges of the new channel.
    QObject::connect(&player->session(), &TMediaSession::followedUp, colours.get(),
                     &TForm11::SetColorRange);
    // The equaliser follows the user from film to film.
    QObject::connect(&player->session(), &TMediaSession::followedUp, effects.get(),
                     &TForm9::ChannelOpened);

    corvane::markStartupStep("other windows");
    // Styled now, while the plug-ins load, rather than on the first show.
    player->ensurePolished();
    corvane::markStartupStep("polished");
    // Connected before StartEngine so the first device list is not missed. The preferences window
    // is the context object, so Qt drops the connection when that window is destroyed.
    QObject::connect(
        &player->core(), &TPlayerCore::devicesListed, preferences.get(),
        [shown = preferences.get()](const QStringList&, const QStringList& audioRenderers) {
            shown->SetAudioRenderers(audioRenderers);
        });
    player->StartEngine();
    // Settings are read once the engine runs: the main ones go into the core, then the preferences
    // are read along with their handlers.
    settings.LoadMainSettings(player->core());
    settings.LoadSettings(preferences->state(), &preferences->handlers());
    language.LoadDefault();
    // The kept playlist comes back only when the command line asked for nothing, so a file or
    // playlist given there is never mixed with it.
    if (line.action == corvane::CommandLine::Action::None && preferences->state().LoadPlaylist &&
        QFileInfo::exists(TPlaylist::KeptPath())) {
        playlist->LoadPlaylistFile(TPlaylist::KeptPath());
    }
    // On its own thread: the command line's file does not wait for it.
    if (preferences->state().Updates) {
        preferences->CheckForUpdates(true);
    }

    corvane::markStartupStep("settings");
    // The command line's file is opened after the settings, so it starts under the loaded choices,
    // and before the main window is shown.
    if (line.action == corvane::CommandLine::Action::Open) {
        player->OpenFile(line.path, line.layout);
    } else if (line.action == corvane::CommandLine::Action::Playlist) {
        player->core().PlayEntry(0);
    }
    corvane::markStartupStep("open");
    player->show();
    corvane::markStartupStep("show");
    const int result = application.exec();

    // The end, in the reverse order of creation.
    fullScreen.reset();
    colours.reset();
    effects.reset();
    playlist.reset();
    // Written while the preferences still exist, because SavePlaylist is read from them; a
    // non-empty answer is the error text.
    const QString kept = entries.Keep(TPlaylist::KeptPath(), preferences->state().SavePlaylist);
    if (!kept.isEmpty()) {
        QMessageBox::critical(nullptr, language.errorCaption, kept);
    }
    // A failed settings write is reported, and the shutdown still goes on.
    try {
        settings.SaveSettings(preferences->state());
    } catch (const ESettingsWriteError& error) {
        QMessageBox::critical(nullptr, language.errorCaption, error.message());
    }
    // Preferences go before their parent, the player, so the player's deletion of its children
    // never meets them a second time.
    preferences.reset();
    // Shutdown gets the settings after they were saved and after the other windows are gone.
    player->Shutdown(settings);
    player.reset();
    return result;
}
