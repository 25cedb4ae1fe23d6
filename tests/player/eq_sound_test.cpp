// The equaliser in the sound a listener hears: tones at 200 Hz, 3 kHz and
// 8 kHz played through the engine to the test session's null sink, recorded
// from its monitor, with the audio-effects window's hook off and on.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <cstring>
#include <vector>

#include "forms/Form9.h"
#include "nerla.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int kLimitMs = 20000;

QString fixture(const char* name) {
    return QStringLiteral(NERLA_FIXTURES "/") + QLatin1String(name);
}

// The amplitude of `hz` in the samples (Goertzel over the whole window).
double amplitude(const std::vector<float>& samples, double hz) {
    const double w = 2.0 * M_PI * hz / kRate;
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (const float x : samples) {
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

struct Tones {
    double low = 0, middle = 0, high = 0;  // 200 Hz, 3 kHz, 8 kHz
    double rms = 0;
    bool played = false;  // to the end
    double recorded = 0;  // seconds
    // From a moment after the first sound (the buffer prerolled before the
    // hook went on passes unchanged) to the end; all of it without a sound.
    double restRms = 0;
};

// Plays `file` to its end with the window's hook as it is set, and measures
// what reached the sink: one second from the middle of the sound.
Tones playAndRecord(TForm9& effects, NerlaHandle& channel, const QString& file) {
    QProcess recorder;
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=nerla_sink_a.monitor"), QStringLiteral("--raw"),
                    QStringLiteral("--format=float32le"), QStringLiteral("--channels=1"),
                    QStringLiteral("--rate=44100"), QStringLiteral("--latency-msec=20")});
    if (!recorder.waitForStarted(kLimitMs) || !recorder.waitForReadyRead(kLimitMs)) {
        qWarning("parec did not record");
        return {};
    }
    channel = Nerla_StreamCreateFile(file.utf16(), 0, 0, NERLA_FLAG_UNICODE);
    if (channel == 0) {
        qWarning("cannot open %s", qPrintable(file));
        return {};
    }
    effects.ChannelOpened();
    Nerla_ChannelPlay(channel);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (Nerla_ChannelGetState(channel) != NERLA_STATE_STOPPED && clock.elapsed() < kLimitMs) {
        QCoreApplication::processEvents();  // the channel's end comes through its bus watch
        recorder.waitForReadyRead(50);
        data += recorder.readAllStandardOutput();
    }
    const bool played = Nerla_ChannelGetState(channel) == NERLA_STATE_STOPPED;
    // The tail the sink still plays after the engine's end.
    const qint64 tail = clock.elapsed() + 500;
    while (clock.elapsed() < tail) {
        recorder.waitForReadyRead(50);
        data += recorder.readAllStandardOutput();
    }
    recorder.kill();
    recorder.waitForFinished(kLimitMs);
    Nerla_StreamFree(channel);
    channel = 0;

    std::vector<float> all(static_cast<size_t>(data.size()) / sizeof(float));
    if (!all.empty()) {
        std::memcpy(all.data(), data.constData(), all.size() * sizeof(float));
    }
    Tones tones;
    tones.played = played;
    tones.recorded = static_cast<double>(all.size()) / kRate;
    // The sound starts where the silence before it ends.
    size_t first = 0;
    while (first < all.size() && std::abs(all[first]) < 1e-3f) {
        ++first;
    }
    const size_t rest = first < all.size() ? first + static_cast<size_t>(0.3 * kRate) : 0;
    double restSum = 0;
    for (size_t i = rest; i < all.size(); ++i) {
        restSum += static_cast<double>(all[i]) * all[i];
    }
    tones.restRms =
        rest < all.size() ? std::sqrt(restSum / static_cast<double>(all.size() - rest)) : 0;
    const size_t start = first + static_cast<size_t>(0.5 * kRate);
    const size_t length = static_cast<size_t>(kRate);
    if (start + length > all.size()) {
        return tones;  // no sound, or too little of it
    }
    const std::vector<float> window(all.begin() + static_cast<ptrdiff_t>(start),
                                    all.begin() + static_cast<ptrdiff_t>(start + length));
    double sum = 0;
    for (const float x : window) {
        sum += static_cast<double>(x) * x;
    }
    tones.low = amplitude(window, 200);
    tones.middle = amplitude(window, 3000);
    tones.high = amplitude(window, 8000);
    tones.rms = std::sqrt(sum / static_cast<double>(window.size()));
    return tones;
}

}  // namespace

class EqSoundTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(Nerla_Init(0, 0)); }
    void cleanupTestCase() { Nerla_Free(); }
    void fullBassMovesEachToneByItsBand_data();
    void fullBassMovesEachToneByItsBand();
    void preampRaisesAndSilences();

  private:
    NerlaHandle channel_ = 0;
};

void EqSoundTest::fullBassMovesEachToneByItsBand_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("16-bit stereo") << fixture("eq-tones.wav");
    QTest::newRow("float 5.1") << fixture("eq-tones-51.wav");
}

void EqSoundTest::fullBassMovesEachToneByItsBand() {
    QFETCH(QString, file);
    TForm9 effects(nullptr, [this] { return channel_; });
    const Tones off = playAndRecord(effects, channel_, file);
    QVERIFY(off.low > 0.01 && off.middle > 0.01 && off.high > 0.01);

    QComboBox* presets = effects.cmbEqualizerPreset();
    const int fullBass = presets->findText(QStringLiteral("Full Bass"));
    presets->setCurrentIndex(fullBass);
    emit presets->activated(fullBass);
    effects.CheckBox1()->click();
    const Tones on = playAndRecord(effects, channel_, file);
    QVERIFY(on.low > 0);
    // Band 1 +6 dB, band 5 -1.2 dB, band 7 -6 dB.
    QVERIFY2(std::abs(db(on.low / off.low) - 6.0) < 1.0,
             qPrintable(QString::number(db(on.low / off.low))));
    QVERIFY2(std::abs(db(on.middle / off.middle) + 1.2) < 1.0,
             qPrintable(QString::number(db(on.middle / off.middle))));
    QVERIFY2(std::abs(db(on.high / off.high) + 6.0) < 1.0,
             qPrintable(QString::number(db(on.high / off.high))));
}

void EqSoundTest::preampRaisesAndSilences() {
    TForm9 effects(nullptr, [this] { return channel_; });
    const Tones off = playAndRecord(effects, channel_, fixture("eq-tones.wav"));
    QVERIFY(off.rms > 0.01);
    effects.CheckBox1()->click();
    effects.TrackBar1()->setValue(500);
    const Tones raised = playAndRecord(effects, channel_, fixture("eq-tones.wav"));
    QVERIFY2(std::abs(raised.rms / off.rms - 2.5) < 0.25,
             qPrintable(QString::number(raised.rms / off.rms)));
    effects.TrackBar1()->setValue(3000);
    const Tones silent = playAndRecord(effects, channel_, fixture("eq-tones.wav"));
    QVERIFY(silent.played && silent.recorded >= 2.0);
    QVERIFY2(silent.restRms < 1e-3, qPrintable(QString::number(silent.restRms)));
}

QTEST_MAIN(EqSoundTest)
#include "eq_sound_test.moc"
