#include "pitchkeeper.h"

#include "driftfollower.h"
#include "encrypteddevice.h"
#include "playback.h"
#include "tempoaudio.h"

#include <QAudioOutput>
#include <QAudioSink>

namespace {

// How often our sound is held against the playback's position.
constexpr int driftCheckMs = 500;
// What the sink holds ahead of what is heard.
constexpr qint64 sinkBufferUs = 250000;

// The stretched audio as the sink pulls it: interleaved float frames.
class TempoStream : public QIODevice
{
public:
    TempoStream(TempoAudio &audio, int channels)
        : audio(audio), frameBytes(qint64(channels) * qint64(sizeof(float)))
    {
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        return audio.read(reinterpret_cast<float *>(data), maxSize / frameBytes) * frameBytes;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    TempoAudio &audio;
    const qint64 frameBytes;
};

} // namespace

PitchKeeper::PitchKeeper(Playback &playback)
    : QObject(&playback), playback(playback)
{
    setObjectName(QStringLiteral("pitchKeeper"));
    driftCheck.setInterval(driftCheckMs);
    connect(&driftCheck, &QTimer::timeout, this, &PitchKeeper::checkDrift);
    const auto followAnew = [this] { follow(true, this->playback.position()); };
    const auto followOn = [this] { follow(false, this->playback.position()); };
    connect(&playback, &Playback::rateChanged, this, followAnew);
    connect(&playback, &Playback::activeAudioTrackChanged, this, followAnew);
    connect(&playback, &Playback::mediaChanged, this, followAnew);
    connect(&playback, &Playback::stateChanged, this, followOn);
    connect(&playback, &Playback::audioTracksChanged, this, followOn);
    connect(&playback, &Playback::volumeChanged, this, &PitchKeeper::applyVolume);
    connect(&playback, &Playback::mutedChanged, this, &PitchKeeper::applyVolume);
}

PitchKeeper::~PitchKeeper()
{
    drop();
}

void PitchKeeper::restartAt(qint64 positionMs)
{
    follow(true, positionMs);
}

// The playback hears nothing between our sound stopping and starting anew:
// it is told only when we stop or start speaking altogether.
void PitchKeeper::follow(bool anew, qint64 fromMs)
{
    const bool wanting = wanted();
    if (anew || !wanting)
        drop();
    if (wanting && !sink)
        speakFrom(fromMs);
    if (bool(sink) != speaking) {
        speaking = bool(sink);
        emit speakingChanged(speaking);
    }
}

bool PitchKeeper::wanted() const
{
    const QAudioOutput *output = playback.mediaPlayer()->audioOutput();
    return playback.rate() != 1.0 && playback.isPlaying() && !playback.audioTracks().isEmpty()
        && (playback.device() ? !playback.device()->readsMayWait() : playback.publicUrl().isLocalFile()) && output
        && !output->device().isNull();
}

void PitchKeeper::speakFrom(qint64 positionMs)
{
    const QAudioDevice device = playback.mediaPlayer()->audioOutput()->device();
    QAudioFormat format;
    format.setSampleRate(device.preferredFormat().sampleRate());
    format.setChannelCount(qMax(1, device.preferredFormat().channelCount()));
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return;
    TempoAudio::Request request;
    request.track = qMax(0, playback.activeAudioTrack());
    request.rate = playback.rate();
    request.startMs = positionMs;
    request.sampleRate = format.sampleRate();
    request.channels = format.channelCount();
    audio = playback.device() ? TempoAudio::openContainer(*playback.device(), request)
                              : TempoAudio::openFile(playback.publicUrl().toLocalFile(), request);
    if (!audio)
        return;
    stream = std::make_unique<TempoStream>(*audio, format.channelCount());
    stream->open(QIODevice::ReadOnly);
    sink = std::make_unique<QAudioSink>(device, format);
    sink->setBufferSize(format.bytesForDuration(sinkBufferUs));
    applyVolume();
    sink->start(stream.get());
    if (sink->error() != QAudio::NoError) {
        drop();
        return;
    }
    startedRate = request.rate;
    heardMs = double(positionMs);
    playedUs = 0;
    bend = 1.0;
    latencyMs.reset();
    follower = std::make_unique<DriftFollower>(driftCheckMs / 1000.0);
    driftCheck.start();
}

void PitchKeeper::drop()
{
    driftCheck.stop();
    // The sink stops pulling before what it pulls from goes. What it holds
    // is dropped, not played out: that sound belongs to where we were, and
    // some sinks wait on the application thread while it plays.
    if (sink)
        sink->reset();
    sink.reset();
    stream.reset();
    audio.reset();
    follower.reset();
}

void PitchKeeper::applyVolume()
{
    if (sink)
        sink->setVolume(playback.isMuted() ? 0.0 : playback.volume() / 100.0);
}

void PitchKeeper::checkDrift()
{
    const qint64 heldUs = sink->format().durationForBytes(sink->bufferSize() - sink->bytesFree());
    const qint64 nowPlayedUs = sink->processedUSecs() - heldUs;
    heardMs += double(nowPlayedUs - playedUs) / 1000.0 * startedRate * bend;
    playedUs = nowPlayedUs;
    const qint64 driftMs = qRound64(heardMs) - playback.position();
    if (!latencyMs) {
        latencyMs = driftMs;
        return;
    }
    // Counted in time heard: at 2x a medium's position moves (and jitters,
    // on some backends) twice as far for the same offset from the picture.
    const std::optional<double> nextBend = follower->factorFor(double(driftMs - *latencyMs) / startedRate);
    if (!nextBend || !audio->bendTempo(*nextBend))
        restartAt(playback.position());
    else
        bend = *nextBend;
}
