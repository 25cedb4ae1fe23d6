// The engine's message hook: its error texts reach `message`, from whichever
// engine thread reported them (connect it queued to show them).
#pragma once

#include <QObject>
#include <QString>

#include "nerla.h"

class TEngineMessages : public QObject {
    Q_OBJECT
  public:
    // Installs the hook.
    explicit TEngineMessages(QObject* parent = nullptr);
    // Removes the hook.
    ~TEngineMessages() override;

    // The hook itself; `user` is the TEngineMessages. Any thread.
    static void NERLA_CALL Hook(const char* caption, const char* text, void* user);

  signals:
    void message(const QString& caption, const QString& text);
};
