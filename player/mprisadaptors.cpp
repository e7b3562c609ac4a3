#include "mprisadaptors.h"

#include "identity.h"
#include "mprisservice.h"
#include "playerwindow.h"
#include "playlistmodel.h"

#include <QMediaPlayer>
#include <QSlider>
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
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return QString::fromLatin1(CINEVAULT_MIME_TYPES).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void MprisRootAdaptor::Raise()
{
    PlayerWindow *window = service->window();
    QTimer::singleShot(0, window, [window] {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });
}

void MprisRootAdaptor::Quit()
{
    // close() is refused while the window is busy, as from its close button.
    QTimer::singleShot(0, service->window(), &QWidget::close);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), service(service)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    switch (service->window()->playbackPlayer->playbackState()) {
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
    const int index = service->window()->playlistModel->currentRow();
    return index < 0 ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                     : QStringLiteral("/org/cinevault/Cinevault/track/%1").arg(index);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    const PlayerWindow *window = service->window();
    QVariantMap data{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(currentTrackId()))}};
    const QString name = window->playlistModel->currentName();
    if (name.isEmpty())
        return data;
    // The file name, as the window's title shows it; for a container no more
    // than that: neither its path nor anything read from inside it.
    data.insert(QStringLiteral("xesam:title"), name);
    const qint64 durationMs = window->playbackPlayer->duration();
    if (durationMs > 0)
        data.insert(QStringLiteral("mpris:length"), qlonglong(durationMs * usPerMs));
    const QUrl source = window->playbackPlayer->source();
    if (!window->playbackDevice && source.isLocalFile())
        data.insert(QStringLiteral("xesam:url"), source.toString(QUrl::FullyEncoded));
    return data;
}

double MprisPlayerAdaptor::volume() const
{
    return service->window()->volumeSlider->value() / 100.0;
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    // Through the slider, so the window's own rules apply (it also unmutes).
    service->window()->volumeSlider->setValue(qRound(qBound(0.0, volume, 1.0) * 100));
}

qlonglong MprisPlayerAdaptor::position() const
{
    return service->window()->playbackPlayer->position() * usPerMs;
}

bool MprisPlayerAdaptor::canGoNext() const
{
    const PlaylistModel *entries = service->window()->playlistModel;
    return entries->contains(entries->currentRow() + 1);
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return service->window()->playlistModel->currentRow() > 0;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return service->window()->playlistModel->currentRow() >= 0;
}

bool MprisPlayerAdaptor::canPause() const
{
    return canPlay();
}

bool MprisPlayerAdaptor::canSeek() const
{
    const QMediaPlayer *player = service->window()->playbackPlayer;
    return player->isSeekable() && player->duration() > 0;
}

void MprisPlayerAdaptor::later(const std::function<void()> &command)
{
    QTimer::singleShot(0, service->window(), command);
}

void MprisPlayerAdaptor::Next()
{
    PlayerWindow *window = service->window();
    later([window] { window->playIndex(window->playlistModel->currentRow() + 1, -1); });
}

void MprisPlayerAdaptor::Previous()
{
    PlayerWindow *window = service->window();
    later([window] {
        const int previous = window->playlistModel->currentRow() - 1;
        if (previous >= 0)
            window->playIndex(previous, -1);
    });
}

void MprisPlayerAdaptor::Pause()
{
    QMediaPlayer *player = service->window()->playbackPlayer;
    later([player] {
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->pause();
    });
}

void MprisPlayerAdaptor::PlayPause()
{
    PlayerWindow *window = service->window();
    later([window] { window->togglePlayback(); });
}

void MprisPlayerAdaptor::Stop()
{
    QMediaPlayer *player = service->window()->playbackPlayer;
    later([player] { player->stop(); });
}

void MprisPlayerAdaptor::Play()
{
    PlayerWindow *window = service->window();
    later([window] {
        if (window->playbackPlayer->playbackState() != QMediaPlayer::PlayingState)
            window->togglePlayback();
    });
}

void MprisPlayerAdaptor::moveTo(qint64 positionMs)
{
    service->expectPosition(positionMs);
    service->window()->playbackPlayer->setPosition(positionMs);
    emit Seeked(positionMs * usPerMs);
}

void MprisPlayerAdaptor::Seek(qlonglong offsetUs)
{
    if (!canSeek())
        return;
    const QMediaPlayer *player = service->window()->playbackPlayer;
    const qint64 target = qMax<qint64>(0, player->position() + offsetUs / usPerMs);
    // Past the end behaves as Next.
    if (target > player->duration())
        Next();
    else
        moveTo(target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong positionUs)
{
    // A request meant for an entry that is no longer current is stale.
    if (!canSeek() || trackId.path() != currentTrackId() || positionUs < 0
        || positionUs / usPerMs > service->window()->playbackPlayer->duration())
        return;
    moveTo(positionUs / usPerMs);
}

void MprisPlayerAdaptor::OpenUri(const QString &uri)
{
    // Like a file named on the command line: local files only, replace mode.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isLocalFile())
        return;
    PlayerWindow *window = service->window();
    const QString path = url.toLocalFile();
    later([window, path] { window->openFiles({path}, false); });
}
