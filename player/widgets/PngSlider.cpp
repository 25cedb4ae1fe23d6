/*
 * Paints a slider from a ruler image, a progress image cropped at the thumb's offset, and one or
 * two thumbs, and turns mouse positions into values in [minvalue_, maxvalue_]. ValueAt and Offset
 * are inverse maps over the track length less the thumb's size. In deferred mode (sec_) a drag
 * moves only position2_ and raises OnChange2, and the release copies it into position_ and raises
 * OnChange. SetValue is the programmatic path and stays silent on a control named "Bar".
 */
#include "PngSlider.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

TPNGSlider::TPNGSlider(QWidget* parent) : QWidget(parent) {
    setFixedSize(200, 30);
}

QSize TPNGSlider::sizeHint() const {
    // With no ruler loaded the fallback matches the constructor's size, so an unskinned control
    // stays 200 by 30.
    return ruler_.isNull() ? QSize(200, 30) : ruler_.size();
}

void TPNGSlider::LoadBitmaps(const QImage& ruler, const QImage& thumb, const QImage& progress) {
    ruler_ = ruler;
    thumb_ = thumb;
    progress_ = progress;
    setFixedSize(sizeHint());
    update();
}

void TPNGSlider::SetThumb2(const QImage& image) {
    thumb2_ = image;
    update();
}

void TPNGSlider::SetRange(int64_t minimum, int64_t maximum) {
    minvalue_ = minimum;
    // A reversed range collapses to the single value minimum, e.g. (10, 5) becomes [10, 10], which
    // ValueAt and Offset treat as an empty span.
    maxvalue_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minvalue_, maxvalue_);
    position2_ = std::clamp(position2_, minvalue_, maxvalue_);
    update();
}

void TPNGSlider::SetSliderType(TSliderType type) {
    slidert_ = type;
    update();
}

void TPNGSlider::SetValue(int64_t value) {
    // Clamped first, so an out-of-range value that clamps to the current one counts as no change.
    value = std::clamp(value, minvalue_, maxvalue_);
    // Raised only for a change: a handler that sets the value back (the
    // volume level) ends instead of recursing.
    const bool changed = value != position_;
    position_ = value;
    update();
    if (changed && objectName() != QLatin1String("Bar")) {
        emit OnChange();
    }
}

int64_t TPNGSlider::ValueAt(const QPoint& point) const {
    const bool vertical = slidert_ == TSliderType::Vertical;
    // The distance the thumb's leading edge can travel: the control's length less the thumb's, so
    // the thumb stays on the ruler.
    const int extent = vertical ? height() - thumb_.height() : width() - thumb_.width();
    // A thumb at least as long as the control, or an empty range, maps every point to the minimum
    // and avoids dividing by zero.
    if (extent <= 0 || maxvalue_ == minvalue_) {
        return minvalue_;
    }
    const double along = vertical ? point.y() : point.x();
    // Linear map from pixels to values: width 200, thumb 20 and range 0..1000 give extent 180, and
    // x = 90 maps to 500; points past the end clamp to the limits before rounding.
    const double v = along * static_cast<double>(maxvalue_ - minvalue_) / extent +
                     static_cast<double>(minvalue_);
    return std::llround(
        std::clamp(v, static_cast<double>(minvalue_), static_cast<double>(maxvalue_)));
}

void TPNGSlider::mousePressEvent(QMouseEvent* event) {
    // fEnable_ holds the SetIgnoreMouse flag, so true means presses are passed on untouched.
    if (event->button() != Qt::LeftButton || fEnable_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int64_t v = ValueAt(event->position().toPoint());
    mdown_ = true;
    if (sec_) {
        position2_ = v;
    } else {
        position_ = v;
    }
    // A press raises OnChange only when nothing listens to OnChange2.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TPNGSlider::OnChange2))) {
        emit OnChange();
    }
    ShowDragTip();
    update();
}

void TPNGSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!mdown_ || fEnable_) {
        return;
    }
    const int64_t v = ValueAt(event->position().toPoint());
    if (sec_) {
        position2_ = v;
        // Deferred drags report the pending value and leave position_, and so the painted
        // progress, unchanged until the release.
        emit OnChange2();
        ShowDragTip();
    } else {
        position_ = v;
        emit OnChange();
    }
    update();
}

void TPNGSlider::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no matching press in this control does nothing.
    if (event->button() != Qt::LeftButton || fEnable_ || !mdown_) {
        return;
    }
    mdown_ = false;
    QToolTip::hideText();
    // Through the setter, then OnChange once more (also on "Bar": the
    // release is what seeks).
    const int64_t target = sec_ ? position2_ : position_;
    // Unlike SetValue, OnChange is raised here even when the value did not change.
    position_ = std::clamp(target, minvalue_, maxvalue_);
    emit OnChange();
    update();
}

void TPNGSlider::ShowDragTip() {
    if (!sec_ || !dragTip_ || !isVisible()) {
        return;
    }
    // Centres the tip over the second thumb, four pixels above the control.
    const int x = Offset(position2_, width(), thumb2_.width()) + thumb2_.width() / 2;
    QToolTip::showText(mapToGlobal(QPoint(x, -4)), dragTip_(position2_), this);
}

int TPNGSlider::Offset(int64_t value, int extent, int thumbExtent) const {
    if (maxvalue_ == minvalue_) {
        return 0;
    }
    // Inverse of ValueAt: value 500 in 0..1000, extent 200, thumb 20 gives 500 * 180 / 1000 = 90.
    return static_cast<int>(
        std::llround(static_cast<double>(value - minvalue_) * (extent - thumbExtent) /
                     static_cast<double>(maxvalue_ - minvalue_)));
}

void TPNGSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a ruler only a dotted outline is drawn, so the control stays visible.
    if (ruler_.isNull()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    painter.drawImage(0, 0, ruler_);
    if (maxvalue_ == minvalue_) {
        return;
    }
    const bool vertical = slidert_ == TSliderType::Vertical;
    const int extent = vertical ? height() : width();
    const int thumbExtent = vertical ? thumb_.height() : thumb_.width();
    const int p = Offset(position_, extent, thumbExtent);
    // The progress image is cropped at the thumb's offset; at offset 0 nothing is filled, and
    // vertically the filled part is the one below it.
    if (progress_.width() >= 1 && p > 0) {
        if (vertical) {
            painter.drawImage(QPoint(0, p), progress_,
                              QRect(0, p, progress_.width(), progress_.height() - p));
        } else {
            painter.drawImage(QPoint(0, 0), progress_, QRect(0, 0, p, progress_.height()));
        }
    }
    // In deferred mode the main thumb is hidden at value 0.
    if (!(sec_ && position_ == 0)) {
        painter.drawImage(vertical ? QPoint(0, p) : QPoint(p, 0), thumb_);
    }
    // The second thumb appears only during a deferred drag, centred across the track.
    if (sec_ && mdown_ && !thumb2_.isNull()) {
        const int p2 = Offset(position2_, extent, vertical ? thumb2_.height() : thumb2_.width());
        painter.drawImage(vertical ? QPoint((width() - thumb2_.width()) / 2, p2)
                                   : QPoint(p2, (height() - thumb2_.height()) / 2),
                          thumb2_);
    }
}
