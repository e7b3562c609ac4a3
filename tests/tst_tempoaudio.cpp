// Audio played faster or slower at its own pitch: the samples that our own
// path hands out, from a file and from a container, and how it keeps up
// with a picture whose pace is a little off.

#include "containerfixtures.h"
#include "driftfollower.h"
#include "encrypteddevice.h"
#include "tempoaudio.h"
#include "testmedia.h"

#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

constexpr int sampleRate = 48000;
constexpr int channels = 2;

TempoAudio::Request stereoAt(double rate, qint64 startMs = 0)
{
    TempoAudio::Request request;
    request.rate = rate;
    request.startMs = startMs;
    request.sampleRate = sampleRate;
    request.channels = channels;
    return request;
}

// Everything the audio hands out, in frames of both channels.
std::vector<float> readAll(TempoAudio &audio)
{
    std::vector<float> all;
    std::vector<float> block(4096 * channels);
    while (const qint64 frames = audio.read(block.data(), 4096))
        all.insert(all.end(), block.begin(), block.begin() + frames * channels);
    return all;
}

// The tone of the first channel over one second from fromSeconds on, by its
// rising zero crossings.
double toneAt(const std::vector<float> &samples, double fromSeconds)
{
    const size_t first = size_t(fromSeconds * sampleRate);
    if ((first + sampleRate) * channels > samples.size())
        return 0;
    int crossings = 0;
    for (size_t frame = first + 1; frame <= first + sampleRate; ++frame)
        crossings += samples[(frame - 1) * channels] < 0 && samples[frame * channels] >= 0;
    return crossings;
}

} // namespace

class TempoAudioTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;
    QString container;
    QString changingClip;

    std::unique_ptr<TempoAudio> open(bool sealed, const QString &plain, const QString &sealedPath,
                                     const TempoAudio::Request &request)
    {
        if (!sealed)
            return TempoAudio::openFile(plain, request);
        EncryptedDevice device;
        if (!device.unlock(sealedPath, vcrypt::Passphrase(fixtures::passphrase)).ok())
            return nullptr;
        // The audio reads a clone of its own, which outlives the device.
        return TempoAudio::openContainer(device, request);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        clip = makeToneClip(dir.path(), QStringLiteral("tone.m4a"), {440}, 4);
        changingClip = makeToneClip(dir.path(), QStringLiteral("changing.m4a"), {440, 880}, 5);
        if (clip.isEmpty() || changingClip.isEmpty())
            QSKIP("ffmpeg could not make the clips");
        container = fixtures::sealInto(clip, dir.path(), QStringLiteral("tone.m4a.lockclip"));
        QVERIFY(!container.isEmpty());
    }

    void keepsThePitchAndStretchesTheLength_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<double>("bend");
        for (const bool sealed : {false, true}) {
            for (const double rate : {0.25, 0.5, 1.5, 2.0, 4.0})
                QTest::addRow("%s at %g", sealed ? "container" : "file", rate) << rate << sealed << 1.0;
        }
        // Bent as far as it goes, at the ends of a stage's range.
        QTest::newRow("at 0.5 bent slower") << 0.5 << false << 0.9;
        QTest::newRow("at 2 bent faster") << 2.0 << false << 1.1;
        QTest::newRow("at 4 bent slower") << 4.0 << false << 0.9;
    }

    void keepsThePitchAndStretchesTheLength()
    {
        QFETCH(double, rate);
        QFETCH(bool, sealed);
        QFETCH(double, bend);
        const auto audio = open(sealed, clip, container, stereoAt(rate));
        QVERIFY(audio);
        QVERIFY(audio->bendTempo(bend));
        const std::vector<float> samples = readAll(*audio);
        const double seconds = double(samples.size()) / channels / sampleRate;
        const double expectedSeconds = 4.0 / rate / bend;
        QVERIFY2(qAbs(seconds - expectedSeconds) <= 0.05 * expectedSeconds, qPrintable(QString::number(seconds)));
        // A second from the middle: 440 Hz still, not 440 times the rate.
        const double tone = toneAt(samples, seconds / 2 - 0.5);
        QVERIFY2(qAbs(tone - 440) <= 440 * 0.03, qPrintable(QString::number(tone)));
    }

    void startsWhereAsked_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("expectedTone");
        QTest::addColumn<double>("expectedSeconds");
        // The tone turns from 440 to 880 Hz at 5 s of 10.
        QTest::newRow("before the change, at 1.5") << qint64(2000) << 1.5 << 440.0 << 8.0 / 1.5;
        QTest::newRow("after the change, at 1.5") << qint64(6000) << 1.5 << 880.0 << 4.0 / 1.5;
        QTest::newRow("after the change, at 0.5") << qint64(6000) << 0.5 << 880.0 << 4.0 / 0.5;
    }

    void startsWhereAsked()
    {
        QFETCH(qint64, startMs);
        QFETCH(double, rate);
        QFETCH(double, expectedTone);
        QFETCH(double, expectedSeconds);
        const auto audio = TempoAudio::openFile(changingClip, stereoAt(rate, startMs));
        QVERIFY(audio);
        const std::vector<float> samples = readAll(*audio);
        const double seconds = double(samples.size()) / channels / sampleRate;
        QVERIFY2(qAbs(seconds - expectedSeconds) <= 0.05 * expectedSeconds, qPrintable(QString::number(seconds)));
        const double tone = toneAt(samples, 0.2);
        QVERIFY2(qAbs(tone - expectedTone) <= expectedTone * 0.03, qPrintable(QString::number(tone)));
    }

    void refusesWhatItCannotPlay_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<bool>("notMedia");
        QTest::newRow("a track the medium lacks") << 1 << false;
        QTest::newRow("bytes that are no medium") << 0 << true;
    }

    void refusesWhatItCannotPlay()
    {
        QFETCH(int, track);
        QFETCH(bool, notMedia);
        const QString path = dir.filePath(QStringLiteral("noise.bin"));
        QVERIFY(writeFile(path, fixtures::pattern(65536)));
        TempoAudio::Request request = stereoAt(1.0);
        request.track = track;
        QVERIFY(!TempoAudio::openFile(notMedia ? path : clip, request));
    }

    void followsAPictureOffItsPace_data()
    {
        QTest::addColumn<double>("pace");
        QTest::addColumn<double>("jitterMs");
        QTest::addColumn<bool>("keepsUp");
        // Measured: a backend running 5 % slow at another speed, its
        // position jumping by a frame or more from look to look.
        QTest::newRow("5 % slow, jittering") << 0.95 << 40.0 << true;
        QTest::newRow("7 % fast") << 1.07 << 0.0 << true;
        QTest::newRow("on time, jittering") << 1.0 << 60.0 << true;
        QTest::newRow("a picture that stalls") << 0.0 << 0.0 << false;
    }

    // Our sound against a picture that runs at pace times the rate, looked
    // at every half second for a minute: it keeps up smoothly, close to it,
    // or gives up when it cannot.
    void followsAPictureOffItsPace()
    {
        QFETCH(double, pace);
        QFETCH(double, jitterMs);
        QFETCH(bool, keepsUp);
        constexpr double lookSeconds = 0.5;
        DriftFollower follower(lookSeconds);
        double driftMs = 0;
        double bend = 1.0;
        double lastDriftMs = 0;
        for (int look = 0; look < 120; ++look) {
            driftMs += (bend - pace) * lookSeconds * 1000;
            const std::optional<double> next = follower.factorFor(driftMs + (look % 2 ? jitterMs : -jitterMs));
            if (!next) {
                QVERIFY2(!keepsUp, qPrintable(QStringLiteral("gave up at look %1").arg(look)));
                return;
            }
            QVERIFY(qAbs(*next - 1.0) <= TempoAudio::maxBend + 1e-9);
            bend = *next;
            lastDriftMs = driftMs;
        }
        QVERIFY(keepsUp);
        QVERIFY2(qAbs(lastDriftMs) < 20, qPrintable(QString::number(lastDriftMs)));
    }
};

QTEST_GUILESS_MAIN(TempoAudioTest)
#include "tst_tempoaudio.moc"
