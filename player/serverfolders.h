#pragma once

#include "vcrypt.h"
#include "webdavlisting.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A folder on a WebDAV server stands for the media directly inside it, as a
// local folder does: the files whose names have the extensions of
// MediaTypes, each a location of its own; its subfolders are not entered.
// A location is taken for a folder when it ends in a slash, or when it has
// no media name and the server says it is a collection.
class ServerFolders
{
public:
    // Lists a location (a PROPFIND through the login the server asks for);
    // fails with a "remote." key.
    using Lister = std::function<vcrypt::Result(const QString &location, webdavlisting::Listing &listing)>;
    // A folder that could not be listed, and the catalogue key of the words
    // for it, which take the shown location for %1.
    struct Failure
    {
        QString location;
        QString textKey;
    };

    // paths with each server folder replaced by its media. A folder with
    // none is added to emptyFolders, one that cannot be listed to failures;
    // a location without a media name that the server does not list as a
    // folder stays as it is, for playing to tell.
    static QStringList expand(const QStringList &paths, const Lister &list, QStringList &emptyFolders,
                              QList<Failure> &failures);
};
