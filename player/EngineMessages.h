// The engine's message hook: its error texts become a message box captioned
// "Error!" on the user-interface thread, whichever engine thread reported them.
#pragma once

#include <QObject>
#include <QString>

#include "nerla.h"

class QWidget;

class TEngineMessages : public QObject {
    Q_OBJECT
  public:
    // Installs the hook; the boxes are shown over `owner`.
    explicit TEngineMessages(QWidget* owner);
    // Removes the hook.
    ~TEngineMessages() override;

    // The hook itself; `user` is the TEngineMessages. Any thread.
    static void NERLA_CALL Hook(const char* caption, const char* text, void* user);

  signals:
    // Queued to the user-interface thread.
    void message(const QString& caption, const QString& text);

  private:
    void Show(const QString& caption, const QString& text);

    QWidget* owner_;
};
