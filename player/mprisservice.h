#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

class MprisPlayerAdaptor;
class Playback;
class PlaylistModel;

// The player on the session bus as an MPRIS 2 media player, so that media
// keys and the desktop's media controls drive it. Without a session bus it
// does nothing and says nothing. It reads and drives playback and the
// playlist; what needs the window (playing another entry, which may ask for a
// passphrase, raising it, quitting) it asks for with a signal. It must go
// before the objects it serves.
class MprisService : public QObject
{
    Q_OBJECT

public:
    static constexpr char objectPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char playerInterface[] = "org.mpris.MediaPlayer2.Player";

    MprisService(Playback *playback, PlaylistModel *playlist);
    ~MprisService() override;

    Playback *playback() const { return media; }
    PlaylistModel *playlist() const { return entries; }
    // The well-known name taken on the bus; empty when not registered.
    QString serviceName() const { return registeredName; }

    // Sends PropertiesChanged for the player properties that differ from the
    // last values sent (Position excepted, which clients poll); the changes
    // of one event-loop pass go out together.
    void schedulePublish();
    // A seek the bus asked for: it is announced by the caller, not taken for
    // a jump of the window's own.
    void expectPosition(qint64 positionMs);

signals:
    void raiseRequested();
    void quitRequested();
    void playPauseRequested();
    void playRowRequested(int row);
    // A local file to play in place of the playlist.
    void openRequested(const QString &path);

private:
    // The player properties that differ from the last values taken.
    QVariantMap takeChanges();
    void publish();
    // Announces Seeked when the position moves otherwise than playing at
    // the current speed moves it (the slider, the arrow keys), so that the
    // desktop's position display follows.
    void followPosition(qint64 positionMs);

    Playback *media;
    PlaylistModel *entries;
    MprisPlayerAdaptor *playerAdaptor;
    QString registeredName;
    QVariantMap published;
    bool publishPending = false;
    qint64 lastPositionMs = -1;
    QElapsedTimer positionClock;
};
