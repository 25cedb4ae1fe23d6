// For the start-up benchmark: with CORVANE_REPORT_FIRST_FRAME set, prints
// "corvane: first frame presented" with the wall-clock time in nanoseconds
// once the engine's stereoscopic sink has presented a frame while the main
// window was on screen (frames presented into the window before it was
// shown do not count: nobody saw them).
#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "nerla.h"

class TFirstFrameReport : public QObject {
    Q_OBJECT
  public:
    // Null unless the environment asks for the report.
    static TFirstFrameReport* createIfWanted(QObject* parent);
    ~TFirstFrameReport() override;

    // Watches a newly opened channel (0: stops watching).
    void Watch(NerlaHandle channel);
    // Watches `window` for its first exposure.
    void WatchWindow(QObject* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TFirstFrameReport(QObject* parent);
    void Poll();
    void Forget();

    QTimer timer_;
    unsigned long long framesPresented() const;

    struct Sink;  // the engine's presenter sink, owned
    std::unique_ptr<Sink> sink_;
    bool reported_ = false;
    bool exposed_ = false;
    unsigned long long framesBefore_ = 0;  // presented before the exposure
};
