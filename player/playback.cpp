#include "playback.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "mediumprobe.h"
#include "memorysource.h"
#if QT_VERSION < QT_VERSION_CHECK(6, 10, 0)
#include "pitchkeeper.h"
#endif
#include "printablename.h"
#include "remotelocation.h"
#include "vcrypt.h"

#include <QAudioOutput>

namespace {

// Each track's language from the headers, where the backend gave none; only
// when both count as many tracks, which are then the same in the same order.
QList<QMediaMetaData> withLanguages(QList<QMediaMetaData> tracks, const QList<QLocale::Language> &languages)
{
    if (tracks.size() != languages.size())
        return tracks;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const auto given = tracks.at(i).value(QMediaMetaData::Language).value<QLocale::Language>();
        if ((given == QLocale::AnyLanguage || given == QLocale::C) && languages.at(i) != QLocale::AnyLanguage)
            tracks[i].insert(QMediaMetaData::Language, QVariant::fromValue(languages.at(i)));
    }
    return tracks;
}

} // namespace

Playback::Playback(QObject *parent)
    : QObject(parent), player(new QMediaPlayer(this)), audio(new QAudioOutput(this)),
      streamProbe(new MediumProbe(
          [](QIODevice &medium, const std::atomic<bool> &cancelled) {
              const mediastreams::Streams streams = mediastreams::probe(medium, cancelled);
              return streams.audio.isEmpty() && streams.subtitles.isEmpty() ? QVariant() : QVariant::fromValue(streams);
          },
          this))
{
    player->setObjectName(QStringLiteral("playbackPlayer"));
    player->setAudioOutput(audio);
    decrypting.setPlayer(player);
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
    // Faster or slower speech keeps its voice where the backend can.
    player->setPitchCompensation(true);
#else
    // Where it cannot, our own sound speaks instead of the backend's.
    keeper = new PitchKeeper(*this);
    connect(keeper, &PitchKeeper::speakingChanged, this, &Playback::applyVolume);
#endif
    applyVolume();

    connect(player, &QMediaPlayer::playbackStateChanged, this, &Playback::stateChanged);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &Playback::mediaStatusChanged);
    connect(player, &QMediaPlayer::positionChanged, this, &Playback::positionChanged);
    connect(player, &QMediaPlayer::durationChanged, this, &Playback::durationChanged);
    // A rate set before the medium could seek, or kept from the previous
    // entry, takes effect only now; before anyone is told, so that a seek
    // made then (the resume position) is not undone.
    connect(player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable)
            applyRate();
    });
    connect(player, &QMediaPlayer::seekableChanged, this, &Playback::seekableChanged);
    connect(player, &QMediaPlayer::tracksChanged, this, &Playback::probeWhenTracksKnown);
    connect(player, &QMediaPlayer::tracksChanged, this, &Playback::audioTracksChanged);
    connect(player, &QMediaPlayer::activeTracksChanged, this, &Playback::activeAudioTrackChanged);
    connect(player, &QMediaPlayer::tracksChanged, this, &Playback::subtitleTracksChanged);
    connect(player, &QMediaPlayer::hasVideoChanged, this, &Playback::hasVideoChanged);
    connect(audio, &QAudioOutput::mutedChanged, this, &Playback::mutedChanged);
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &errorString) { backendFailed(errorString); });
    connect(streamProbe, &MediumProbe::known, this, &Playback::streamsKnown);
}

Playback::~Playback()
{
    // The player lets go of its source before the device that feeds it goes.
    player->disconnect(this);
    decrypting.deletePlayer();
}

void Playback::begin(const QString &title)
{
    streamProbe->forget();
    probedSource.clear();
    decrypting.release();
    clearError();
    currentTitle = title;
    emit mediaChanged();
}

void Playback::playFile(const QString &path)
{
    playUrl(QUrl::fromLocalFile(path));
}

void Playback::playUrl(const QUrl &url)
{
    player->setSource(url);
}

void Playback::playDevice(EncryptedDevice *device)
{
    decrypting.attach(device, this, [this](const QString &errorKey) {
        // A chunk that fails its check while playing cannot be retried the
        // way a passphrase can: it has its own words.
        fail(errorKey == QLatin1String(vcrypt::error::auth) ? QStringLiteral("encrypted.damaged")
                                                            : errortext::playbackTextKey(errorKey));
    });
}

void Playback::unload()
{
    decrypting.release();
    clearError();
    if (currentTitle.isEmpty())
        return;
    currentTitle.clear();
    emit mediaChanged();
}

bool Playback::hasSource() const
{
    return !player->source().isEmpty() || decrypting;
}

QUrl Playback::publicUrl() const
{
    const QUrl source = player->source();
    return !decrypting && source.isLocalFile() ? source : QUrl();
}

bool Playback::isAvailable() const
{
    return player->isAvailable();
}

QMediaPlayer::PlaybackState Playback::state() const
{
    return player->playbackState();
}

QMediaPlayer::MediaStatus Playback::mediaStatus() const
{
    return player->mediaStatus();
}

bool Playback::hasVideo() const
{
    return player->hasVideo();
}

bool Playback::isSeekable() const
{
    return player->isSeekable();
}

qint64 Playback::position() const
{
    return player->position();
}

qint64 Playback::duration() const
{
    return player->duration();
}

void Playback::play()
{
    player->play();
}

void Playback::pause()
{
    player->pause();
}

void Playback::stop()
{
    player->stop();
}

void Playback::setPosition(qint64 positionMs)
{
    player->setPosition(positionMs);
#if QT_VERSION < QT_VERSION_CHECK(6, 10, 0)
    keeper->restartAt(positionMs);
#endif
}

void Playback::setVolume(int volume)
{
    const int bounded = qBound(0, volume, 100);
    if (bounded != currentVolume) {
        currentVolume = bounded;
        applyVolume();
        emit volumeChanged(bounded);
    }
    setMuted(false);
}

void Playback::applyVolume()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 10, 0)
    // The backend is silent while our own sound speaks for it.
    if (keeper->isSpeaking()) {
        audio->setVolume(0.0f);
        return;
    }
#endif
    audio->setVolume(float(currentVolume / 100.0));
}

bool Playback::isMuted() const
{
    return audio->isMuted();
}

void Playback::setMuted(bool muted)
{
    audio->setMuted(muted);
}

void Playback::setRate(double rate)
{
    const double bounded = qBound(minimumRate, rate, maximumRate);
    if (qIsNaN(rate) || bounded == currentRate)
        return;
    currentRate = bounded;
    player->setPlaybackRate(bounded);
    emit rateChanged(bounded);
}

void Playback::applyRate()
{
    // The GStreamer backend keeps reporting the rate of the previous medium
    // while the new one plays at normal speed, and ignores a rate equal to
    // the one it reports: another value first makes it apply the rate anew.
    if (currentRate != 1.0)
        player->setPlaybackRate(1.0);
    player->setPlaybackRate(currentRate);
}

mediastreams::Streams Playback::streams() const
{
    return streamProbe->result().value<mediastreams::Streams>();
}

void Playback::probeWhenTracksKnown()
{
    // Tracks may be told again for the same source, or still for the one
    // before while the next is set.
    const EncryptedDevice *device = decrypting.get();
    const QUrl file = publicUrl();
    const QString source = device ? QString::asprintf("%p", static_cast<const void *>(device)) : file.toString();
    if ((player->audioTracks().isEmpty() && player->subtitleTracks().isEmpty()) || source == probedSource)
        return;
    probedSource = source;
    // A local file or a container (wherever its bytes come from); a plain
    // medium streamed from a server is read by the backend alone.
    if (device)
        streamProbe->probeContainer(*device);
    else if (file.isLocalFile())
        streamProbe->probeFile(file.toLocalFile());
    else
        streamProbe->forget();
}

QList<QMediaMetaData> Playback::audioTracks() const
{
    QList<QLocale::Language> languages;
    for (const mediastreams::Audio &stream : streams().audio)
        languages << stream.language;
    return withLanguages(player->audioTracks(), languages);
}

int Playback::activeAudioTrack() const
{
    return player->activeAudioTrack();
}

void Playback::setActiveAudioTrack(int index)
{
    if (index < 0 || index >= player->audioTracks().size() || index == player->activeAudioTrack())
        return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Qt 6.4's GStreamer backend keeps its audio converter set up for the
    // old track's channels and crashes on the new one's. Without a track for
    // a moment, the audio output is taken down and built anew; built while
    // playing, it would stay paused and hold everything up, so playback
    // pauses around the switch and plays on from the same place.
    const bool playing = isPlaying();
    if (playing)
        player->pause();
    player->setActiveAudioTrack(-1);
    player->setActiveAudioTrack(index);
    if (playing)
        player->play();
#else
    player->setActiveAudioTrack(index);
#endif
}

QList<QMediaMetaData> Playback::subtitleTracks() const
{
    return withLanguages(player->subtitleTracks(), streams().subtitles);
}

int Playback::activeSubtitleTrack() const
{
    return player->activeSubtitleTrack();
}

void Playback::setActiveSubtitleTrack(int index)
{
    if (index >= player->subtitleTracks().size() || qMax(index, -1) == player->activeSubtitleTrack())
        return;
    player->setActiveSubtitleTrack(qMax(index, -1));
}

void Playback::fail(const QString &key)
{
    failureKey = key;
    failureDetail.clear();
    // The player keeps a failed device, which refuses further reads.
    player->stop();
    emit errorChanged();
}

void Playback::backendFailed(const QString &errorString)
{
    // A failure of the source before, told after the next was given.
    if (errorString.isEmpty() || MemorySource::isFromOtherSource(player, errorString))
        return;
    // A reason recorded by the encrypted playback wins over the backend's
    // text, which may quote the medium's name. Without one, the passphrase
    // was right and every chunk read so far was authentic: the backend's
    // "could not open file" would send the user looking for a damaged
    // container.
    if (failureKey.isEmpty() && decrypting)
        failureKey = QStringLiteral("encrypted.unplayable");
    // The backend's words may quote the address of a medium on a server.
    failureDetail = failureKey.isEmpty()
        ? vcrypt::printableName(remotelocation::withoutCredentials(errorString, player->source()))
        : QString();
    // The backend may stay in its playing state on a medium it cannot play;
    // Play must be offered again.
    player->stop();
    emit errorChanged();
}

void Playback::clearError()
{
    if (!hasError())
        return;
    failureKey.clear();
    failureDetail.clear();
    emit errorChanged();
}

void Playback::setVideoSink(QVideoSink *sink)
{
    player->setVideoSink(sink);
}
