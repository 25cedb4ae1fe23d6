/*
 * Hosts the engine's picture in a native child widget that Qt never paints, and keeps a native
 * overlay label above it for short messages. The pointer is blanked after a countdown in full
 * screen. Paint, show and drop events are passed on to the owner as signals. Timer2's expiry hides
 * the overlay, Timer1's expiry blanks the cursor, and PointerMoved brings the cursor back and
 * restarts or stops that countdown.
 */
#include "FormVideoWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>

#include "platform/WindowSystemFlush.h"

TFormVideoWindow::TFormVideoWindow(QWidget* parent) : QWidget(parent), overlay_(new QLabel(this)) {
    setObjectName(QStringLiteral("FormVideoWindow"));
    // A native window gives winId a real X11 id of its own, which Handle passes to the engine.
    setAttribute(Qt::WA_NativeWindow);
    // The engine draws every pixel; Qt paints nothing over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMinimumSize(0, 0);
    setAcceptDrops(true);

    // A window of its own, so it stays above the engine's picture.
    overlay_->setObjectName(QStringLiteral("Overlay"));
    overlay_->setAttribute(Qt::WA_NativeWindow);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(24);
    overlay_->setFont(font);
    overlay_->setAlignment(Qt::AlignCenter);
    overlay_->hide();
    connect(&timer2_, &TTickCountdown::expired, overlay_, &QWidget::hide);
    connect(&timer1_, &TTickCountdown::expired, this, [this] {
        pointerHidden_ = true;
        setCursor(Qt::BlankCursor);
    });
}

NerlaWindow TFormVideoWindow::Handle() {
    // Reading winId first makes Qt create the native window if it does not exist yet. The flush
    // afterwards makes sure the id exists on the server before the engine gets it.
    const auto id = static_cast<NerlaWindow>(winId());
    corvane::FlushWindowSystem();
    return id;
}

void TFormVideoWindow::SetOverlay(const QString& text) {
    overlay_->ensurePolished();
    const QFontMetrics metrics(overlay_->font());
    overlay_->setText(text);
    // The box is the text's advance plus 20 wide and the font height plus 12 high, placed at (10,
    // 10). For example, a text 100 pixels wide in a 28-pixel-high font gives a 120 × 40 label.
    overlay_->setGeometry(10, 10, metrics.horizontalAdvance(text) + 20, metrics.height() + 12);
    timer2_.Restart();
    overlay_->raise();
    overlay_->show();
}

void TFormVideoWindow::PointerMoved(bool fullScreen) {
    if (pointerHidden_) {
        pointerHidden_ = false;
        unsetCursor();
    }
    if (fullScreen) {
        timer1_.Restart();
    } else {
        // Outside full screen the countdown is stopped, so the pointer stays visible in the main
        // window.
        timer1_.Stop();
    }
}

void TFormVideoWindow::paintEvent(QPaintEvent* event) {
    event->accept();
    emit exposed();
}

void TFormVideoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit shown();
}

void TFormVideoWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TFormVideoWindow::dropEvent(QDropEvent* event) {
    // Handed on as a signal: the drop itself stays with this window, which
    // Qt made the drag's target.
    event->acceptProposedAction();
    emit urlsDropped(event->mimeData()->urls());
}
