#pragma once

#include <QNetworkReply>

// The "remote." catalogue keys of what went wrong with a request to a
// server, shared by the range reads and the folder listings.
namespace networkfailure {

// A reply that failed on the way: no answer, no connection, a refused login.
const char *keyOf(QNetworkReply::NetworkError error);
// An HTTP status that says the file or folder is missing or may not be
// read, or asks for a login; otherwise for any other status.
const char *keyOfStatus(int status, const char *otherwise);

} // namespace networkfailure
