#pragma once

#include <QString>

// Output names of encryption and decryption, shared by the player and the
// command-line tool so both name their results the same way.
namespace vcrypt {

// clip.mp4 -> clip.mp4.lockclip
QString encryptedFileName(const QString &sourcePath);
// The file part of the stored name; when that is empty, "." or "..",
// the container's complete base name + ".decrypted".
QString decryptedFileName(const QString &containerPath, const QString &storedName);
// The first path in directory for fileName that neither exists nor is a
// (possibly dangling) symbolic link: base-1.ext, base-2.ext, ...
QString uniqueOutputPath(const QString &directory, const QString &fileName);

} // namespace vcrypt
