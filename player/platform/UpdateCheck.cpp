/*
 * Runs one HTTP download of the update file at a time and turns its two outcomes into answered or
 * failed, each followed by finished.
 */
#include "UpdateCheck.h"

#include "session/UpdateFile.h"

TUpdateCheck::TUpdateCheck(QObject* parent) : QObject(parent) {
    request_.ConnectTimeoutMs = 5000;
    request_.TotalTimeoutMs = 10000;
}

void TUpdateCheck::Run(bool silent) {
    if (download_) {
        // A request during a running check can only lower silence: a silent check joined by a
        // non-silent request reports its failure.
        silent_ = silent_ && silent;
        return;
    }
    silent_ = silent;
    download_ = new THTTPGet(this);
    download_->properties() = request_;
    download_->properties().URL = corvane::updateFileUrl().toString(QUrl::FullyEncoded);
    download_->properties().WaitThread = false;
    connect(download_.data(), &THTTPGet::DoneString, this,
            [this](THTTPGet*, const QString& text) { Done(text); });
    connect(download_.data(), &THTTPGet::Error, this, [this](THTTPGet*) { Failed(); });
    download_->GetString();
}

// download_ is cleared before the signals, so a slot on finished sees Running false and may start
// a new check.
void TUpdateCheck::Done(const QString& text) {
    // The download is destroyed once its event has returned.
    download_->deleteLater();
    download_ = nullptr;
    emit answered(text);
    emit finished();
}

void TUpdateCheck::Failed() {
    // The error text is read before the download is released.
    const QString reason = download_->ErrorText();
    download_->deleteLater();
    download_ = nullptr;
    if (!silent_) {
        emit failed(reason);
    }
    emit finished();
}
