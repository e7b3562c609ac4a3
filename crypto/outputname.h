#pragma once

#include <QString>

// Output names of encryption and decryption, and the message of a failed
// operation, shared by the player and the command-line tool so both name
// their results and word their failures the same way.
namespace vcrypt {

// clip.mp4 -> clip.mp4.lockclip
QString encryptedFileName(const QString &sourcePath);
// The file part of the stored name; when that is empty, "." or "..",
// the container's complete base name + ".decrypted".
QString decryptedFileName(const QString &containerPath, const QString &storedName);
// The first path in directory for fileName that neither exists nor is a
// (possibly dangling) symbolic link: base-1.ext, base-2.ext, ...
QString uniqueOutputPath(const QString &directory, const QString &fileName);

// The catalogue key of the message for a container that cannot be opened or
// played (for instance "error.auth" -> "encrypted.authFailed").
QString playbackTextKey(const QString &errorKey);
// The catalogue key of the message for a failed encrypt, decrypt or check:
// the playback message, except where the file operation has its own words;
// empty for "error.cancelled", which is not an error to report.
QString operationTextKey(const QString &errorKey);

} // namespace vcrypt
