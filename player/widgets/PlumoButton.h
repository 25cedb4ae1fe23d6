// A button painted from a PNG strip of equally wide state frames: four frames
// (normal, pointer over, pressed, disabled), or six for a two-state button
// whose second state uses the last three.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class TPlumoButton : public QWidget {
    Q_OBJECT
  public:
    explicit TPlumoButton(QWidget* parent = nullptr);

    // states 0: four-frame strip; 1: six-frame strip.
    void SetStates(int states);
    void SetPngImg(const QImage& strip);
    void SetPngIcon(const QImage& icon);
    void SetText(const QString& text);
    void SetManualState(bool on) { manualstate_ = on; }
    void SetDown(bool down);

    void SetState(int st);
    void Vis(int st);
    int state() const { return state_; }
    int EtatBtn() const { return etatBtn_; }

    // The strip frame shown for a visual state.
    static int FrameIndex(int states, int state, int etatBtn);
    int CurrentFrame() const;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int FrameCount() const { return states_ == 1 ? 6 : 4; }

    QImage fPngImg_;
    QImage fPngIcon_;
    int states_ = 0;
    int state_ = 1;
    int ftag_ = 1;
    int etatBtn_ = 0;
    bool fDown_ = false;
    bool pressed_ = false;
    QString text_;
    QColor normalColor_ = Qt::white;
    QColor overColor_ = Qt::white;
    QColor pushColor_ = QColor(0xc9, 0xcc, 0xd1);
    bool manualstate_ = false;
};
