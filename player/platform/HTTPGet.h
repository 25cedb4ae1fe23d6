// One HTTP or HTTPS download on a worker thread, which runs the corvane-fetch
// helper (libcurl) and reads its answer. Its events arrive on the thread that
// owns the object; destroying it ends a running download and its helper.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <thread>

class QEventLoop;

class THTTPGet : public QObject {
    Q_OBJECT
  public:
    // Copied to the worker when a download starts.
    struct Properties {
        QString URL;  // without a scheme, "http://" is meant
        QString AcceptTypes = QStringLiteral("*/*");
        QString Agent = QStringLiteral("Corvane/1.6");
        QString UserName;
        QString Password;
        QString Referer;
        QString PostQuery;        // not empty: a POST of this form body
        QString FileName;         // target of GetFile
        bool UseCache = false;    // off: asks for a fresh copy from the origin
        bool BinaryData = false;  // on: a body of unknown length is not read
        bool WaitThread = false;  // on: GetFile and GetString return when it ended
        // Bounds, so that a machine without network answers within seconds.
        int ConnectTimeoutMs = 5000;
        int TotalTimeoutMs = 20000;
        int MaxRedirects = 5;
        qint64 MaxStringBytes = 256 * 1024;  // a longer answer fails GetString
    };

    explicit THTTPGet(QObject* parent = nullptr);
    ~THTTPGet() override;

    Properties& properties() { return properties_; }
    // The outcome of the last download; why it failed.
    bool Result() const { return result_; }
    const QString& ErrorText() const { return errorText_; }
    bool Busy() const { return busy_; }

    // Each returns at once while a download runs, and does nothing then.
    void GetString();
    void GetFile();
    // Asks the worker to stop; the download then ends with Error.
    void Abort();

  signals:
    void DoneFile(THTTPGet* sender, const QString& fileName, qint64 fileSize);
    void DoneString(THTTPGet* sender, const QString& text);
    void Error(THTTPGet* sender);
    // total is -1 while the length is unknown.
    void Progress(THTTPGet* sender, qint64 total, qint64 read);

  public:
    struct Control;
    struct Outcome {
        bool ok = false;
        QString text;
        qint64 bytes = 0;
        QString error;
    };

  private:
    void Start(bool toFile);
    void Finish(const Outcome& outcome, bool toFile, const QString& fileName);
    void ReportProgress(qint64 total, qint64 read);

    Properties properties_;
    bool result_ = false;
    bool busy_ = false;
    QString errorText_;
    std::shared_ptr<Control> control_;
    std::thread worker_;
    QEventLoop* waiting_ = nullptr;
};
