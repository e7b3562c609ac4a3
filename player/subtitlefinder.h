#pragma once

#include <QStringList>

// The subtitle files beside a medium: for clip.mp4 (or its container
// clip.mp4.lockclip) clip.srt, clip.en.srt, clip.vtt, clip.ass, clip.ssa,
// each also as a container (clip.srt.lockclip). Names are only compared
// with the folder's listing, never joined from a stored name.
namespace subtitlefinder {

// The paths found in mediumPath's folder, sorted; storedName (a
// container's stored name, may be empty) gives a second base name.
QStringList beside(const QString &mediumPath, const QString &storedName = QString());
// Whether fileName is a subtitle file for a medium of that base name.
bool belongsTo(const QString &fileName, const QString &baseName);

} // namespace subtitlefinder
