/*
 * Turns the engine's message hook into a Qt signal: the constructor registers Hook with this
 * object as its user data, the destructor clears it, and Hook emits each caption and text, null
 * ones as empty strings.
 */
#include "EngineMessages.h"

void NERLA_CALL TEngineMessages::Hook(const char* caption, const char* text, void* user) {
    auto* self = static_cast<TEngineMessages*>(user);
    emit self->message(QString::fromUtf8(caption ? caption : ""),
                       QString::fromUtf8(text ? text : ""));
}

TEngineMessages::TEngineMessages(QObject* parent) : QObject(parent) {
    Nerla_SetMessageHook(&TEngineMessages::Hook, this);
}

TEngineMessages::~TEngineMessages() {
    Nerla_SetMessageHook(nullptr, nullptr);
}
