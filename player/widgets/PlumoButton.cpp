/*
 * Draws a button from a horizontal image strip, one frame per look, with an optional icon and
 * caption on top. Mouse and enable events set etatBtn_: enter 1, press 2, leave 0, disable 3.
 * CurrentFrame maps that value, SetDown, the enabled state and the toggle state to a strip frame.
 * A left press toggles the state unless manualstate_ is set, and a release inside emits clicked.
 */
#include "PlumoButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

TPlumoButton::TPlumoButton(QWidget* parent) : QWidget(parent) {
    // This size holds until a strip sets the frame size.
    setFixedSize(35, 25);
    QFont captionFont(QStringLiteral("Tahoma"), 8);
    captionFont.setBold(true);
    setFont(captionFont);
    setCursor(Qt::PointingHandCursor);
}

void TPlumoButton::SetStates(int states) {
    states_ = states;
    // The strip is applied again, so the width follows the new frame count.
    SetPngImg(fPngImg_);
}

void TPlumoButton::SetPngImg(const QImage& strip) {
    fPngImg_ = strip;
    if (!strip.isNull()) {
        // Frame width is the strip width over FrameCount(), rounded. Example: a 210-pixel strip at
        // 6 frames gives 35.
        setFixedSize(static_cast<int>(std::lround(strip.width() / double(FrameCount()))),
                     strip.height());
    }
    etatBtn_ = 0;
    update();
}

void TPlumoButton::SetPngIcon(const QImage& icon) {
    fPngIcon_ = icon;
    update();
}

void TPlumoButton::SetText(const QString& text) {
    text_ = text;
    update();
}

void TPlumoButton::SetDown(bool down) {
    fDown_ = down;
    if (!down) {
        etatBtn_ = 0;
    }
    update();
}

void TPlumoButton::SetState(int st) {
    state_ = st;
    ftag_ = st;
    update();
}

void TPlumoButton::Vis(int st) {
    etatBtn_ = st;
    update();
}

int TPlumoButton::FrameIndex(int states, int state, int etatBtn) {
    // With states 1 and state 2 the later frames are used: hover 4, pressed or disabled 3, normal
    // 5. Every other case uses etatBtn as the frame.
    if (states == 1 && state == 2) {
        switch (etatBtn) {
            case 1:
                return 4;
            case 2:
            case 3:
                return 3;
            default:
                return 5;
        }
    }
    return etatBtn;
}

int TPlumoButton::CurrentFrame() const {
    int etat = etatBtn_;
    // Disabled wins over down, and down wins over the mouse state.
    if (fDown_) {
        etat = 2;
    }
    if (!isEnabled()) {
        etat = 3;
    }
    return FrameIndex(states_, state_, etat);
}

void TPlumoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!fPngImg_.isNull()) {
        // The strip is shifted left by frame times width, so only that frame shows. Example: frame
        // 2 at width 35 is drawn from x = -70.
        painter.drawImage(QPoint(-CurrentFrame() * width(), 0), fPngImg_);
    }
    // An icon narrower than 2 pixels counts as none.
    if (fPngIcon_.width() >= 2) {
        painter.drawImage(QPoint(5, (height() - fPngIcon_.height()) / 2), fPngIcon_);
    }
    if (!text_.isEmpty()) {
        // The caption's colour follows etatBtn_. The one exception is a states_ 0 button showing
        // frame 3, which uses the normal colour.
        const int etat = CurrentFrame() == 3 && states_ == 0 ? 0 : etatBtn_;
        painter.setPen(etat == 1 ? overColor_ : etat == 2 ? pushColor_ : normalColor_);
        if (!isEnabled()) {
            painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        }
        const QFontMetrics metrics(font());
        const int x =
            fPngIcon_.width() >= 2 ? 23 : (width() - metrics.horizontalAdvance(text_)) / 2;
        // A baseline at half the height plus half the cap height centres capital letters
        // vertically.
        const int y = (height() + metrics.capHeight()) / 2;
        painter.drawText(x, y, text_);
    }
}

void TPlumoButton::enterEvent(QEnterEvent* event) {
    // Entering with the left button already held shows no hover.
    if (isEnabled() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        Vis(1);
    }
    QWidget::enterEvent(event);
}

void TPlumoButton::leaveEvent(QEvent* event) {
    if (isEnabled()) {
        Vis(0);
    }
    QWidget::leaveEvent(event);
}

void TPlumoButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    pressed_ = true;
    Vis(2);
    if (!manualstate_) {
        // ftag_ 1 becomes 2 and any other value becomes 1. SetState copies the result into both
        // state_ and ftag_.
        SetState(ftag_ == 1 ? 2 : 1);
    }
}

void TPlumoButton::mouseReleaseEvent(QMouseEvent* event) {
    // pressed_ makes sure the release belongs to a press on this button.
    if (event->button() != Qt::LeftButton || !isEnabled() || !pressed_) {
        return;
    }
    pressed_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    // A release outside the button shows the normal frame and emits nothing.
    Vis(inside ? 1 : 0);
    if (inside) {
        emit clicked();
    }
}

void TPlumoButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Enabling again resets the button to the normal frame.
        etatBtn_ = isEnabled() ? 0 : 3;
        update();
    }
    QWidget::changeEvent(event);
}
