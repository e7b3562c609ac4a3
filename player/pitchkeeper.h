#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class DriftFollower;
class Playback;
class QAudioSink;
class QIODevice;
class TempoAudio;

// While playback runs faster or slower than normal, speaks the medium's
// audio at its own pitch through a sink of its own on the same output, at
// the user's volume; the playback silences its backend while this speaks.
// It starts anew from the playback's position whenever that jumps, the
// rate or the audio track changes; a picture that runs a little off the
// rate it follows by bending its tempo, and starts anew only when it ran
// too far from it.
// A medium on a server keeps the backend's sound: its reads may wait, and
// this reads on the application thread.
class PitchKeeper : public QObject
{
    Q_OBJECT

public:
    explicit PitchKeeper(Playback &playback);
    ~PitchKeeper() override;

    bool isSpeaking() const { return speaking; }
    // The playback was sent to positionMs.
    void restartAt(qint64 positionMs);

signals:
    void speakingChanged(bool speaking);

private:
    void follow(bool anew, qint64 fromMs);
    bool wanted() const;
    void speakFrom(qint64 positionMs);
    void drop();
    void applyVolume();
    void checkDrift();

    Playback &playback;
    std::unique_ptr<TempoAudio> audio;
    std::unique_ptr<QIODevice> stream;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<DriftFollower> follower;
    QTimer driftCheck;
    double startedRate = 1.0;
    // Where our sound is heard, in the medium's time, as of playedUs of it
    // out of the sink; and the tempo bend it has been speaking at since.
    double heardMs = 0;
    qint64 playedUs = 0;
    double bend = 1.0;
    // How far our sound ran from the picture at the first look: the output's
    // own latency, which some audio systems count as processed already.
    std::optional<qint64> latencyMs;
    bool speaking = false;
};
