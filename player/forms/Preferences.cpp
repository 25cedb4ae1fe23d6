#include "Preferences.h"

#include "nerla.h"

namespace {

void NERLA_CALL addRenderer(const void* name, NerlaGUID, void* user) {
    auto* list = static_cast<QStringList*>(user);
    *list << QString::fromUtf16(static_cast<const char16_t*>(name));
}

}  // namespace

TPreferences::TPreferences(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player : Preferences"));
    setFixedSize(640, 355);
    renderers_ << QStringLiteral("Default Audio Device");
    Nerla_GetAudioRenderers(&addRenderer, &renderers_, NERLA_ENCODING_UTF16);
    handlers_.ProbeHardwareDecoders();
}
