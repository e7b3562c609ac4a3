#pragma once

#include <QString>
#include <QUrl>

// A playlist entry on a server: an http, https, webdav or webdavs URL. The
// entry keeps the URL as given, credentials included, for the requests
// only; what is shown, logged or saved never carries them.
namespace remotelocation {

// Whether text names a location of a scheme the player reads.
bool isRemote(const QString &text);
// The URL the requests go to: webdav(s) is read as http(s).
QUrl requestUrl(const QString &location);
// What a media player is given for a playlist entry: the request URL of a
// location, the file URL of a local path.
QUrl mediaUrl(const QString &entry);
// The location without user name and password, as it may be shown or saved.
QString shown(const QString &location);
// text with the credentials of url, as they may appear in it, left out.
QString withoutCredentials(QString text, const QUrl &url);
// The file name at the end of the location's path, decoded.
QString fileName(const QString &location);

} // namespace remotelocation
