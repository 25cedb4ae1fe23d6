/*
 * Moves the video host and the control bar between the main window and the full-screen window.
 * After each move it binds the session's output to the host's handle again. Enter and Leave are
 * paired through the full-screen window's closed signal, so closing that window by any path brings
 * both widgets back.
 */
#include "FullScreen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QWindow>

#include "ControlBar.h"
#include "FormVideoWindow.h"
#include "VideoWindow.h"
#include "session/MediaSession.h"

TFullScreen::TFullScreen(TMediaSession& session, TControlBar& bar, QFrame& panel,
                         QBoxLayout& column, std::function<void()> relayout, QObject* parent)
    : QObject(parent),
      session_(session),
      bar_(bar),
      panel_(panel),
      column_(column),
      relayout_(std::move(relayout)) {}

void TFullScreen::SetWindows(TVideoWindow* window, TFormVideoWindow* host) {
    window_ = window;
    host_ = host;
    // UniqueConnection keeps repeated calls from connecting Leave more than once.
    connect(window, &TVideoWindow::closed, this, &TFullScreen::Leave, Qt::UniqueConnection);
}

bool TFullScreen::active() const {
    return window_ && window_->isVisible();
}

void TFullScreen::Enter(QScreen* near) {
    if (!window_ || !host_ || active() || !session_.HasVideo()) {
        return;
    }
    window_->layout()->addWidget(host_);
    // The bar is a window of its own there, so it stays above the picture.
    bar_.setAttribute(Qt::WA_NativeWindow);
    bar_.setParent(host_);
    bar_.hide();
    session_.BindWindow(host_->Handle());
    window_->ShowOn(near);
    host_->show();
}

void TFullScreen::Close() {
    if (active()) {
        window_->close();
    }
}

void TFullScreen::Toggle(QScreen* near) {
    if (active()) {
        window_->close();
    } else {
        Enter(near);
    }
}

void TFullScreen::Leave() {
    // If the bar is already back under the column's widget, the move back is done, so a second
    // call does nothing.
    if (!host_ || bar_.parentWidget() == column_.parentWidget()) {
        return;
    }
    column_.addWidget(&bar_);
    bar_.show();
    panel_.layout()->addWidget(host_);
    host_->PointerMoved(false);
    panel_.show();
    if (session_.HasVideo()) {
        host_->show();
    }
    relayout_();
    session_.BindWindow(host_->Handle());
}

void TFullScreen::PointerMoved(const QPoint& at) {
    host_->PointerMoved(active());
    if (!active()) {
        return;
    }
    const QWidget& strip = *bar_.Panel3();
    // The bar is centred on the strip's width at the host's bottom edge. For example, a 1920 ×
    // 1080 host with an 800-wide strip and a 40-high bar puts the bar at x 560, y 1040. It shows
    // once the pointer is at y 1040 or lower.
    bar_.setGeometry((host_->width() - strip.width()) / 2, host_->height() - bar_.height(),
                     strip.width(), bar_.height());
    bar_.setVisible(at.y() >= host_->height() - bar_.height());
    if (bar_.isVisible() && bar_.windowHandle()) {
        // Above the engine's own window inside the host.
        bar_.windowHandle()->raise();
    }
}
