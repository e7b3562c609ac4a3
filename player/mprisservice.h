#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

class MprisPlayerAdaptor;
class PlayerWindow;

// The player on the session bus as an MPRIS 2 media player, so that media
// keys and the desktop's media controls drive it. Without a session bus it
// does nothing and says nothing. It must go before the window it serves.
class MprisService : public QObject
{
    Q_OBJECT

public:
    static constexpr char objectPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char playerInterface[] = "org.mpris.MediaPlayer2.Player";

    explicit MprisService(PlayerWindow *window);
    ~MprisService() override;

    PlayerWindow *window() const { return player; }
    // The well-known name taken on the bus; empty when not registered.
    QString serviceName() const { return registeredName; }

    // Sends PropertiesChanged for the player properties that differ from the
    // last values sent (Position excepted, which clients poll); the changes
    // of one event-loop pass go out together.
    void schedulePublish();
    // A seek the bus asked for: it is announced by the caller, not taken for
    // a jump of the window's own.
    void expectPosition(qint64 positionMs);

private:
    // The player properties that differ from the last values taken.
    QVariantMap takeChanges();
    void publish();
    // Announces Seeked when the position moves otherwise than playing at
    // normal speed moves it (the slider, the arrow keys), so that the
    // desktop's position display follows.
    void followPosition(qint64 positionMs);

    PlayerWindow *player;
    MprisPlayerAdaptor *playerAdaptor;
    QString registeredName;
    QVariantMap published;
    bool publishPending = false;
    qint64 lastPositionMs = -1;
    QElapsedTimer positionClock;
};
