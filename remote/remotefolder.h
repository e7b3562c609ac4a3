#pragma once

#include "serverlogin.h"
#include "vcrypt.h"
#include "webdavlisting.h"

#include <QUrl>

// Lists a location on a WebDAV server with a PROPFIND of Depth 1: whether
// it is a folder and what lies directly inside it. A redirect on the same
// server (scheme, host and port) is followed, a few at most, as a folder
// asked for without its slash may be; one to another server fails the
// listing unasked. The requests run on the calling thread, which waits in a
// local event loop that takes no user input; a server that stalls fails it
// after the timeout.
namespace remotefolder {

inline constexpr int defaultTimeoutMs = 20000;

// url is http or https. Fails with a "remote." catalogue key: notWebDav for
// a server that does not answer with a listing, credentials for one that
// asks for a login it was not given or refused, notFound, denied, timeout,
// unreachable, tls, badAnswer (not a listing it can read, too large, or
// redirected to another server or too often).
vcrypt::Result list(const QUrl &url, const ServerLogin &login, webdavlisting::Listing &listing,
                    int timeoutMs = defaultTimeoutMs);

} // namespace remotefolder
