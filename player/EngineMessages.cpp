/*
 * Turns engine messages, which may arrive on any thread through a C callback, into modal error
 * boxes on this object's thread; the constructor registers the callback and the destructor clears
 * it.
 */
#include "EngineMessages.h"

#include <QMessageBox>
#include <QWidget>

void NERLA_CALL TEngineMessages::Hook(const char* caption, const char* text, void* user) {
    auto* self = static_cast<TEngineMessages*>(user);
    emit self->message(QString::fromUtf8(caption ? caption : ""),
                       QString::fromUtf8(text ? text : ""));
}

TEngineMessages::TEngineMessages(QWidget* owner) : QObject(owner), owner_(owner) {
    // Queued, so Show runs on this object's thread even when Hook fires on an engine thread.
    connect(this, &TEngineMessages::message, this, &TEngineMessages::Show, Qt::QueuedConnection);
    Nerla_SetMessageHook(&TEngineMessages::Hook, this);
}

TEngineMessages::~TEngineMessages() {
    // Null hook and user undo the constructor's registration.
    Nerla_SetMessageHook(nullptr, nullptr);
}

void TEngineMessages::Show(const QString& caption, const QString& text) {
    // The shader compiler's log comes without a caption.
    Q_UNUSED(caption);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error!"), text, QMessageBox::Ok, owner_);
    box.exec();
}
