// The update check: downloads the update file (corvane::updateFileUrl), one
// check at a time, without holding up the user-interface thread.
#pragma once

#include <QObject>
#include <QPointer>

#include "platform/HTTPGet.h"

class TUpdateCheck : public QObject {
    Q_OBJECT
  public:
    explicit TUpdateCheck(QObject* parent = nullptr);

    // Starts a check unless one runs. A silent check (the one at start)
    // reports no failure; asking again while it runs makes it report.
    void Run(bool silent);
    bool Running() const { return !download_.isNull(); }
    // The download's settings (bounds, agent); the URL is set at every run.
    THTTPGet::Properties& request() { return request_; }

  signals:
    // The update file as it arrived, decoded and trimmed.
    void answered(const QString& text);
    // A check that is not silent got no answer.
    void failed(const QString& reason);
    void finished();

  private:
    void Done(const QString& text);
    void Failed();

    THTTPGet::Properties request_;
    QPointer<THTTPGet> download_;  // a child: destroying the check ends it
    bool silent_ = false;
};
