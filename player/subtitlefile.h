#pragma once

#include "subtitlecues.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a subtitle file (SubRip, WebVTT, ASS/SSA, ...) from memory with
// FFmpeg's subtitle demuxers and decoders, so a container's plaintext is
// never written anywhere. Bytes that are no valid UTF-8 are taken in the
// legacy encoding uchardet finds (Windows-1252, GBK, Shift_JIS, ...).
namespace subtitlefile {

// The extensions a subtitle file is known by, lower case, without the dot.
const QStringList &extensions();
// Whether a file name ends in one of them.
bool hasSubtitleExtension(const QString &fileName);
// The bytes as UTF-8: unchanged when they are, converted from the detected
// encoding otherwise; empty when no encoding fits.
QByteArray toUtf8(const QByteArray &bytes);
struct Contents
{
    SubtitleCues cues;
    // An ASS/SSA file's whole text as UTF-8, to be drawn as styled;
    // empty for any other kind of file.
    QByteArray assScript;
};

// What the file holds, or nothing when the bytes are no subtitle file
// FFmpeg reads.
std::optional<Contents> read(const QByteArray &bytes);

} // namespace subtitlefile
