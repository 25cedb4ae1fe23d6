/*
 * Keeps one process-wide list of magnets, so each window can see the others' frames and snap
 * against them and the screen's work area. The player's own drag starts with a left press on an
 * empty spot. BeginDrag records the grab offset and the glued windows, DragTo snaps each step, and
 * EndDrag drops both. Moves made by the window manager start a settle timer instead, and Settled
 * snaps once they pause. suspended_ and windowMoving_ mark moves this code makes, so the filter
 * does not treat them as outside moves.
 */
#include "FormMagnet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QWidget>

#include "session/MagnetRules.h"

namespace {

QList<TFormMagnet*>& magnets() {
    // The list is function-local so it exists on first use. Magnets add themselves when built and
    // remove themselves when destroyed.
    static QList<TFormMagnet*> list;
    return list;
}

}  // namespace

TFormMagnet::TFormMagnet(QWidget* window, bool glue)
    : QObject(window), window_(window), glue_(glue) {
    magnets() << this;
    window_->installEventFilter(this);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &TFormMagnet::Settled);
}

TFormMagnet::~TFormMagnet() {
    magnets().removeAll(this);
}

QRect TFormMagnet::rect() const {
    return window_->frameGeometry();
}

QRect TFormMagnet::area() const {
    const QScreen* screen = window_->screen();
    // A window with no screen gets an empty work area.
    return screen ? screen->availableGeometry() : QRect();
}

QList<TFormMagnet*> TFormMagnet::others() const {
    QList<TFormMagnet*> list;
    for (TFormMagnet* magnet : magnets()) {
        // Glued windows travel with this one, so they are left out of its snapping.
        const bool glued = std::any_of(glued_.cbegin(), glued_.cend(),
                                       [magnet](const Glued& g) { return g.magnet == magnet; });
        if (magnet != this && !glued && magnet->window_->isVisible()) {
            list << magnet;
        }
    }
    return list;
}

void TFormMagnet::CollectGlued(const QRect& from) {
    // Without glue the list stays empty, and MoveGlued moves nothing.
    glued_.clear();
    if (!glue_) {
        return;
    }
    const QList<TFormMagnet*> candidates = others();
    QList<QRect> rects;
    for (const TFormMagnet* magnet : candidates) {
        rects << magnet->rect();
    }
    for (const int i : corvane::gluedWindows(from, rects)) {
        // Each follower keeps its offset from the leader. Example: a window at (500,100) glued to
        // a leader at (100,100) keeps (400,0).
        glued_.append({candidates[i], rects[i].topLeft() - from.topLeft()});
    }
}

void TFormMagnet::MoveGlued(QPoint topLeft) {
    for (const Glued& glued : std::as_const(glued_)) {
        // QPointer becomes null when a glued magnet is destroyed mid-drag, and that entry is
        // skipped.
        if (glued.magnet) {
            // suspended_ keeps the follower's own filter from treating this move as an outside
            // move and starting its settle timer.
            glued.magnet->suspended_ = true;
            glued.magnet->window_->move(topLeft + glued.offset);
            glued.magnet->suspended_ = false;
        }
    }
}

void TFormMagnet::BeginDrag(QPoint pressed) {
    const QRect start = rect();
    // Example: a press at (130,110) on a frame at (100,100) gives a grab of (30,10).
    grab_ = pressed - start.topLeft();
    CollectGlued(start);
    // The pointer's moves reach whichever widget took the press.
    qApp->installEventFilter(this);
}

void TFormMagnet::DragTo(QPoint pointer) {
    // Does nothing unless BeginDrag ran.
    if (!grab_) {
        return;
    }
    QList<QRect> rects;
    for (const TFormMagnet* magnet : others()) {
        rects << magnet->rect();
    }
    const QRect moved =
        corvane::dragStep(rect(), pointer, *grab_, rects, area(), kPower, kDesktopPower, glue_);
    // windowMoving_ keeps this move's Move event from starting the settle timer.
    windowMoving_ = true;
    window_->move(moved.topLeft());
    windowMoving_ = false;
    MoveGlued(moved.topLeft());
}

void TFormMagnet::EndDrag() {
    qApp->removeEventFilter(this);
    grab_.reset();
    glued_.clear();
}

void TFormMagnet::Settled() {
    QList<QRect> rects;
    for (const TFormMagnet* magnet : others()) {
        rects << magnet->rect();
    }
    bool snapped = false;
    QRect moved = corvane::snapToWindows(rect(), rects, kPower, &snapped);
    // A window snap without glue skips the work area. With glue, the work area is applied after
    // the window snap as well.
    if (!snapped || glue_) {
        moved = corvane::snapToArea(moved, area(), kDesktopPower);
    }
    // The window moves only when the snap changed its frame.
    if (moved != rect()) {
        windowMoving_ = true;
        window_->move(moved.topLeft());
        windowMoving_ = false;
    }
    // The followers go to the final place. Clearing the list makes the next outside move collect
    // the glued windows afresh.
    MoveGlued(moved.topLeft());
    glued_.clear();
}

bool TFormMagnet::eventFilter(QObject* watched, QEvent* event) {
    // During the player's drag, mouse moves and the release from any widget are taken here and
    // consumed.
    if (grab_ && watched->isWidgetType()) {
        if (event->type() == QEvent::MouseMove) {
            DragTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            EndDrag();
            return true;
        }
    }
    if (watched != window_) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && !grab_) {
        // An empty spot of the window: no child under the pointer.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !window_->childAt(mouse->position().toPoint())) {
            BeginDrag(mouse->globalPosition().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::Move && !grab_ && !suspended_ && !windowMoving_ &&
               window_->isVisible()) {
        // Moved by someone else (the window manager): glued windows follow,
        // and it snaps once the moves stop.
        if (!settle_.isActive()) {
            const QPoint old = static_cast<QMoveEvent*>(event)->oldPos();
            // On the first move of a burst, the frame before the move is rebuilt by shifting the
            // current frame back by the distance moved. Example: pos went from (100,100) to
            // (110,100), so the frame is shifted back 10 pixels. Glued windows are then found
            // where they touched it.
            CollectGlued(QRect(rect().topLeft() - (window_->pos() - old), rect().size()));
        }
        MoveGlued(rect().topLeft());
        // Each move restarts the timer, so Settled runs kSettleMs after the last move.
        settle_.start();
    }
    return QObject::eventFilter(watched, event);
}
