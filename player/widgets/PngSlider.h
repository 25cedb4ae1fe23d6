// A slider painted from PNG images: ruler, filled part, thumb, and a second
// thumb shown while a deferred drag is under way. In deferred mode the mouse
// moves only the pending value until the button is released.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

class TPNGSlider : public QWidget {
    Q_OBJECT
  public:
    enum class TSliderType { Normal, Vertical };

    explicit TPNGSlider(QWidget* parent = nullptr);

    void LoadBitmaps(const QImage& ruler, const QImage& thumb, const QImage& progress);
    void SetThumb2(const QImage& image);
    void SetRange(int64_t minimum, int64_t maximum);
    void SetDeferred(bool on) { sec_ = on; }
    void SetSliderType(TSliderType type);
    // When true the control ignores the mouse.
    void SetIgnoreMouse(bool on) { fEnable_ = on; }
    // Text of the tooltip that follows the second thumb while dragging.
    void SetDragTip(std::function<QString(int64_t)> tip) { dragTip_ = std::move(tip); }

    // Clamps, stores, repaints and raises OnChange, except on a control
    // named "Bar" (the polling cycle moves the seek bar without seeking).
    void SetValue(int64_t value);
    int64_t Value() const { return position_; }
    int64_t PendingValue() const { return position2_; }
    int64_t Minimum() const { return minvalue_; }
    int64_t Maximum() const { return maxvalue_; }
    bool dragging() const { return mdown_; }

    // The value under a point of the control.
    int64_t ValueAt(const QPoint& point) const;

    QSize sizeHint() const override;

  signals:
    void OnChange();
    void OnChange2();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int Offset(int64_t value, int extent, int thumbExtent) const;
    void ShowDragTip();

    QImage ruler_, progress_, thumb_, thumb2_;
    int64_t position_ = 0;
    int64_t maxvalue_ = 100;
    int64_t minvalue_ = 0;
    int64_t position2_ = 0;
    bool sec_ = false;
    bool mdown_ = false;
    TSliderType slidert_ = TSliderType::Normal;
    bool fEnable_ = false;
    std::function<QString(int64_t)> dragTip_;
};
