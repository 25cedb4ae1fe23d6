// The audio-effects window without a display: presets, sliders and their
// labels, the bins each band sets, the preamp, and enabling with nothing open.
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include "forms/Form9.h"
#include "session/EqualizerHook.h"

class EffectsTest : public QObject {
    Q_OBJECT
  private slots:
    void sliderPositionsToGainAndLabel_data();
    void sliderPositionsToGainAndLabel();
    void fullBassPresetSetsItsBins();
    void movingASliderClearsThePreset();
    void resetLeavesThePreamp();
    void enablingWithNothingOpenInstallsNothing();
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

QTEST_MAIN(EffectsTest)
#include "effects_test.moc"
