#pragma once

#include <QString>

// Which catalogue text words a container error key, shared by the player and
// the command-line tool so both word their failures the same way. The
// container code only names errors; the words belong to the interface.
namespace errortext {

// The catalogue key of the message for a container that cannot be opened or
// played (for instance "error.auth" -> "encrypted.authFailed").
QString playbackTextKey(const QString &errorKey);
// The catalogue key of the message for a failed encrypt, decrypt or check:
// the playback message, except where the file operation has its own words;
// empty for "error.cancelled", which is not an error to report.
QString operationTextKey(const QString &errorKey);

} // namespace errortext
