#pragma once

#include "embeddedcues.h"
#include "subtitlecues.h"

#include <QByteArray>
#include <QMediaMetaData>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class MediumProbe;
class Playback;
class QVideoSink;

// Which subtitles show, and their current text: one of the medium's own
// tracks (its text comes from the backend through the video sink, or from
// the player's own reading where the backend times it wrongly), one of
// the subtitle files found beside it or added, or none. The first file
// found is shown when a medium starts; the medium's tracks stay off until
// chosen, as the backends leave them.
class Subtitles : public QObject
{
    Q_OBJECT

public:
    enum class Source { None, Track, File };
    // The bytes of a subtitle file: read from disk, or a container's
    // plaintext; nothing when they cannot be had (the reader says why).
    using Reader = std::function<std::optional<QByteArray>(const QString &path)>;

    Subtitles(Playback *playback, QVideoSink *sink, Reader reader, QObject *parent = nullptr);

    // A new medium at path (a container's stored name gives a second base
    // name): the files beside it are found, and the first shown. An empty
    // path forgets them.
    void setMedium(const QString &path, const QString &storedName = QString());
    QStringList files() const { return found; }
    // The medium's own tracks: the backend's, or those the player read where
    // the backend listed fewer.
    QList<QMediaMetaData> tracks() const;
    Source source() const { return chosenSource; }
    // The index of the track or file shown; -1 with Source::None.
    int index() const { return chosenIndex; }
    QString text() const { return currentText; }
    // The ASS/SSA file shown, whole, to be drawn with its styles; empty
    // for anything else (the text alone is drawn then).
    QByteArray assScript() const { return script; }

    void chooseNone();
    void chooseTrack(int index);
    // False when the file cannot be read or holds no subtitles; the choice stays.
    bool chooseFile(int index);
    // Lists the file (once) and shows it; false as chooseFile.
    bool addFile(const QString &path);
    // Off, then each track, then each file, then off again.
    void cycle();
    // Lists the medium's tracks anew when their number changed.
    void followTracks();

signals:
    // The tracks or files listed changed.
    void listChanged();
    void choiceChanged();
    void textChanged(const QString &text);
    void assScriptChanged(const QByteArray &script);

private:
    void choose(Source source, int index);
    void setText(const QString &text);
    void followPosition(qint64 positionMs);
    // The tracks the player read itself; empty where it reads none.
    QList<embeddedcues::Track> readTracks() const;
    bool readTracksListed() const;
    // The chosen track's cues as the player read them; none when it did not.
    SubtitleCues trackCues() const;

    Playback *playback;
    Reader reader;
    MediumProbe *embedded = nullptr;
    QStringList found;
    // What shows by the position: a file's cues, or a track's read by the player.
    SubtitleCues cues;
    QByteArray script;
    Source chosenSource = Source::None;
    int chosenIndex = -1;
    qsizetype trackCount = 0;
    QString currentText;
};
