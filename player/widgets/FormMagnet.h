// Snapping for a top-level window: while it is dragged its edges snap to
// the work area's and to other magnet windows' edges, and with glue the
// windows touching it move along. A drag by the window manager's title bar
// is snapped once its moves stop; the player's own drag (an empty spot of
// the window pressed) snaps at every step.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <optional>

class QWidget;

class TFormMagnet : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPower = 20;
    static constexpr int kDesktopPower = 15;
    static constexpr int kSettleMs = 250;

    // Lives as long as `window` (its parent).
    TFormMagnet(QWidget* window, bool glue);
    ~TFormMagnet() override;

    bool glue() const { return glue_; }
    // The player's own drag: `pressed` is where the pointer went down.
    void BeginDrag(QPoint pressed);
    void DragTo(QPoint pointer);
    void EndDrag();
    bool dragging() const { return grab_.has_value(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QRect rect() const;
    QRect area() const;
    // The other active magnets' windows, less those glued to this one.
    QList<TFormMagnet*> others() const;
    void CollectGlued(const QRect& from);
    void MoveGlued(QPoint topLeft);
    void Settled();

    QWidget* window_;
    bool glue_;
    std::optional<QPoint> grab_;  // the pointer's offset from the top-left corner
    struct Glued {
        QPointer<TFormMagnet> magnet;
        QPoint offset;
    };
    QList<Glued> glued_;
    bool suspended_ = false;  // moved by a leader: does not snap itself
    bool windowMoving_ = false;
    QTimer settle_;
};
