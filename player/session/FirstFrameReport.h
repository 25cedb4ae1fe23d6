// For the start-up benchmark: with CORVANE_REPORT_FIRST_FRAME set, prints
// "corvane: first frame presented" with the wall-clock time in nanoseconds
// once the main window is on screen and the engine's stereoscopic sink has
// put a picture of the film into it (the engine draws nothing into a window
// that is not shown yet).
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
    unsigned long long picturesShown() const;

    struct Sink;  // the engine's presenter sink, owned
    std::unique_ptr<Sink> sink_;
    bool reported_ = false;
    bool exposed_ = false;
};
