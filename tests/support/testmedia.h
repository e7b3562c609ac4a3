#pragma once

#include <QList>
#include <QSize>
#include <QString>

// Generates a short test clip with ffmpeg's lavfi sources (a moving test
// pattern and a sine tone) and returns its path, or an empty string when
// ffmpeg is missing or fails. Clips are cached per process by their arguments.
QString makeClip(const QString &directory, const QString &fileName, int seconds,
                 QSize size = QSize(320, 240), bool withAudio = true);
// A sound without a picture (a sine tone, AAC), made like makeClip.
QString makeAudioClip(const QString &directory, const QString &fileName, int seconds);
// A clip whose stream asks to be shown turned clockwise by degrees (a phone
// held upright): 320x180 as stored, its top half white and its bottom half
// black. Empty on failure.
QString makeTurnedClip(const QString &directory, const QString &fileName, int degrees);
// The first frame of a clip as ffmpeg shows it (turned as its stream asks),
// as a PNG file beside the clip; empty on failure.
QString ffmpegFirstFrame(const QString &clip);
// A Matroska film with two audio tracks: English in stereo, then French in
// mono titled "Commentaire". Made like makeClip.
QString makeTwoTrackClip(const QString &directory, const QString &fileName, int seconds);
// A sound without a picture in an MPEG transport stream, whose headers do
// not tell the channels: a 5.1 track (AC-3), then a 7.1 one (AAC). Made
// like makeClip.
QString makeSurroundClip(const QString &directory, const QString &fileName, int seconds);
// A black 320x240 clip without sound; with subtitleFile, that file muxed in
// as a subtitle track in codec (srt into Matroska, mov_text into MP4).
// Made like makeClip.
QString makeBlackClip(const QString &directory, const QString &fileName, int seconds,
                      const QString &subtitleFile = QString(), const QString &codec = QString());
// A sound without a picture (AAC) of a sine tone that changes every
// secondsEach seconds to the next of frequencies. Made like makeClip.
QString makeToneClip(const QString &directory, const QString &fileName, const QList<int> &frequencies,
                     int secondsEach);
