// For the start-up benchmark: with CORVANE_REPORT_FIRST_FRAME set, prints
// "corvane: first frame presented" with the wall-clock time in nanoseconds
// once the engine's stereoscopic sink has presented its first frame.
#pragma once

#include <QObject>
#include <QTimer>

#include "nerla.h"

typedef struct _GstElement GstElement;

class TFirstFrameReport : public QObject {
    Q_OBJECT
  public:
    // Null unless the environment asks for the report.
    static TFirstFrameReport* createIfWanted(QObject* parent);
    ~TFirstFrameReport() override;

    // Watches a newly opened channel (0: stops watching).
    void Watch(NerlaHandle channel);

  private:
    explicit TFirstFrameReport(QObject* parent);
    void Poll();
    void Forget();

    QTimer timer_;
    GstElement* sink_ = nullptr;
    bool reported_ = false;
};
