#include "HTTPGet.h"

#include "BodyText.h"

#include <curl/curl.h>

#include <QEventLoop>
#include <QMetaMethod>
#include <QPointer>
#include <QSaveFile>
#include <functional>
#include <mutex>

// What the user-interface thread and the worker share.
struct THTTPGet::Control {
    std::mutex lock;
    bool aborted = false;
    CURLM* multi = nullptr;  // set while the transfer runs; woken by Abort
};

namespace {

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using MultiPtr = std::unique_ptr<CURLM, MultiFree>;
using ListPtr = std::unique_ptr<curl_slist, ListFree>;

// libcurl's global set-up, once per process (thread-safe in libcurl >= 7.84).
bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// One transfer, run on the worker thread with its own copy of the properties.
class Transfer {
  public:
    Transfer(const THTTPGet::Properties& p, bool toFile, THTTPGet::Control& control,
             std::function<void(qint64, qint64)> progress)
        : p_(p), toFile_(toFile), control_(control), progress_(std::move(progress)) {}

    THTTPGet::Outcome Run() {
        THTTPGet::Outcome outcome;
        if (!curlReady()) {
            outcome.error = QStringLiteral("the HTTP library did not start");
            return outcome;
        }
        EasyPtr easy(curl_easy_init());
        MultiPtr multi(curl_multi_init());
        if (!easy || !multi) {
            outcome.error = QStringLiteral("out of memory");
            return outcome;
        }
        if (toFile_) {
            file_ = std::make_unique<QSaveFile>(p_.FileName);
            if (!file_->open(QIODevice::WriteOnly)) {
                outcome.error = file_->errorString();
                return outcome;
            }
        }
        ListPtr headers = Configure(easy.get());
        curl_multi_add_handle(multi.get(), easy.get());
        {
            std::lock_guard guard(control_.lock);
            control_.multi = multi.get();
        }
        int running = 1;
        while (running > 0 && !Aborted()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                break;
            }
            if (running > 0) {
                curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
            }
        }
        {
            std::lock_guard guard(control_.lock);
            control_.multi = nullptr;
        }
        CURLcode code = CURLE_ABORTED_BY_CALLBACK;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
            }
        }
        curl_multi_remove_handle(multi.get(), easy.get());

        outcome.bytes = bytes_;
        if (Aborted()) {
            outcome.error = QStringLiteral("aborted");
        } else if (!refusal_.isEmpty()) {
            outcome.error = refusal_;
        } else if (code != CURLE_OK) {
            outcome.error =
                QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code));
        } else if (toFile_) {
            curl_off_t length = -1;
            curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0 && length != bytes_) {
                outcome.error = QStringLiteral("%1 of %2 bytes arrived").arg(bytes_).arg(length);
            } else if (!file_->commit()) {
                outcome.error = file_->errorString();
            } else {
                outcome.ok = true;
            }
        } else if (bytes_ == 0) {
            outcome.error = QStringLiteral("the answer is empty");
        } else {
            outcome.text = bodyText(body_);
            outcome.ok = true;
        }
        return outcome;
    }

  private:
    bool Aborted() {
        std::lock_guard guard(control_.lock);
        return control_.aborted;
    }

    ListPtr Configure(CURL* easy) {
        url_ = p_.URL.toUtf8();
        agent_ = p_.Agent.toUtf8();
        user_ = p_.UserName.toUtf8();
        password_ = p_.Password.toUtf8();
        referer_ = p_.Referer.toUtf8();
        post_ = p_.PostQuery.toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, url_.constData());
        curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(p_.MaxRedirects));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(p_.ConnectTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(p_.TotalTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent_.constData());
        if (!user_.isEmpty() || !password_.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, user_.constData());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.constData());
        }
        if (!referer_.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_REFERER, referer_.constData());
        }
        if (!post_.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post_.constData());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(post_.size()));
        }
        curl_slist* list = nullptr;
        list = curl_slist_append(list, ("Accept: " + p_.AcceptTypes.toUtf8()).constData());
        if (!post_.isEmpty()) {
            list = curl_slist_append(list, "Content-Type: application/x-www-form-urlencoded");
        }
        if (!p_.UseCache) {
            list = curl_slist_append(list, "Cache-Control: no-cache");
            list = curl_slist_append(list, "Pragma: no-cache");
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        easy_ = easy;
        return ListPtr(list);
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t length = size * count;
        if (self->bytes_ == 0 && self->p_.BinaryData) {
            curl_off_t total = -1;
            curl_easy_getinfo(self->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            if (total < 0) {
                self->refusal_ = QStringLiteral("the answer does not give its length");
                return 0;  // ends the transfer
            }
        }
        if (self->toFile_) {
            if (self->file_->write(data, static_cast<qint64>(length)) !=
                static_cast<qint64>(length)) {
                self->refusal_ = self->file_->errorString();
                return 0;  // ends the transfer
            }
        } else {
            if (self->bytes_ + static_cast<qint64>(length) > self->p_.MaxStringBytes) {
                self->refusal_ = QStringLiteral("the answer is longer than %1 KiB")
                                     .arg(self->p_.MaxStringBytes / 1024);
                return 0;  // ends the transfer
            }
            self->body_.append(data, static_cast<qsizetype>(length));
        }
        self->bytes_ += static_cast<qint64>(length);
        return length;
    }

    static int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* self = static_cast<Transfer*>(user);
        if (self->Aborted()) {
            return 1;
        }
        if (self->progress_ && now != self->reported_) {
            self->reported_ = now;
            self->progress_(total > 0 ? total : -1, now);
        }
        return 0;
    }

    const THTTPGet::Properties& p_;
    const bool toFile_;
    THTTPGet::Control& control_;
    std::function<void(qint64, qint64)> progress_;
    CURL* easy_ = nullptr;
    QByteArray url_, agent_, user_, password_, referer_, post_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::unique_ptr<QSaveFile> file_;
    QByteArray body_;
    qint64 bytes_ = 0;
    curl_off_t reported_ = -1;
    QString refusal_;
};

}  // namespace

THTTPGet::THTTPGet(QObject* parent) : QObject(parent) {}

THTTPGet::~THTTPGet() {
    Abort();
    if (worker_.joinable()) {
        worker_.join();
    }
    if (waiting_) {
        waiting_->quit();
    }
}

void THTTPGet::GetString() {
    Start(false);
}

void THTTPGet::GetFile() {
    Start(true);
}

void THTTPGet::Abort() {
    if (!control_) {
        return;
    }
    std::lock_guard guard(control_->lock);
    control_->aborted = true;
    if (control_->multi) {
        curl_multi_wakeup(control_->multi);
    }
}

void THTTPGet::Start(bool toFile) {
    if (busy_) {
        return;
    }
    if (worker_.joinable()) {
        worker_.join();  // the last one has ended already
    }
    busy_ = true;
    control_ = std::make_shared<Control>();
    const QString fileName = properties_.FileName;
    std::function<void(qint64, qint64)> progress;
    if (isSignalConnected(QMetaMethod::fromSignal(&THTTPGet::Progress))) {
        progress = [this](qint64 total, qint64 read) {
            QMetaObject::invokeMethod(
                this, [this, total, read] { ReportProgress(total, read); }, Qt::QueuedConnection);
        };
    }
    worker_ = std::thread([this, copy = properties_, toFile, fileName, control = control_,
                           progress = std::move(progress)] {
        Transfer transfer(copy, toFile, *control, progress);
        const Outcome outcome = transfer.Run();
        QMetaObject::invokeMethod(
            this, [this, outcome, toFile, fileName] { Finish(outcome, toFile, fileName); },
            Qt::QueuedConnection);
    });
    if (!properties_.WaitThread) {
        return;
    }
    QEventLoop loop;
    waiting_ = &loop;
    const QPointer<THTTPGet> alive(this);
    loop.exec();
    if (alive) {
        waiting_ = nullptr;
    }
}

void THTTPGet::ReportProgress(qint64 total, qint64 read) {
    if (busy_) {
        emit Progress(this, total, read);
    }
}

void THTTPGet::Finish(const Outcome& outcome, bool toFile, const QString& fileName) {
    if (worker_.joinable()) {
        worker_.join();
    }
    result_ = outcome.ok;
    errorText_ = outcome.error;
    busy_ = false;
    const QPointer<THTTPGet> alive(this);
    if (!outcome.ok) {
        emit Error(this);
    } else if (toFile) {
        emit DoneFile(this, fileName, outcome.bytes);
    } else {
        emit DoneString(this, outcome.text);
    }
    if (alive && waiting_) {
        waiting_->quit();
    }
}
