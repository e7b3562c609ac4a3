#include "serverfolders.h"

#include "mediatypes.h"
#include "remotelocation.h"

#include <QUrl>

namespace {

bool endsInSlash(const QString &location)
{
    return QUrl(location.trimmed()).path().endsWith(QLatin1Char('/'));
}

// Worth asking the server whether it is a folder.
bool mayBeFolder(const QString &path)
{
    return remotelocation::isRemote(path)
        && (endsInSlash(path) || !MediaTypes::hasMediaExtension(remotelocation::fileName(path)));
}

// "remote.notFound" -> "playlist.folderNotFound": the listing's own words.
QString folderTextKey(const QString &remoteKey)
{
    QString reason = remoteKey.section(QLatin1Char('.'), 1);
    if (!reason.isEmpty())
        reason[0] = reason.at(0).toUpper();
    return QStringLiteral("playlist.folder") + reason;
}

// The entry's location: the folder's, scheme and login included, with the
// entry's name in place of its path.
QString entryLocation(const QString &folder, const QString &folderPath, const QString &name)
{
    QUrl url(folder.trimmed(), QUrl::StrictMode);
    url.setPath(folderPath + name, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QStringList ServerFolders::expand(const QStringList &paths, const Lister &list, QStringList &emptyFolders,
                                  QList<Failure> &failures)
{
    QStringList expanded;
    for (const QString &path : paths) {
        if (!mayBeFolder(path)) {
            expanded.append(path);
            continue;
        }
        webdavlisting::Listing listing;
        const vcrypt::Result result = list(path, listing);
        if (!result.ok() && endsInSlash(path)) {
            failures.append({path, folderTextKey(result.errorKey)});
            continue;
        }
        // A file after all, or a server that lists nothing: playing tells.
        // A location ending in a slash is a folder whatever the listing says of it.
        if (!result.ok() || (!listing.collection && !endsInSlash(path))) {
            expanded.append(path);
            continue;
        }
        QStringList media;
        for (const webdavlisting::Entry &entry : std::as_const(listing.entries)) {
            if (!entry.collection && MediaTypes::hasMediaExtension(entry.name))
                media.append(entryLocation(path, listing.path, entry.name));
        }
        if (media.isEmpty())
            emptyFolders.append(path);
        expanded.append(media);
    }
    return expanded;
}
