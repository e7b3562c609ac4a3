#pragma once

#include "mediastreams.h"
#include "playerdevice.h"

#include <QList>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QUrl>

class EncryptedDevice;
class MediumProbe;
class PitchKeeper;
class QAudioOutput;
class QVideoSink;

// What plays and how it plays: the main media player, its audio output, the
// decrypting device that may feed it, and the error that stopped it. The
// controls, the window title, the status bubble and the media-controls
// service follow its signals; none of them keeps playback state of its own.
class Playback : public QObject
{
    Q_OBJECT

public:
    explicit Playback(QObject *parent = nullptr);
    ~Playback() override;

    // --- what plays
    // Unloads what played and names what comes next; its source follows
    // with playFile or playDevice (or never, when its passphrase is not given).
    void begin(const QString &title);
    void playFile(const QString &path);
    // A medium the backend streams from a server.
    void playUrl(const QUrl &url);
    // Takes the unlocked device over; its failures stop playback.
    void playDevice(EncryptedDevice *device);
    // Nothing is current any more.
    void unload();
    QString title() const { return currentTitle; }
    bool hasSource() const;
    // The local file that plays; empty for a container, whose path is private.
    QUrl publicUrl() const;
    // The device that decrypts what plays, or null.
    EncryptedDevice *device() const { return decrypting.get(); }
    // Whether a media backend is there to play anything.
    bool isAvailable() const;

    // --- how it plays
    QMediaPlayer::PlaybackState state() const;
    QMediaPlayer::MediaStatus mediaStatus() const;
    bool isPlaying() const { return state() == QMediaPlayer::PlayingState; }
    bool hasVideo() const;
    bool isSeekable() const;
    qint64 position() const;
    qint64 duration() const;
    void play();
    void pause();
    void stop();
    void setPosition(qint64 positionMs);

    // --- volume, 0 to 100
    int volume() const { return currentVolume; }
    // Setting the volume unmutes.
    void setVolume(int volume);
    bool isMuted() const;
    void setMuted(bool muted);

    // --- speed, a factor of the normal one; it stays when another entry plays
    static constexpr double minimumRate = 0.25;
    static constexpr double maximumRate = 4.0;
    double rate() const { return currentRate; }
    // Bounded to the range above.
    void setRate(double rate);

    // --- what the medium's headers add to the backend's tracks, read beside
    // playback once the backend tells of them; empty until then
    mediastreams::Streams streams() const;

    // --- the medium's audio tracks, as the backend describes them, with the
    // language from the headers where the backend gives none
    QList<QMediaMetaData> audioTracks() const;
    // The index of the track heard, or -1.
    int activeAudioTrack() const;
    void setActiveAudioTrack(int index);

    // --- the medium's subtitle tracks, as the backend describes them, with
    // the language as above
    QList<QMediaMetaData> subtitleTracks() const;
    // The index of the track shown, or -1 for none.
    int activeSubtitleTrack() const;
    // -1 shows none.
    void setActiveSubtitleTrack(int index);

    // --- errors
    // The catalogue key of what stopped playback, empty when the backend's
    // own words (errorDetail) say it or when nothing failed.
    QString errorKey() const { return failureKey; }
    QString errorDetail() const { return failureDetail; }
    bool hasError() const { return !failureKey.isEmpty() || !failureDetail.isEmpty(); }
    // Stops playback for the reason the key names.
    void fail(const QString &key);

    // Where the pictures go.
    void setVideoSink(QVideoSink *sink);
    // The player itself, for what must speak to it directly: the tests, and
    // the teardown order of the window.
    QMediaPlayer *mediaPlayer() const { return player; }

signals:
    void mediaChanged();
    void stateChanged(QMediaPlayer::PlaybackState state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void seekableChanged(bool seekable);
    void hasVideoChanged(bool hasVideo);
    void volumeChanged(int volume);
    void mutedChanged(bool muted);
    void rateChanged(double rate);
    // The medium's tracks are known, or are gone with it.
    void audioTracksChanged();
    void activeAudioTrackChanged();
    void subtitleTracksChanged();
    // What the medium's headers add to its tracks is known.
    void streamsKnown();
    // The error was set or cleared.
    void errorChanged();

private:
    void clearError();
    void backendFailed(const QString &errorString);
    void applyRate();
    void applyVolume();
    void probeWhenTracksKnown();

    QMediaPlayer *player;
    QAudioOutput *audio;
#if QT_VERSION < QT_VERSION_CHECK(6, 10, 0)
    PitchKeeper *keeper;
#endif
    PlayerDevice decrypting;
    MediumProbe *streamProbe;
    // Which source was probed last: a device's address or a file's URL.
    QString probedSource;
    QString currentTitle;
    QString failureKey;
    QString failureDetail;
    int currentVolume = 70;
    double currentRate = 1.0;
};
