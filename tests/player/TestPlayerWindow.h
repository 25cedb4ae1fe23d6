// The main window as the player tests use it: a video host of its own, the
// engine started and its devices listed (the device menus made), the
// cannot-play message counted instead of shown.
#pragma once

#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include "forms/FormPlayer.h"
#include "forms/FormVideoWindow.h"

class TestPlayerWindow : public TFormPlayer {
  public:
    TestPlayerWindow(TLanguage& language, ITaskbarList& taskbar)
        : TFormPlayer(language, QStringLiteral(CORVANE_BIN), nullptr, &taskbar) {
        SetVideoHost(new TFormVideoWindow(Panel1()));
        QSignalSpy listed(&core(), &TPlayerCore::devicesListed);
        StartEngine();
        if (listed.wait(20000)) {
            audioRenderers = listed.first().at(1).toStringList();
        }
    }
    void ShowCannotPlay(const QString& name, const QString& reason) override {
        ++cannotPlay;
        lastName = name;
        lastCannotPlay = name + QLatin1Char('|') + reason;
    }
    int cannotPlay = 0;
    QString lastName;
    QString lastCannotPlay;      // "name|reason"
    QStringList audioRenderers;  // as the engine listed them
};
