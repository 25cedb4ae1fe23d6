// The audio-effects window without a display: presets, sliders and their
// labels, the bins each band sets, the preamp, enabling with nothing open,
// and each band's gain on a tone played through the hook.
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "forms/Form9.h"
#include "nerla.h"
#include "session/EqualizerHook.h"
#include "wav_writer.h"

namespace {

// Band i covers the FFT bins kBandBins[i] .. kBandBins[i + 1] - 1 (of 1024
// at 44.1 kHz: 43 Hz a bin).
constexpr int kBandBins[] = {0, 3, 9, 16, 29, 48, 100, 141, 280, 559, 1024};
constexpr int kBands = 10;
constexpr double kRate = 44100.0;
constexpr double kBinHz = kRate / 1024.0;

// A slider position's gain in fifths of a decibel (positions in steps of 5).
int ampOf(int position) {
    return -position * 3 / 5;
}

// Records the left channel of the 16-bit stereo buffers a DSP callback sees.
class Recorder {
  public:
    static void NERLA_CALL record(uint32_t, NerlaHandle, void* buffer, uint32_t length,
                                  void* user) {
        auto* self = static_cast<Recorder*>(user);
        const auto* samples = static_cast<const int16_t*>(buffer);
        std::lock_guard lock(self->mutex_);
        for (uint32_t i = 0; i + 1 < length / 2; i += 2) {
            self->left_.push_back(samples[i]);
        }
    }
    std::vector<int16_t> left() const {
        std::lock_guard lock(mutex_);
        return left_;
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return left_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<int16_t> left_;
};

double rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace

class EffectsTest : public QObject {
    Q_OBJECT
  private slots:
    void sliderPositionsToGainAndLabel_data();
    void sliderPositionsToGainAndLabel();
    void fullBassPresetSetsItsBins();
    void movingASliderClearsThePreset();
    void resetLeavesThePreamp();
    void enablingWithNothingOpenInstallsNothing();
    void everyBandSetsItsBinsAndNoOthers();
    void everyBandMovesAToneAtItsCentre();
};

void EffectsTest::sliderPositionsToGainAndLabel_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("amp");
    QTest::addColumn<QString>("label");
    QTest::newRow("top: +12 dB") << -100 << 60 << QStringLiteral("12");
    QTest::newRow("-33") << -33 << 19 << QStringLiteral("3");
    QTest::newRow("middle") << 0 << 0 << QStringLiteral("0");
    QTest::newRow("7: truncated toward zero") << 7 << -4 << QStringLiteral("0");
    QTest::newRow("bottom: -12 dB") << 100 << -60 << QStringLiteral("-12");
}

void EffectsTest::sliderPositionsToGainAndLabel() {
    QFETCH(int, position);
    QFETCH(int, amp);
    QFETCH(QString, label);
    TForm9 effects;
    effects.eq(4)->setValue(position);
    QCOMPARE(effects.lab(4)->text(), label);
    // Band 4 covers bins 29 .. 47, and only those.
    QCOMPARE(effects.hook().Band(29), amp);
    QCOMPARE(effects.hook().Band(47), amp);
    QCOMPARE(effects.hook().Band(28), 0);
    QCOMPARE(effects.hook().Band(48), 0);
}

void EffectsTest::fullBassPresetSetsItsBins() {
    TForm9 effects;
    QComboBox* presets = effects.cmbEqualizerPreset();
    const int fullBass = presets->findText(QStringLiteral("Full Bass"));
    QCOMPARE(presets->count(), 19);
    presets->setCurrentIndex(fullBass);
    emit presets->activated(fullBass);
    QCOMPARE(presets->currentText(), QStringLiteral("Full Bass"));
    for (int band : {0, 1, 2}) {
        QCOMPARE(effects.eq(band)->value(), -50);
        QCOMPARE(effects.lab(band)->text(), QStringLiteral("6"));
    }
    for (int bin : {0, 8, 15}) {
        QCOMPARE(effects.hook().Band(bin), 30);
    }
    QCOMPARE(effects.hook().Band(16), 18);  // eq3 at -30
    for (int band : {7, 8, 9}) {
        QCOMPARE(effects.eq(band)->value(), 50);
    }
    QCOMPARE(effects.hook().Band(1023), -30);
}

void EffectsTest::movingASliderClearsThePreset() {
    TForm9 effects;
    QComboBox* presets = effects.cmbEqualizerPreset();
    const int rock = presets->findText(QStringLiteral("Rock"));
    presets->setCurrentIndex(rock);
    emit presets->activated(rock);
    QCOMPARE(presets->currentIndex(), rock);
    effects.eq(9)->setValue(-10);
    QCOMPARE(presets->currentIndex(), -1);
}

void EffectsTest::resetLeavesThePreamp() {
    TForm9 effects;
    QCOMPARE(effects.hook().Volume(), 10000);  // 2000: unity
    effects.TrackBar1()->setValue(500);
    QCOMPARE(effects.hook().Volume(), 25000);
    effects.eq(0)->setValue(-80);
    effects.btnResetPresetClick();
    QCOMPARE(effects.cmbEqualizerPreset()->currentText(), QStringLiteral("(Default)"));
    QCOMPARE(effects.eq(0)->value(), 0);
    QCOMPARE(effects.hook().Band(0), 0);
    QCOMPARE(effects.TrackBar1()->value(), 500);
    QCOMPARE(effects.hook().Volume(), 25000);
}

void EffectsTest::enablingWithNothingOpenInstallsNothing() {
    TForm9 effects;
    effects.EnableEq(true);
    QVERIFY(!effects.EqEnabled());
}

// Every slider starts at a position of its own, so that a bin given to the
// wrong band shows whichever band it went to.
void EffectsTest::everyBandSetsItsBinsAndNoOthers() {
    TForm9 effects;
    int background[kBands];
    for (int band = 0; band < kBands; ++band) {
        background[band] = -45 + 10 * band;
        effects.eq(band)->setValue(background[band]);
    }
    for (int band = 0; band < kBands; ++band) {
        const int moved = band % 2 == 0 ? -100 + 5 * band : 100 - 5 * band;
        effects.eq(band)->setValue(moved);
        for (int other = 0; other < kBands; ++other) {
            const int expected = ampOf(other == band ? moved : background[other]);
            for (int bin = kBandBins[other]; bin < kBandBins[other + 1]; ++bin) {
                if (effects.hook().Band(bin) != expected) {
                    QFAIL(qPrintable(
                        QStringLiteral("band %1 moved to %2: bin %3 (band %4) has %5, not %6")
                            .arg(band)
                            .arg(moved)
                            .arg(bin)
                            .arg(other)
                            .arg(effects.hook().Band(bin))
                            .arg(expected)));
                }
            }
        }
        effects.eq(band)->setValue(background[band]);
    }
}

// One channel a band, all playing at once on the null output: a tone in the
// middle of the band, that band's slider alone moved, the sound recorded
// before and after the hook. Band 9 lies above half the rate.
void EffectsTest::everyBandMovesAToneAtItsCentre() {
    constexpr int kAudible = 9;
    // Bands 0..2 are narrower than the filter resolves (a quarter of the FFT
    // in taps): their tone gets most of a boost, never more.
    constexpr int kNarrow = 3;
    const int positions[kAudible] = {-100, -75, -90, 100, -50, 80, -60, 40, -85};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(Nerla_Init(0, 0), 1);
    Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, NERLA_AUDIO_RENDERER_NULL);

    struct Band {
        std::unique_ptr<TEqualizerHook> hook = std::make_unique<TEqualizerHook>();
        Recorder in, out;
        NerlaHandle channel = 0;
        double hz = 0;
    };
    std::vector<Band> bands(kAudible);
    // The channels go, and their callbacks stop, before the bands do.
    const auto engine = qScopeGuard([] { Nerla_Free(); });
    for (int b = 0; b < kAudible; ++b) {
        Band& band = bands[b];
        const double top = std::min(kBandBins[b + 1] * kBinHz, kRate / 2);
        band.hz = (kBandBins[b] * kBinHz + top) / 2;
        const std::string path = testwav::write(
            dir.filePath(QStringLiteral("band%1.wav").arg(b)).toStdString(), 2,
            static_cast<uint32_t>(kRate), 0.6,
            [hz = band.hz](uint32_t i) { return 0.2 * std::sin(2 * M_PI * hz * i / kRate); });
        QVERIFY(!path.empty());
        band.channel = Nerla_StreamCreateFile(path.c_str(), 0, 0, 0);
        QVERIFY(band.channel != 0);
        std::array<int, TEqualizerHook::kBands> sliders{};
        sliders[b] = positions[b];
        band.hook->SetBands(sliders);
        // The newest callback runs first: input probe, hook, output probe.
        QVERIFY(Nerla_ChannelSetDSP(band.channel, &Recorder::record, &band.out) != 0);
        band.hook->EnableEq(band.channel, true);
        QVERIFY(band.hook->EqEnabled());
        QVERIFY(Nerla_ChannelSetDSP(band.channel, &Recorder::record, &band.in) != 0);
    }
    for (const Band& band : bands) {
        QCOMPARE(Nerla_ChannelPlay(band.channel), 1);
    }
    constexpr size_t kSettle = 4096, kEnough = 20000;
    for (const Band& band : bands) {
        QTRY_VERIFY_WITH_TIMEOUT(band.out.size() >= kEnough && band.in.size() >= kEnough, 20000);
    }
    QStringList wrong;
    for (int b = 0; b < kAudible; ++b) {
        const std::vector<int16_t> in = bands[b].in.left(), out = bands[b].out.left();
        const double gain = 20 * std::log10(rms(out, kSettle, kEnough) / rms(in, kSettle, kEnough));
        const double slider = ampOf(positions[b]) / 5.0;
        const bool right = b < kNarrow ? gain > 0.6 * slider && gain < slider + 0.3
                                       : std::abs(gain - slider) < 0.5;
        if (!right) {
            wrong << QStringLiteral("band %1 (%2 Hz): %3 dB for a slider of %4 dB")
                         .arg(b)
                         .arg(bands[b].hz)
                         .arg(gain, 0, 'f', 2)
                         .arg(slider);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_MAIN(EffectsTest)
#include "effects_test.moc"
