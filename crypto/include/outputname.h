#pragma once

#include <QString>

// Output names of encryption and decryption, shared by the player and the
// command-line tool so both name their results the same way.
namespace vcrypt {

// clip.mp4 -> clip.mp4.lockclip
QString encryptedFileName(const QString &sourcePath);
// A name safe to create from the untrusted stored name: its part after the
// last '/' or '\', without a drive letter or leading '.' and '-', with
// every character that could hide itself or reorder the name replaced by
// '_' (see isDeceptive); when nothing usable remains, the
// container's complete base name + ".decrypted".
QString decryptedFileName(const QString &containerPath, const QString &storedName);
// fileName with the numbered suffix n (none for 0: base-n.ext), its base
// cut on a character boundary so that the whole fits in limit as
// encodedNameLength counts.
QString numberedFileName(const QString &fileName, qint64 n, int limit);
// The first path in directory, on disk, for fileName that neither exists
// nor is a (possibly dangling) symbolic link: fileName cut to the folder's
// name limit, then base-1.ext, base-2.ext, ...
QString uniqueOutputPath(const QString &directory, const QString &fileName);

} // namespace vcrypt
