#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What a WebDAV server answers to PROPFIND with Depth 1: the resource asked
// for and, when it is a collection, what lies directly inside it.
namespace webdavlisting {

// A larger answer is refused unread.
inline constexpr qint64 maxBytes = 4 * 1024 * 1024;

// The request body: the resource type is all that is asked.
QByteArray propfindBody();

struct Entry
{
    QString name; // decoded, one path segment
    bool collection = false;
};

struct Listing
{
    // Whether the location asked for is a collection (a folder).
    bool collection = false;
    // Its path, decoded and ending in a slash: where the entries lie.
    QString path;
    // Its entries in the order of the answer; only names directly under
    // the location, on its scheme, host and port, that are safe as a file
    // name: nothing of another server, deeper down, "." or "..", with a
    // slash, a backslash or a control character.
    QList<Entry> entries;
};

// The listing in a multistatus answer to a request for location; nothing
// when the answer is not such XML (or has a document type, or is larger
// than maxBytes).
std::optional<Listing> parse(const QByteArray &body, const QUrl &location);

} // namespace webdavlisting
