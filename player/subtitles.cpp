/*
 * Holds one choice of subtitles and keeps the current text in step with playback. A new choice is
 * stored by choose, a new text by setText. The text has two origins: if cues has entries, it is
 * looked up by position; if a track is chosen and cues is empty, it is what the video sink
 * delivers. Files are read when chosen, tracks by a probe that may finish after the choice, so its
 * result is applied when it arrives.
 */
#include "subtitles.h"

#include "embeddedcues.h"
#include "encrypteddevice.h"
#include "mediumprobe.h"
#include "playback.h"
#include "remotelocation.h"
#include "subtitlefile.h"
#include "subtitlefinder.h"

#include <QVideoSink>

Subtitles::Subtitles(Playback *playback, QVideoSink *sink, Reader reader, QObject *parent)
    : QObject(parent), playback(playback), reader(std::move(reader))
{
    connect(playback, &Playback::subtitleTracksChanged, this, &Subtitles::followTracks);
    connect(sink, &QVideoSink::subtitleTextChanged, this, [this](const QString &text) {
        // Where the player has its own cues for the track, the sink's text is ignored, or the two
        // would overwrite each other.
        if (chosenSource == Source::Track && cues.isEmpty())
            setText(plainCueText(text));
    });
    connect(playback, &Playback::positionChanged, this, &Subtitles::followPosition);
    if (embeddedcues::readByPlayer) {
        embedded = new MediumProbe(
            [](QIODevice &medium, const std::atomic<bool> &cancelled) {
                const QList<embeddedcues::Track> tracks = embeddedcues::read(medium, cancelled);
                return tracks.isEmpty() ? QVariant() : QVariant::fromValue(tracks);
            },
            this);
        connect(embedded, &MediumProbe::known, this, [this] {
            // Tracks the backend did not list may join the list.
            followTracks();
            if (chosenSource != Source::Track)
                return;
            // A track chosen before the reading was done has run on the sink's text so far; from
            // here its cues take over.
            cues = trackCues();
            if (!cues.isEmpty())
                setText(cues.textAt(this->playback->position()));
        });
    }
}

void Subtitles::setMedium(const QString &path, const QString &storedName)
{
    found = path.isEmpty() ? QStringList() : subtitlefinder::beside(path, storedName);
    if (embedded) {
        // Not from a server: a track's samples are spread over the whole file.
        if (path.isEmpty() || remotelocation::isRemote(path))
            embedded->forget();
        else if (const EncryptedDevice *device = playback->device())
            embedded->probeContainer(*device);
        else
            embedded->probeFile(path);
    }
    // Counted before choose, whose followTracks then finds no difference; listChanged comes once,
    // below.
    trackCount = tracks().size();
    choose(Source::None, -1);
    emit listChanged();
    for (int i = 0; i < found.size(); ++i) {
        if (chooseFile(i))
            break;
    }
}

void Subtitles::chooseNone()
{
    choose(Source::None, -1);
}

void Subtitles::chooseTrack(int index)
{
    if (index >= 0 && index < tracks().size())
        choose(Source::Track, index);
}

bool Subtitles::chooseFile(int index)
{
    if (index < 0 || index >= found.size())
        return false;
    const std::optional<QByteArray> bytes = reader(found.at(index));
    std::optional<subtitlefile::Contents> read = bytes ? subtitlefile::read(*bytes) : std::nullopt;
    if (!read)
        return false;
    cues = std::move(read->cues);
    script = std::move(read->assScript);
    choose(Source::File, index);
    return true;
}

bool Subtitles::addFile(const QString &path)
{
    // A file stays listed even if it then proves unreadable, and listChanged precedes the choice
    // so that a listener has the entry when choiceChanged arrives.
    qsizetype at = found.indexOf(path);
    if (at < 0) {
        found << path;
        at = found.size() - 1;
        emit listChanged();
    }
    return chooseFile(int(at));
}

void Subtitles::cycle()
{
    // Tracks first, then files, in one row of choices after "none".
    const int tracks = int(this->tracks().size());
    const int total = tracks + int(found.size());
    if (total == 0)
        return;
    // Position in the row: with 2 tracks and 3 files, file 0 is 2, so the next try is 3, file 1;
    // after file 2 at 4 comes none. A file that cannot be read is passed over.
    const int current = chosenSource == Source::Track ? chosenIndex
        : chosenSource == Source::File                ? tracks + chosenIndex
                                                      : -1;
    for (int next = current + 1; next < total; ++next) {
        if (next < tracks) {
            chooseTrack(next);
            return;
        }
        if (chooseFile(next - tracks))
            return;
    }
    chooseNone();
}

void Subtitles::choose(Source source, int index)
{
    followTracks();
    // Set before trackCues below, which reads chosenIndex.
    chosenSource = source;
    chosenIndex = index;
    if (source != Source::File) {
        cues = source == Source::Track ? trackCues() : SubtitleCues();
        script.clear();
    }
    // When the list is the player's own reading, its indices mean nothing to the backend: if that
    // listed 1 track and 2 were read, choosing index 1 passes -1.
    playback->setActiveSubtitleTrack(source == Source::Track && !readTracksListed() ? index : -1);
    setText(cues.textAt(playback->position()));
    emit assScriptChanged(script);
    emit choiceChanged();
}

void Subtitles::setText(const QString &text)
{
    if (text == currentText)
        return;
    currentText = text;
    emit textChanged(text);
}

void Subtitles::followTracks()
{
    const qsizetype count = tracks().size();
    if (count == trackCount)
        return;
    // Stored before chooseNone, which leads back here through choose: with the old count the two
    // would call each other without end.
    trackCount = count;
    // A track that went with its medium is no choice any more.
    if (chosenSource == Source::Track && chosenIndex >= count)
        chooseNone();
    emit listChanged();
}

void Subtitles::followPosition(qint64 positionMs)
{
    // Qt 6.4's GStreamer backend may add a text stream after it has told of
    // the medium's tracks, and not tell again.
    followTracks();
    // With no cues the text of a track is the sink's, and setting it here would wipe it at each
    // step.
    if (!cues.isEmpty())
        setText(cues.textAt(positionMs));
}

QList<embeddedcues::Track> Subtitles::readTracks() const
{
    return embedded ? embedded->result().value<QList<embeddedcues::Track>>() : QList<embeddedcues::Track>();
}

bool Subtitles::readTracksListed() const
{
    return readTracks().size() > playback->subtitleTracks().size();
}

QList<QMediaMetaData> Subtitles::tracks() const
{
    if (!readTracksListed())
        return playback->subtitleTracks();
    QList<QMediaMetaData> listed;
    for (const embeddedcues::Track &track : readTracks()) {
        QMediaMetaData data;
        data.insert(QMediaMetaData::Language, QVariant::fromValue(track.language));
        data.insert(QMediaMetaData::Title, track.title);
        listed << data;
    }
    return listed;
}

SubtitleCues Subtitles::trackCues() const
{
    const QList<embeddedcues::Track> read = readTracks();
    // The streams read are the backend's tracks, in the same order, when
    // there are as many; or the only ones, when the backend listed fewer.
    const bool same = read.size() == playback->subtitleTracks().size() || readTracksListed();
    // With 1 stream read and 3 listed by the backend it is unknown which one was read, so no cues
    // are given and the sink's text is used.
    return same && chosenIndex >= 0 && chosenIndex < read.size() ? read.at(chosenIndex).cues : SubtitleCues();
}
