/*
 * Answers the MPRIS D-Bus interfaces for the player. Properties are read straight from the
 * Playback and PlaylistModel that the service holds; nothing is cached here. Commands such as
 * Next, Pause and OpenUri are put off with later until the D-Bus call has returned, then act on
 * the playback or emit a signal of the service for others to carry out. Seek and SetPosition move
 * within the medium at once, through moveTo, which also announces the jump. Times are microseconds
 * on the bus and milliseconds inside.
 */
#include "mprisadaptors.h"

#include "identity.h"
#include "mprisservice.h"
#include "remotelocation.h"
#include "playback.h"
#include "playlistmodel.h"

#include <QTimer>
#include <QUrl>

namespace {

constexpr qint64 usPerMs = 1000;

} // namespace

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), service(service)
{
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Cinevault");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral(CINEVAULT_APP_ID);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("webdav"),
            QStringLiteral("webdavs")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    // A trailing semicolon, as lists in desktop entries have, leaves no empty type.
    return QString::fromLatin1(CINEVAULT_MIME_TYPES).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void MprisRootAdaptor::Raise()
{
    // Emitted from the event loop, so the D-Bus call returns before the application reacts.
    QTimer::singleShot(0, service, &MprisService::raiseRequested);
}

void MprisRootAdaptor::Quit()
{
    QTimer::singleShot(0, service, &MprisService::quitRequested);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    switch (service->playback()->state()) {
    case QMediaPlayer::PlayingState:
        return QStringLiteral("Playing");
    case QMediaPlayer::PausedState:
        return QStringLiteral("Paused");
    case QMediaPlayer::StoppedState:
        break;
    }
    return QStringLiteral("Stopped");
}

QString MprisPlayerAdaptor::currentTrackId() const
{
    // The id is made from the row: row 2 ends in "track/2", and no current row gives the NoTrack
    // path of MPRIS.
    const int index = service->playlist()->currentRow();
    return index < 0 ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                     : QStringLiteral("/org/cinevault/Cinevault/track/%1").arg(index);
}

// The track id is there even with no title; length and URL are left out while unknown, rather than
// sent as 0 or empty.
QVariantMap MprisPlayerAdaptor::metadata() const
{
    const Playback *playback = service->playback();
    QVariantMap data{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(currentTrackId()))}};
    const QString name = playback->title();
    if (name.isEmpty())
        return data;
    // The file name, as the window's title shows it; for a container no more
    // than that: neither its path nor anything read from inside it.
    data.insert(QStringLiteral("xesam:title"), name);
    const qint64 durationMs = playback->duration();
    if (durationMs > 0)
        data.insert(QStringLiteral("mpris:length"), qlonglong(durationMs * usPerMs));
    const QUrl url = playback->publicUrl();
    if (!url.isEmpty())
        data.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    return data;
}

double MprisPlayerAdaptor::rate() const
{
    return service->playback()->rate();
}

// MPRIS has a rate of 0 act as Pause, so 0 is not passed on to Playback as a rate.
void MprisPlayerAdaptor::setRate(double rate)
{
    if (rate == 0.0)
        Pause();
    else
        service->playback()->setRate(rate);
}

double MprisPlayerAdaptor::minimumRate() const
{
    return Playback::minimumRate;
}

double MprisPlayerAdaptor::maximumRate() const
{
    return Playback::maximumRate;
}

double MprisPlayerAdaptor::volume() const
{
    return service->playback()->volume() / 100.0;
}

// Out-of-range values are clamped, not refused: 1.7 becomes 100, -0.2 becomes 0, and 0.254 becomes
// 25.
void MprisPlayerAdaptor::setVolume(double volume)
{
    // As the volume slider would: it also unmutes.
    service->playback()->setVolume(qRound(qBound(0.0, volume, 1.0) * 100));
}

QString MprisPlayerAdaptor::loopStatus() const
{
    switch (service->playlist()->repeat()) {
    case PlaylistModel::Repeat::One:
        return QStringLiteral("Track");
    case PlaylistModel::Repeat::All:
        return QStringLiteral("Playlist");
    case PlaylistModel::Repeat::Off:
        break;
    }
    return QStringLiteral("None");
}

void MprisPlayerAdaptor::setLoopStatus(const QString &status)
{
    // Anything else is not a loop status; it changes nothing.
    if (status == QLatin1String("None"))
        service->playlist()->setRepeat(PlaylistModel::Repeat::Off);
    else if (status == QLatin1String("Track"))
        service->playlist()->setRepeat(PlaylistModel::Repeat::One);
    else if (status == QLatin1String("Playlist"))
        service->playlist()->setRepeat(PlaylistModel::Repeat::All);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return service->playlist()->shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool shuffle)
{
    service->playlist()->setShuffle(shuffle);
}

qlonglong MprisPlayerAdaptor::position() const
{
    return service->playback()->position() * usPerMs;
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return service->playlist()->nextRow() >= 0;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return service->playlist()->previousRow() >= 0;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return service->playlist()->currentRow() >= 0;
}

bool MprisPlayerAdaptor::canPause() const
{
    return canPlay();
}

bool MprisPlayerAdaptor::canSeek() const
{
    const Playback *playback = service->playback();
    // A duration has to be known, because Seek and SetPosition compare their target with it.
    return playback->isSeekable() && playback->duration() > 0;
}

void MprisPlayerAdaptor::later(const std::function<void()> &command)
{
    // The service is the timer's context: a command still waiting when it is destroyed is dropped.
    QTimer::singleShot(0, service, command);
}

void MprisPlayerAdaptor::Next()
{
    MprisService *target = service;
    later([target] {
        // The row is looked up when the command runs, not when it was asked for, since the
        // playlist may have changed in between; without a next row nothing happens.
        if (const int next = target->playlist()->nextRow(); next >= 0)
            emit target->playRowRequested(next);
    });
}

void MprisPlayerAdaptor::Previous()
{
    MprisService *target = service;
    later([target] {
        if (const int previous = target->playlist()->previousRow(); previous >= 0)
            emit target->playRowRequested(previous);
    });
}

void MprisPlayerAdaptor::Pause()
{
    Playback *playback = service->playback();
    later([playback] {
        if (playback->isPlaying())
            playback->pause();
    });
}

void MprisPlayerAdaptor::PlayPause()
{
    later([target = service] { emit target->playPauseRequested(); });
}

void MprisPlayerAdaptor::Stop()
{
    Playback *playback = service->playback();
    later([playback] { playback->stop(); });
}

void MprisPlayerAdaptor::Play()
{
    MprisService *target = service;
    later([target] {
        // PlayPause sends the same signal, so it is held back while playing: Play must not pause.
        if (!target->playback()->isPlaying())
            emit target->playPauseRequested();
    });
}

void MprisPlayerAdaptor::moveTo(qint64 positionMs)
{
    // expectPosition comes before setPosition, so that the service knows the target before
    // playback moves.
    service->expectPosition(positionMs);
    service->playback()->setPosition(positionMs);
    emit Seeked(positionMs * usPerMs);
}

void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    if (!canSeek())
        return;
    const Playback *playback = service->playback();
    // Offsets are cut to whole milliseconds, towards zero: 1500 µs moves by 1 ms. From 5000 ms, an
    // offset of -8000000 µs gives -3000 and so 0.
    const qint64 target = qMax<qint64>(0, playback->position() + offsetUs / usPerMs);
    // Past the end behaves as Next.
    if (target > playback->duration())
        Next();
    else
        moveTo(target);
}

// Positions out of range are ignored, not clamped at 0 or passed to Next as in Seek: in a medium
// of 60000 ms, 61000000 µs does nothing, while exactly 60000000 µs is allowed.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs)
{
    // A request meant for an entry that is no longer current is stale.
    if (!canSeek() || trackId.path() != currentTrackId() || positionUs < 0
        || positionUs / usPerMs > service->playback()->duration())
        return;
    moveTo(positionUs / usPerMs);
}

void MprisPlayerAdaptor::OpenUri(const QString &uri)
{
    // Like a file opened while the player runs: local files and locations
    // on a server, added to the playlist and played.
    const QUrl url(uri, QUrl::StrictMode);
    // A local file goes on as a path and a remote location as the text received; another URI gives
    // an empty entry and is ignored.
    const QString entry = url.isLocalFile() ? url.toLocalFile() : remotelocation::isRemote(uri) ? uri : QString();
    if (entry.isEmpty())
        return;
    later([target = service, entry] { emit target->openRequested(entry); });
}
