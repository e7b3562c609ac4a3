#pragma once

#include "serverlogin.h"
#include "vcrypt.h"
#include "webdavlisting.h"

#include <QUrl>

// Lists a location on a WebDAV server with one PROPFIND of Depth 1: whether
// it is a folder and what lies directly inside it. The request runs on the
// calling thread, which waits in a local event loop that takes no user
// input; a server that stalls fails it after the timeout.
namespace remotefolder {

inline constexpr int defaultTimeoutMs = 20000;

// url is http or https. Fails with a "remote." catalogue key: notWebDav for
// a server that does not answer with a listing, credentials for one that
// asks for a login it was not given or refused, notFound, denied, timeout,
// unreachable, tls, badAnswer (not a listing it can read, or too large).
vcrypt::Result list(const QUrl &url, const ServerLogin &login, webdavlisting::Listing &listing,
                    int timeoutMs = defaultTimeoutMs);

} // namespace remotefolder
