// The update check against a real HTTP server on 127.0.0.1: the download
// component (libcurl in the corvane-fetch helper), the answers on the
// "Updates" page, the failures and bounds; and the preferences over a
// stand-in for the decoder plug-in.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <memory>

#include "HttpTestServer.h"
#include "forms/Preferences.h"
#include "platform/HTTPGet.h"
#include "session/UpdateFile.h"
#include "session/unitSettings.h"

using Route = HttpTestServer::Route;

namespace {

// The decoder plug-in as a machine with only some hardware decoders has it.
class StandInPlugin : public IDecoderPlugin {
  public:
    // Keeps the list of decoder numbers that CheckHardwareDecoder reports as present; every
    // plug-in call is also logged to calls in order, so tests can compare the exact sequence the
    // preferences issue.
    explicit StandInPlugin(QList<int> available) : available_(std::move(available)) {}
    bool CheckHardwareDecoder(int decoder) override {
        calls << QStringLiteral("check %1").arg(decoder);
        return available_.contains(decoder);
    }
    // Records the last decoder enabled; enabled starts at -1 so a test can tell "never enabled"
    // from decoder 0.
    void EnableHardwareDecoder(int decoder) override {
        calls << QStringLiteral("enable %1").arg(decoder);
        enabled = decoder;
    }
    void AudioDecSetConfig(int option, int value) override {
        calls << QStringLiteral("audio %1=%2").arg(option).arg(value);
    }
    QStringList calls;
    int enabled = -1;

  private:
    QList<int> available_;
};

// Counts the user-interface thread's turns while a download runs.
class Heartbeat {
  public:
    // A 20 ms timer only fires while the event loop turns, so beats times 20 ms roughly measures
    // how long the user-interface thread stayed free; 10 beats needs about 200 ms of free loop.
    Heartbeat() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++beats; });
        timer_.start();
    }
    int beats = 0;

  private:
    QTimer timer_;
};

// Returns the first push button whose text matches exactly, or nullptr when none does; callers
// dereference the result directly, so the text must match the form's caption.
QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// The corvane-fetch processes of this test process, running or unreaped.
QList<int> helperChildren() {
    // Walks every entry of /proc and keeps those whose stat line names corvane-fetch with this
    // test process as parent; a zombie still has a stat file, so an unreaped child is counted too.
    QList<int> found;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Entries that are not processes, or processes that ended during the walk, have no
        // readable stat file and are skipped.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "PID (NAME) STATE PPID ..."
        const QByteArray line = stat.readAll();
        // The name is found between the first "(" and the last ")" because a process name may
        // itself hold spaces or parentheses.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        // Skips the ") " after the name, so field 0 is the state and field 1 the parent pid; for
        // "812 (corvane-fetch) S 700 ..." rest.value(1) is "700".
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == "corvane-fetch" && rest.value(1) == self) {
            found << entry.toInt();
        }
    }
    return found;
}

// Gone, or a zombie waiting for its reaper.
bool processEnded(int pid) {
    // A stat file that cannot be opened means the process no longer exists.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    // The state letter sits two bytes after the last ")"; "Z" marks a zombie, which has ended even
    // though its entry remains.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

QString helperPath() {
    // The real helper is expected next to the test binary, and tests that run it by hand start it
    // from here.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/corvane-fetch");
}

QMessageBox* newVersionBox(QWidget* window) {
    return window->findChild<QMessageBox*>(QStringLiteral("NewVersionBox"));
}

}  // namespace

// Each private slot is one test case that QTest runs in declaration order, with init called before
// each one.
class UpdateCheckTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void downloadsAString();
    void followsRedirectsWithinBounds();
    void httpsChecksTheCertificate();
    void failuresAreReportedNotTakenAsAnswers();
    void boundedAgainstSilentAndEndlessServers();
    void abortAndDestroyEndTheWorker();
    void waitThreadAndFiles();
    void bodyDecodedWholeAcrossBlockEdges();
    void hostileValuesCannotInjectFields_data();
    void hostileValuesCannotInjectFields();
    void helperMissingOrFailing_data();
    void helperMissingOrFailing();
    void helperRefusesMalformedRequests_data();
    void helperRefusesMalformedRequests();
    void helperEndsWithItsParent();
    void answersOnTheUpdatesPage_data();
    void answersOnTheUpdatesPage();
    void failedChecks();
    void oneCheckAtATime();
    void windowCentredOnTheDesktop();
    void decoderProbeWithStandIn();
    void savedSoftwareDecoderWins();

  private:
    // Rebuilt in init, so each test starts with an empty request log and no routes from an earlier
    // test.
    std::unique_ptr<HttpTestServer> server_;
};

void UpdateCheckTest::init() {
    // A fresh server per test keeps requests.at(0) meaning the first request of the current test.
    server_ = std::make_unique<HttpTestServer>();
    QVERIFY(server_->listening());
    // Both variables are set by some tests; clearing them here stops an update address or
    // substitute helper leaking into the next test.
    qunsetenv("CORVANE_UPDATE_URL");
    qunsetenv("CORVANE_FETCH_PROGRAM");
}

void UpdateCheckTest::downloadsAString() {
    server_->route("/downloads/Tavvoplayerupdate.ini",
                   Route{Route::Kind::Answer, 200, "\n  1700\nNotes  \n\n"});
    THTTPGet get;
    get.properties().URL = server_->url(QStringLiteral("/downloads/Tavvoplayerupdate.ini"));
    QSignalSpy done(&get, &THTTPGet::DoneString);
    QThread* raisedOn = nullptr;
    connect(&get, &THTTPGet::DoneString, this,
            [&raisedOn] { raisedOn = QThread::currentThread(); });
    get.GetString();
    // Busy is true right after GetString, which shows the download runs asynchronously rather than
    // inside the call.
    QVERIFY(get.Busy());
    QVERIFY(done.wait(20000));
    // Argument 1 of DoneString is the text; only leading and trailing white space goes, so "\n
    // 1700\nNotes  \n\n" becomes "1700\nNotes" with the inner line break kept.
    QCOMPARE(done.at(0).at(1).toString(), QStringLiteral("1700\nNotes"));  // trimmed whole
    // The signal must be raised on the test's own thread, so slots may touch widgets without
    // locking.
    QCOMPARE(raisedOn, QThread::currentThread());
    QVERIFY(get.Result());
    QVERIFY(!get.Busy());
    const HttpTestServer::Request& request = server_->requests.at(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Accept"), QByteArray("*/*"));
    QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    QVERIFY(request.header("User-Agent").startsWith("Corvane"));

    // Properties reach the request; use cache on asks for no fresh copy; a
    // post query posts; an address without a path asks for "/".
    server_->route("/", Route{Route::Kind::Answer, 200, "root"});
    get.properties().URL = server_->url(QString()).remove(QStringLiteral("http://"));
    get.properties().AcceptTypes = QStringLiteral("text/plain");
    get.properties().Referer = QStringLiteral("http://example.invalid/from");
    get.properties().UseCache = true;
    get.properties().PostQuery = QStringLiteral("a=1&b=2");
    get.GetString();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(1).at(1).toString(), QStringLiteral("root"));
    const HttpTestServer::Request& posted = server_->requests.at(1);
    QCOMPARE(posted.method, QByteArray("POST"));
    QCOMPARE(posted.path, QByteArray("/"));
    QCOMPARE(posted.body, QByteArray("a=1&b=2"));
    QCOMPARE(posted.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(posted.header("Accept"), QByteArray("text/plain"));
    QCOMPARE(posted.header("Referer"), QByteArray("http://example.invalid/from"));
    // UseCache true must drop the "no-cache" header sent by the first request.
    QVERIFY(posted.header("Cache-Control").isEmpty());
}

void UpdateCheckTest::followsRedirectsWithinBounds() {
    // One redirect is followed to /new; /loop points to itself and so never ends by its own.
    server_->route("/old", Route{Route::Kind::Answer, 302, "", "Location: /new\r\n"});
    server_->route("/new", Route{Route::Kind::Answer, 200, "1600"});
    server_->route("/loop", Route{Route::Kind::Answer, 302, "", "Location: /loop\r\n"});
    THTTPGet get;
    QSignalSpy done(&get, &THTTPGet::DoneString);
    QSignalSpy failed(&get, &THTTPGet::Error);
    get.properties().URL = server_->url(QStringLiteral("/old"));
    get.GetString();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(1).toString(), QStringLiteral("1600"));

    get.properties().URL = server_->url(QStringLiteral("/loop"));
    get.GetString();
    QVERIFY(failed.wait(20000));
    QVERIFY(!get.Result());
    // Two requests came from /old and /new; the loop then is asked once plus once per allowed
    // redirect before the download gives up, so with MaxRedirects 5 the log would hold 8 requests.
    QCOMPARE(server_->requests.size(), 2 + 1 + get.properties().MaxRedirects);
}

void UpdateCheckTest::httpsChecksTheCertificate() {
    // A TLS server on 127.0.0.1 with a certificate that no authority signed:
    // the handshake happens, and the download refuses the certificate.
    QTemporaryDir dir;
    // Key and certificate live in the temporary directory and vanish with it when the test ends.
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    // Without the openssl program the test cannot build a certificate, so it is skipped instead of
    // failed.
    if (!openssl.waitForStarted(20000)) {
        QSKIP("no openssl program to make a certificate with");
    }
    QVERIFY(openssl.waitForFinished(20000) && openssl.exitCode() == 0);
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The Python server prints its port, accepts one connection and tries the TLS handshake; when
    // the client rejects the certificate the handshake fails and the server prints "handshake:"
    // before exiting.
    server.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.create_server(("127.0.0.1", 0))
listener.settimeout(30)
print(listener.getsockname()[1], flush=True)
connection, _ = listener.accept()
try:
    context.wrap_socket(connection, server_side=True)
except (ssl.SSLError, OSError) as error:
    print("handshake:", error, flush=True)
)"),
                                             cert, key});
    QVERIFY(server.waitForStarted(20000));
    QVERIFY(server.waitForReadyRead(20000));
    // The first output line is the port the server picked, since it bound port 0.
    const QByteArray port = server.readLine().trimmed();
    THTTPGet get;
    get.properties().URL = QStringLiteral("https://127.0.0.1:%1/u.ini").arg(QLatin1String(port));
    QSignalSpy failed(&get, &THTTPGet::Error);
    get.GetString();
    QVERIFY(failed.wait(20000));
    // The error text must mention the certificate, which separates a refused certificate from a
    // refused connection.
    QVERIFY2(get.ErrorText().contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
             qPrintable(get.ErrorText()));
    QVERIFY(server.waitForFinished(20000));
    // Proves the client really reached the TLS stage instead of failing before connecting.
    QVERIFY2(server.readAll().contains("handshake:"), "the server saw no TLS handshake");
}

void UpdateCheckTest::failuresAreReportedNotTakenAsAnswers() {
    // An error page, an empty answer, a scheme other than HTTP(S), nothing listening.
    server_->route("/empty", Route{Route::Kind::Answer, 200, ""});
    // An unrouted path, a 200 with an empty body, a file: address and a port with no listener must
    // each end in Error, never in DoneString with empty or local text.
    const QString cases[] = {
        server_->url(QStringLiteral("/missing")), server_->url(QStringLiteral("/empty")),
        QStringLiteral("file:///etc/hostname"), HttpTestServer::closedUrl(QStringLiteral("/x"))};
    for (const QString& url : cases) {
        THTTPGet get;
        QSignalSpy failed(&get, &THTTPGet::Error);
        QSignalSpy done(&get, &THTTPGet::DoneString);
        get.properties().URL = url;
        get.GetString();
        QVERIFY2(failed.wait(20000), qPrintable(url));
        QVERIFY(done.isEmpty());
        QVERIFY(!get.Result());
        QVERIFY2(!get.ErrorText().isEmpty(), qPrintable(url));
    }
}

void UpdateCheckTest::boundedAgainstSilentAndEndlessServers() {
    server_->route("/silent", Route{Route::Kind::Silent});
    server_->route("/endless", Route{Route::Kind::Endless});
    {
        // The total time is bounded; the user-interface thread runs meanwhile.
        THTTPGet get;
        get.properties().URL = server_->url(QStringLiteral("/silent"));
        // A 1500 ms total bound against a server that accepts but never answers.
        get.properties().TotalTimeoutMs = 1500;
        QSignalSpy failed(&get, &THTTPGet::Error);
        Heartbeat heart;
        QElapsedTimer clock;
        clock.start();
        get.GetString();
        QVERIFY(failed.wait(20000));
        // The lower bound leaves 100 ms slack under the 1500 ms timeout; the upper bound allows
        // for a slow machine without letting the timeout be ignored.
        QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < 8000,
                 qPrintable(QString::number(clock.elapsed())));
        // At least 10 beats shows the event loop kept turning while the download waited.
        QVERIFY2(heart.beats >= 10, qPrintable(QString::number(heart.beats)));
        // "imeout" matches both "Timeout" and "timeout" in whatever wording the error uses.
        QVERIFY(get.ErrorText().contains(QStringLiteral("imeout")) ||
                get.ErrorText().contains(QStringLiteral("timed out")));
    }
    {
        // A huge answer stops at the string bound, long before the server would.
        THTTPGet get;
        get.properties().URL = server_->url(QStringLiteral("/endless"));
        QSignalSpy failed(&get, &THTTPGet::Error);
        get.GetString();
        QVERIFY(failed.wait(20000));
        // The string download has a 256 KiB ceiling and reports it by that name.
        QVERIFY2(get.ErrorText().contains(QStringLiteral("256 KiB")), qPrintable(get.ErrorText()));
        // The server must have sent well under 64 MiB (64 << 20 bytes), showing the transfer was
        // cut off instead of read to the end.
        QVERIFY(server_->endlessSent < (qint64(64) << 20));
    }
}

void UpdateCheckTest::abortAndDestroyEndTheWorker() {
    server_->route("/silent", Route{Route::Kind::Silent});
    THTTPGet get;
    get.properties().URL = server_->url(QStringLiteral("/silent"));
    // Credentials are set so the test can check where the password travels.
    get.properties().UserName = QStringLiteral("viewer");
    get.properties().Password = QStringLiteral("Secret-7731");
    QSignalSpy failed(&get, &THTTPGet::Error);
    get.GetString();
    // Waiting until the server has the request guarantees the helper is running and mid-download
    // when it is inspected.
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests.size(), 1, 20000);
    // One helper runs; the password reached it on its input, not its command line.
    const QList<int> helpers = helperChildren();
    QCOMPARE(helpers.size(), 1);
    // /proc/PID/cmdline holds the arguments separated by NUL bytes, so a plain contains finds any
    // argument.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(helpers.at(0)));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QByteArray arguments = cmdline.readAll();
    QVERIFY2(arguments.contains("corvane-fetch"), arguments.constData());
    QVERIFY(!arguments.contains("Secret-7731"));
    // The server still got an Authorization header, so the credentials arrived by the helper's
    // input.
    QVERIFY(!server_->requests.at(0).header("Authorization").isEmpty());
    QElapsedTimer clock;
    clock.start();
    get.Abort();
    QVERIFY(failed.wait(20000));
    // Abort must end the silent download within 3 s, far before any timeout.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!get.Result());
    QCOMPARE(get.ErrorText(), QStringLiteral("aborted"));
    // helperChildren also lists zombies, so an empty list means the helper was both ended and
    // reaped.
    QCOMPARE(helperChildren(), QList<int>());  // ended and reaped

    // Destroying a running download returns at once and raises nothing.
    auto running = std::make_unique<THTTPGet>();
    running->properties().URL = server_->url(QStringLiteral("/silent"));
    QSignalSpy quiet(running.get(), &THTTPGet::Error);
    int events = 0;
    connect(running.get(), &THTTPGet::Error, this, [&events] { ++events; });
    running->GetString();
    // The second request in the log is this download's, so the helper is running when the object
    // is destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests.size(), 2, 20000);
    clock.restart();
    running.reset();
    // Destruction must return within 3 s rather than wait for the silent server.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(helperChildren(), QList<int>());
    // Flushes any queued Error signal so that a late emission would be counted before the check.
    QCoreApplication::processEvents();
    QCOMPARE(events, 0);
}

void UpdateCheckTest::waitThreadAndFiles() {
    // 5000 bytes followed by "\r\n tail \n", 5009 bytes in all, whose trailing white space a
    // string download would trim but a file must keep.
    const QByteArray payload = QByteArray(5000, 'z') + "\r\n tail \n";
    server_->route("/file", Route{Route::Kind::Answer, 200, payload});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.bin"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    THTTPGet get;
    // WaitThread makes GetFile and GetString return only after the download has ended, so results
    // are checked without waiting on signals.
    get.properties().WaitThread = true;
    get.properties().FileName = target;
    // Each Progress call appends the total and the bytes read so far, giving the sequence to check
    // afterwards.
    QList<qint64> progress, totals;
    connect(&get, &THTTPGet::Progress, this,
            [&progress, &totals](THTTPGet*, qint64 total, qint64 read) {
                totals << total;
                progress << read;
            });
    QSignalSpy doneFile(&get, &THTTPGet::DoneFile);
    QSignalSpy failed(&get, &THTTPGet::Error);

    // A failed download leaves the file as it was.
    get.properties().URL = server_->url(QStringLiteral("/missing"));
    get.GetFile();
    QCOMPARE(failed.size(), 1);  // returned only after the end
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The earlier content "old" survives, so a failed download must not truncate or replace the
    // target.
    QCOMPARE(kept.readAll(), QByteArray("old"));
    kept.close();

    // The file holds the bytes as sent (nothing trimmed).
    get.properties().URL = server_->url(QStringLiteral("/file"));
    get.GetFile();
    QCOMPARE(doneFile.size(), 1);
    QCOMPARE(doneFile.at(0).at(1).toString(), target);
    // Argument 2 of DoneFile is the byte count written, 5009 here.
    QCOMPARE(doneFile.at(0).at(2).toLongLong(), qint64(payload.size()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), payload);
    QVERIFY(!progress.isEmpty());  // raised during the wait
    // The last progress report equals the full size, and the total was known from the answer.
    QCOMPARE(progress.last(), qint64(payload.size()));
    QCOMPARE(totals.last(), qint64(payload.size()));
    // Bytes read never go down from one report to the next.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));

    // Binary data on: a body of unknown length is refused, a known one read.
    get.properties().BinaryData = true;
    get.properties().URL = server_->url(QStringLiteral("/file"));
    get.GetString();
    QVERIFY(get.Result());
    // The Endless route sends no length, so with BinaryData on GetString must fail.
    server_->route("/unsized", Route{Route::Kind::Endless});
    get.properties().URL = server_->url(QStringLiteral("/unsized"));
    get.GetString();
    QVERIFY(!get.Result());
}

void UpdateCheckTest::bodyDecodedWholeAcrossBlockEdges() {
    // A line break on bytes 1023-1024 (CR LF) and "€" (3 bytes) on 2047-2049.
    QByteArray body = "1700\n";
    // "1700\n" is 5 bytes, so 1018 'a' fill up to byte 1022 and CR LF lands on bytes 1023 and
    // 1024, straddling a 1024-byte edge.
    body += QByteArray(1023 - body.size(), 'a') + "\r\n";
    // Body is then 1025 bytes; 1022 'b' reach byte 2046, so the 3-byte euro sign spans 2047 to
    // 2049 across the 2048 edge, then "end", 2053 bytes in all.
    body += QByteArray(2047 - body.size(), 'b') + "\xE2\x82\xAC" + "end";
    QCOMPARE(body.mid(1023, 2), QByteArray("\r\n"));
    QCOMPARE(body.mid(2047, 3), QByteArray("\xE2\x82\xAC"));
    server_->route("/edge", Route{Route::Kind::Answer, 200, body});
    THTTPGet get;
    get.properties().URL = server_->url(QStringLiteral("/edge"));
    QSignalSpy done(&get, &THTTPGet::DoneString);
    get.GetString();
    QVERIFY(done.wait(20000));
    const QString text = done.at(0).at(1).toString();
    // The whole body must decode as one UTF-8 text; a split sequence would show a replacement
    // character instead.
    QCOMPARE(text, QString::fromUtf8(body));
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    const std::optional<corvane::UpdateAnswer> answer = corvane::readUpdateFile(text);
    QVERIFY(answer);
    // The update file keeps the version line apart and yields two notes lines, the 'a' run and the
    // 'b' run ending in "b€end", so CR LF counts as one break.
    QCOMPARE(answer->notes.size(), 2);
    QVERIFY(answer->notes.at(1).endsWith(QStringLiteral("b€end")));
}

void UpdateCheckTest::hostileValuesCannotInjectFields_data() {
    // Values that would be further request fields if the helper's input were
    // read by lines, or cut if lengths were counted in characters: each must
    // arrive as it is, or the address be refused.
    QTest::addColumn<QString>("urlTail");
    // Each row sets the address suffix, user, password and post body, and whether the request
    // should reach the server.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("post");
    QTest::addColumn<bool>("reaches");
    // A line break followed by "url 20" would start a second address field if the helper read its
    // input line by line.
    QTest::newRow("user name") << QString() << "u\nurl 20\nhttp://127.0.0.1:1/x"
                               << "pw" << QString() << true;
    // "ä" and "€" take 2 and 3 bytes in UTF-8, so a length counted in characters would fall short
    // and leave the tail to be read as fields.
    QTest::newRow("password") << QString() << "u"
                              << "p\u00e4\u20ac\nend 0\nfile 20\n/tmp/corvane-injected" << QString()
                              << true;
    // A post body carrying fake "file" and "end" fields must be sent verbatim as the body.
    QTest::newRow("post body") << QString() << QString() << QString()
                               << "a=1\nfile 20\n/tmp/corvane-injected\nend 0\n"
                               << true;
    // A line break inside the address cannot be sent as is, so this row expects the download
    // refused before any request.
    QTest::newRow("address") << "\nuser 4\nevil" << QString() << QString() << QString() << false;
}

void UpdateCheckTest::hostileValuesCannotInjectFields() {
    QFETCH(QString, urlTail);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, post);
    QFETCH(bool, reaches);
    server_->route("/in", Route{Route::Kind::Answer, 200, "fine"});
    THTTPGet get;
    // The suffix goes onto the address itself, empty for all rows but "address".
    get.properties().URL = server_->url(QStringLiteral("/in")) + urlTail;
    get.properties().UserName = user;
    get.properties().Password = password;
    get.properties().PostQuery = post;
    get.properties().WaitThread = true;
    get.GetString();
    // An injected "file" field would have written this path; its absence shows no field was
    // injected.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/corvane-injected")));
    if (!reaches) {
        QVERIFY(!get.Result());
        // The request log is empty, so the refusal happened before connecting.
        QVERIFY(server_->requests.isEmpty());
        return;
    }
    QVERIFY2(get.Result(), qPrintable(get.ErrorText()));
    QCOMPARE(server_->requests.size(), 1);
    const HttpTestServer::Request& request = server_->requests.at(0);
    QCOMPARE(request.path, QByteArray("/in"));
    // The body arrives byte for byte as the UTF-8 of the post text, line breaks included.
    QCOMPARE(request.body, post.toUtf8());
    const QByteArray authorization = request.header("Authorization");
    if (user.isEmpty() && password.isEmpty()) {
        QVERIFY(authorization.isEmpty());
    } else {
        // Basic authorization is the Base64 of the UTF-8 of "user:password"; multi-byte characters
        // and line breaks must come through unchanged.
        QCOMPARE(authorization, "Basic " + (user + u':' + password).toUtf8().toBase64());
    }
}

void UpdateCheckTest::helperMissingOrFailing_data() {
    // A stand-in for the helper: its script (empty: no file at all) and the
    // error it must give.
    QTest::addColumn<QByteArray>("script");
    // Each row gives a script, an empty one meaning no file at all, and the exact error text
    // expected.
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << QByteArray() << "the download helper corvane-fetch is missing";
    QTest::newRow("ends without a word")
        << QByteArray("#!/bin/sh\nexit 0\n") << "the download helper ended without an answer";
    // The script kills itself with SIGKILL, which is signal 9, so the error must name that signal.
    QTest::newRow("killed") << QByteArray("#!/bin/sh\nkill -KILL $$\n")
                            << "the download helper ended by signal 9";
    // The script writes 3 bytes but reports "ok 9" on descriptor 3, the status channel, claiming 9
    // bytes.
    QTest::newRow("claims more than it sent")
        << QByteArray("#!/bin/sh\nprintf abc\necho 'ok 9' >&3\n")
        << "the download helper's answer was cut short";
    // An "error" line on the status channel carries the helper's own message, which becomes the
    // error text as it stands.
    QTest::newRow("reports its failure") << QByteArray(
                                                "#!/bin/sh\necho 'error no route' >&3\n"
                                                "exit 1\n")
                                         << "no route";
}

void UpdateCheckTest::helperMissingOrFailing() {
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    QTemporaryDir dir;
    // The program is always named corvane-fetch in the temporary directory, even for the "missing"
    // row, where no file is written.
    const QString program = dir.filePath(QStringLiteral("corvane-fetch"));
    if (!script.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        // Owner execute permission lets the script run; without it every row would fail the same
        // way.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // CORVANE_FETCH_PROGRAM sends THTTPGet to this program instead of the one next to the test
    // binary; init clears it again.
    qputenv("CORVANE_FETCH_PROGRAM", program.toUtf8());
    server_->route("/u.ini", Route{Route::Kind::Answer, 200, "1700"});
    THTTPGet get;
    get.properties().URL = server_->url(QStringLiteral("/u.ini"));
    QSignalSpy failed(&get, &THTTPGet::Error);
    QElapsedTimer clock;
    clock.start();
    get.GetString();
    QVERIFY(failed.wait(20000));
    // Each failure must be noticed within 3 s, not left to a timeout.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(get.ErrorText(), error);
    // After a failure the object is no longer busy and no helper child, running or zombie,
    // remains.
    QVERIFY(!get.Busy());
    QCOMPARE(helperChildren(), QList<int>());
}

void UpdateCheckTest::helperRefusesMalformedRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reason");
    // The request format is a name, a space, a byte count and a line break, then exactly that many
    // bytes with no separator; "url 40" announces 40 bytes but only 17 follow.
    QTest::newRow("cut off") << QByteArray("url 40\nhttp://127.0.0.1/") << "ended early";
    QTest::newRow("no end") << QByteArray("url 3\nx.y") << "ended early";
    // "url 3\nx.y" ends right before the next field name, so a second url field is a duplicate.
    QTest::newRow("twice") << QByteArray("url 3\nx.yurl 3\nx.zend 0\n") << "came twice";
    QTest::newRow("unknown") << QByteArray("url 3\nx.ycookie 1\nzend 0\n") << "cookie is not valid";
    // The value "5x" is two bytes as announced but not a number.
    QTest::newRow("not a number") << QByteArray("url 3\nx.ymax-redirects 2\n5xend 0\n")
                                  << "max-redirects is not valid";
    // A negative length is not a length at all.
    QTest::newRow("bad length") << QByteArray("url -3\nend 0\n") << "malformed";
    // "end 0" alone ends a request that never gave an address.
    QTest::newRow("no address") << QByteArray("end 0\n") << "no address";
    // Values that go into headers as they are: a line break would add one.
    QTest::newRow("agent with a header")
        << QByteArray("url 3\nx.yagent 16\na\r\nX-Injected: 1end 0\n")
        << "agent holds a line break";
    QTest::newRow("referer with a break")
        << QByteArray("url 3\nx.yreferer 3\na\nbend 0\n") << "referer holds a line break";
    QTest::newRow("accept with a return")
        << QByteArray("url 3\nx.yaccept 3\na\rbend 0\n") << "accept holds a line break";
}

void UpdateCheckTest::helperRefusesMalformedRequests() {
    QFETCH(QByteArray, request);
    QFETCH(QString, reason);
    // Run by hand, without "--status-fd", the helper reports on its standard error.
    QProcess helper;
    // Started without arguments, so the helper writes its verdict to standard error instead of a
    // status descriptor.
    helper.start(helperPath(), {});
    QVERIFY(helper.waitForStarted(20000));
    helper.write(request);
    // Closing input marks the end of the request, so the "ended early" rows really meet end of
    // input.
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(20000));
    QVERIFY(helper.exitCode() != 0);
    // Nothing may go to standard output, where a downloaded body would be written.
    QVERIFY(helper.readAllStandardOutput().isEmpty());
    const QString said = QString::fromUtf8(helper.readAllStandardError());
    QVERIFY2(said.startsWith(QStringLiteral("error the download helper got a bad request: ")),
             qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
}

void UpdateCheckTest::helperEndsWithItsParent() {
    // A shell starts the helper on a download that would last two minutes and
    // is killed: the helper must not outlive it.
    server_->route("/silent", Route{Route::Kind::Silent});
    QProcess shell;
    // The shell feeds the helper a request with the silent address, its own pid as "parent" and a
    // 120000 ms total timeout; ${#url} and ${#parent} give the byte lengths the format needs.
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral(R"(url=$1 parent=$$
printf 'url %d\n%sparent %d\n%stotal-timeout-ms 6\n120000end 0\n' \
  ${#url} "$url" ${#parent} "$parent" | "$2" &
echo $!
wait)"),
                 QStringLiteral("sh"), server_->url(QStringLiteral("/silent")), helperPath()});
    QVERIFY(shell.waitForStarted(20000));
    QVERIFY(shell.waitForReadyRead(20000));
    const int helper = shell.readLine().trimmed().toInt();
    QVERIFY(helper > 0);
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests.size(), 1, 20000);
    // The helper is alive before the kill, so its later end is caused by the parent's death and
    // not by an early failure.
    QVERIFY(!processEnded(helper));
    ::kill(static_cast<pid_t>(shell.processId()), SIGKILL);
    QVERIFY(shell.waitForFinished(20000));
    // The helper must end long before its two-minute timeout once its parent is gone.
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(helper), 20000);
}

void UpdateCheckTest::answersOnTheUpdatesPage_data() {
    QTest::addColumn<QByteArray>("body");
    // Each row gives the answer body, the expected text on the Updates page, whether the download
    // button is enabled and the announcement text.
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<bool>("downloadEnabled");
    QTest::addColumn<QString>("announcement");  // empty: no message box
    // A first line of 1600 counts as the version already running, and 1500 as older; both give "No
    // updates found" and no box.
    QTest::newRow("same version") << QByteArray("1600\nold notes") << "No updates found" << false
                                  << QString();
    QTest::newRow("older") << QByteArray("1500") << "No updates found" << false << QString();
    QTest::newRow("newer with notes")
        << QByteArray("1700\nFaster start\nNew subtitles") << "Faster start\nNew subtitles" << true
        << "New version released\nFaster start\nNew subtitles";
    // CR LF line ends become plain line breaks in both the page and the announcement.
    QTest::newRow("line ends of another system")
        << QByteArray("1700\r\nOne\r\nTwo\r\n") << "One\nTwo" << true
        << "New version released\nOne\nTwo";
    QTest::newRow("markup is text")
        << QByteArray("1800\n<b>bold</b> <a href=\"http://x\">link</a>")
        << "<b>bold</b> <a href=\"http://x\">link</a>" << true
        << "New version released\n<b>bold</b> <a href=\"http://x\">link</a>";
    // When the first line is not a number, the answer is ignored and the page text is left as it
    // was.
    QTest::newRow("first line not a number")
        << QByteArray("<html>1700</html>") << "earlier text" << false << QString();
    // 17 bytes: "1700", a NUL byte, "<html>", a line break and "notes"; the NUL keeps the first
    // line from being a plain number.
    QTest::newRow("digits before a NUL")
        << QByteArray("1700\0<html>\nnotes", 17) << "earlier text" << false << QString();
}

void UpdateCheckTest::answersOnTheUpdatesPage() {
    QFETCH(QByteArray, body);
    QFETCH(QString, pageText);
    QFETCH(bool, downloadEnabled);
    QFETCH(QString, announcement);
    server_->route("/downloads/Tavvoplayerupdate.ini", Route{Route::Kind::Answer, 200, body});
    // CORVANE_UPDATE_URL points the update check at the test server; init clears it for the next
    // test.
    qputenv("CORVANE_UPDATE_URL",
            server_->url(QStringLiteral("/downloads/Tavvoplayerupdate.ini")).toUtf8());
    StandInPlugin plugin({});
    TPreferences preferences(nullptr, &plugin);
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    auto* text = preferences.findChild<QPlainTextEdit*>(QStringLiteral("UpdateText"));
    // Seeding a known text shows which rows leave the page untouched.
    text->setPlainText(QStringLiteral("earlier text"));
    QSignalSpy finished(&preferences.updateCheck(), &TUpdateCheck::finished);
    button(&preferences, QStringLiteral("Check for updates"))->click();
    QVERIFY(finished.wait(20000));

    QCOMPARE(text->toPlainText(), pageText);
    QCOMPARE(button(&preferences, QStringLiteral("Download new version"))->isEnabled(),
             downloadEnabled);
    // The check button is enabled again once the check has finished.
    QVERIFY(button(&preferences, QStringLiteral("Check for updates"))->isEnabled());
    QMessageBox* box = newVersionBox(&preferences);
    if (announcement.isEmpty()) {
        QVERIFY(!box);
        return;
    }
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // The box text is plain, so markup from the answer is shown as typed.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), announcement);
    // Shown as typed: no link or bold face made of the notes.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    box->accept();
}

void UpdateCheckTest::failedChecks() {
    StandInPlugin plugin({});
    TPreferences preferences(nullptr, &plugin);
    auto* text = preferences.findChild<QPlainTextEdit*>(QStringLiteral("UpdateText"));
    QSignalSpy finished(&preferences.updateCheck(), &TUpdateCheck::finished);

    // No server: the check at start says nothing, the user's check says it failed.
    qputenv("CORVANE_UPDATE_URL", HttpTestServer::closedUrl(QStringLiteral("/u.ini")).toUtf8());
    // The check at start runs with true and fails quietly: the page just says "No updates found".
    preferences.CheckForUpdates(true);
    QVERIFY(finished.wait(20000));
    QCOMPARE(text->toPlainText(), QStringLiteral("No updates found"));
    QVERIFY(!newVersionBox(&preferences));
    // Without the argument the check counts as the user's and reports the failure on the page.
    preferences.CheckForUpdates();
    QVERIFY(finished.wait(20000));
    QVERIFY2(text->toPlainText().startsWith(QStringLiteral("Could not check for updates: ")),
             qPrintable(text->toPlainText()));

    // A server that never answers: ended within the bound, the window usable meanwhile.
    server_->route("/u.ini", Route{Route::Kind::Silent});
    qputenv("CORVANE_UPDATE_URL", server_->url(QStringLiteral("/u.ini")).toUtf8());
    // Shortens the total bound so the silent server ends the check in 1.5 s.
    preferences.updateCheck().request().TotalTimeoutMs = 1500;
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    text->setPlainText(QString());
    Heartbeat heart;
    QElapsedTimer clock;
    clock.start();
    button(&preferences, QStringLiteral("Check for updates"))->click();
    // The button is disabled while the check runs, which also keeps a second click from starting
    // another.
    QVERIFY(!button(&preferences, QStringLiteral("Check for updates"))->isEnabled());
    // Switching pages during the check shows the window keeps answering commands.
    preferences.ShowPage(QStringLiteral("Audio"));  // other commands run during the check
    QCOMPARE(preferences.currentPage(), QStringLiteral("Audio"));
    QVERIFY(finished.wait(20000));
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(heart.beats >= 10);
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("Could not check for updates: ")));
    QVERIFY(button(&preferences, QStringLiteral("Check for updates"))->isEnabled());
}

void UpdateCheckTest::oneCheckAtATime() {
    server_->route("/u.ini", Route{Route::Kind::Silent});
    qputenv("CORVANE_UPDATE_URL", server_->url(QStringLiteral("/u.ini")).toUtf8());
    StandInPlugin plugin({});
    TPreferences preferences(nullptr, &plugin);
    // The shortened bound makes the single running check fail quickly.
    preferences.updateCheck().request().TotalTimeoutMs = 1500;
    auto* text = preferences.findChild<QPlainTextEdit*>(QStringLiteral("UpdateText"));
    QSignalSpy finished(&preferences.updateCheck(), &TUpdateCheck::finished);
    preferences.CheckForUpdates(true);  // the one at start
    // The request has reached the server, so the check at start is surely running before the
    // second call.
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests.size(), 1, 20000);
    // A request made while a check runs must not start another; the running check reports its
    // result as the user's, so its failure text appears on the page.
    preferences.CheckForUpdates();  // the user asks meanwhile: the running one reports
    QVERIFY(finished.wait(20000));
    // Only one finished signal and one request show that a single check ran.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(server_->requests.size(), 1);
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("Could not check for updates: ")));
}

void UpdateCheckTest::windowCentredOnTheDesktop() {
    StandInPlugin plugin({});
    TPreferences preferences(nullptr, &plugin);
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    const QPoint centre = preferences.screen()->availableGeometry().center();
    const QPoint shown = preferences.geometry().center();
    // Within the window manager's frame of the middle.
    QVERIFY2((shown - centre).manhattanLength() <= 40, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                      .arg(shown.x())
                                                                      .arg(shown.y())
                                                                      .arg(centre.x())
                                                                      .arg(centre.y())));
    // The window opens at a fixed size of 640 by 355.
    QCOMPARE(preferences.size(), QSize(640, 355));
}

void UpdateCheckTest::decoderProbeWithStandIn() {
    // Only DXVA2 (decoder 2): chosen and enabled at creation.
    StandInPlugin plugin({2});
    TPreferences preferences(nullptr, &plugin);
    // The probe checks decoders in order and stops at the first present one: 1 is missing, 2 is
    // present and enabled.
    QCOMPARE(plugin.calls, (QStringList{"check 1", "check 2", "enable 2"}));
    QCOMPARE(preferences.state().VideoDecoder, 2);
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    QComboBox* decoder = nullptr;
    // The decoder box is recognised by its first item, and the last matching box wins.
    for (QComboBox* c : preferences.findChildren<QComboBox*>()) {
        if (c->itemText(0) == QStringLiteral("Software Decoder")) {
            decoder = c;
        }
    }
    QVERIFY(decoder);
    QCOMPARE(decoder->currentText(), QStringLiteral("DXVA2 Decoder"));
    QLabel* availability = nullptr;
    // The availability label is taken as the last label sharing the decoder box's parent.
    for (QLabel* l : preferences.findChildren<QLabel*>()) {
        if (l->parentWidget() == decoder->parentWidget()) {
            availability = l;
        }
    }
    QVERIFY(availability);
    QCOMPARE(availability->text(), QStringLiteral("Available"));

    // "CUDA Decoder": not here; it stays chosen, decoder 2 stays enabled.
    plugin.calls.clear();
    // Index 1 is the CUDA entry; choosing it only checks decoder 1, and since that is missing
    // nothing is enabled.
    decoder->setCurrentIndex(1);
    QCOMPARE(availability->text(), QStringLiteral("N/A"));
    QCOMPARE(plugin.calls, QStringList{"check 1"});
    QCOMPARE(plugin.enabled, 2);
    QCOMPARE(decoder->currentIndex(), 1);
    // Back to the software decoder.
    decoder->setCurrentIndex(0);
    QCOMPARE(availability->text(), QStringLiteral("Available"));
    QCOMPARE(plugin.enabled, 0);

    // No hardware decoder at all: nothing chosen, nothing enabled.
    StandInPlugin bare({});
    TPreferences plain(nullptr, &bare);
    // With no hardware decoder all three are checked, none enabled, and the state stays at -1.
    QCOMPARE(bare.calls, (QStringList{"check 1", "check 2", "check 3"}));
    QCOMPARE(plain.state().VideoDecoder, -1);
    QCOMPARE(bare.enabled, -1);
}

void UpdateCheckTest::savedSoftwareDecoderWins() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zuvide.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Mixing on, matrix 2, layout 7 and the software decoder saved as VideoDecoder 0.
    file.write("[Settings]\nEnableMixing=1\nAudioMatrix=2\nAudioLayout=7\nVideoDecoder=0\n");
    file.close();
    // Hardware decoders exist; the probe enables the first, the saved choice
    // then switches to the software decoder, after the mixing choices.
    StandInPlugin plugin({1, 2});
    TPreferences preferences(nullptr, &plugin);
    // The probe enabled decoder 1, the first present, before the settings are read.
    QCOMPARE(plugin.enabled, 1);
    plugin.calls.clear();
    TSettings(path).LoadSettings(preferences.state(), &preferences.handlers());
    // The three audio options are applied first as options 1 to 3 with the saved values 1, 2 and
    // 7, and only then is the saved decoder 0 enabled, overriding the probe's choice.
    QCOMPARE(plugin.calls, (QStringList{"audio 1=1", "audio 2=2", "audio 3=7", "enable 0"}));
    QCOMPARE(plugin.enabled, 0);
    QCOMPARE(preferences.state().VideoDecoder, 0);
}

// Creates the QApplication that the widget tests need and runs every private slot of
// UpdateCheckTest.
QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
