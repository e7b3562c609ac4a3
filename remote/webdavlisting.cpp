#include "webdavlisting.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace webdavlisting {

namespace {

const QString davNamespace = QStringLiteral("DAV:");

struct Response
{
    QString href;
    bool collection = false;
};

bool isDav(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.namespaceUri() == davNamespace && xml.name() == name;
}

// One <response>: its first href and whether a collection is among its
// resource types. The reader is on its start; it is left on its end.
Response readResponse(QXmlStreamReader &xml)
{
    Response response;
    bool hasHref = false;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth == 1 && !hasHref && isDav(xml, QLatin1String("href"))) {
                response.href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                hasHref = true;
            } else {
                ++depth;
                if (isDav(xml, QLatin1String("collection")))
                    response.collection = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return response;
}

bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control
            || c == QChar::ReplacementCharacter;
    });
}

bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace

QByteArray propfindBody()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/></D:prop></D:propfind>\n");
}

std::optional<Listing> parse(const QByteArray &body, const QUrl &location)
{
    if (body.size() > maxBytes)
        return std::nullopt;
    // Names are compared decoded: an encoded slash in a name reads as a
    // deeper path, and is left out.
    QString folderPath = location.path(QUrl::FullyDecoded);
    if (!folderPath.endsWith(QLatin1Char('/')))
        folderPath += QLatin1Char('/');

    Listing listing;
    listing.path = folderPath;
    bool multistatus = false;
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // No document type: its entities could blow an answer up.
        if (token == QXmlStreamReader::DTD)
            return std::nullopt;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!multistatus) {
            if (!isDav(xml, QLatin1String("multistatus")))
                return std::nullopt;
            multistatus = true;
            continue;
        }
        if (!isDav(xml, QLatin1String("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        const Response response = readResponse(xml);
        const QUrl reference(response.href, QUrl::StrictMode);
        if (response.href.isEmpty() || !reference.isValid())
            continue;
        const QUrl resolved = location.resolved(reference);
        if (!sameServer(resolved, location))
            continue;
        QString path = resolved.path(QUrl::FullyDecoded);
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path + QLatin1Char('/') == folderPath) {
            listing.collection = listing.collection || response.collection;
            continue;
        }
        const QString name = path.mid(folderPath.size());
        if (path.startsWith(folderPath) && isSafeName(name))
            listing.entries.append({name, response.collection});
    }
    if (xml.hasError() || !multistatus)
        return std::nullopt;
    return listing;
}

} // namespace webdavlisting
