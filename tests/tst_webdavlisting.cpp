/*
 * Feeds hand-built WebDAV multistatus bodies to webdavlisting::parse and checks which hrefs come
 * back as entries and which bodies give no listing. Each test is a pair of slots: the one ending
 * in _data fills a table, and Qt Test runs its partner once for each row. Most bodies come from
 * multistatus(), and names() flattens a parsed listing into strings that can be compared with the
 * expected column.
 */
#include "webdavlisting.h"

#include <QtTest>

namespace {

// A multistatus answer of nginx's form: one response an href, collections
// marked in their resource type (an href ending in a slash).
QByteArray multistatus(const QStringList &hrefs, const QByteArray &prefix = "D",
                       const QByteArray &ns = "DAV:")
{
    // The colon belongs to the prefix, so an empty prefix turns "<D:href>" into "<href>" and
    // "xmlns:D" into plain "xmlns".
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<" + p + "multistatus xmlns"
        + (prefix.isEmpty() ? QByteArray() : ':' + prefix) + "=\"" + ns + "\">\n";
    for (const QString &href : hrefs) {
        const QByteArray type = href.endsWith(QLatin1Char('/')) ? "<" + p + "collection/>" : QByteArray();
        // HTML escaping keeps the XML well-formed if an href holds "&" or "<"; percent escapes
        // such as %20 pass through for the parser to decode.
        body += "<" + p + "response><" + p + "href>" + href.toHtmlEscaped().toUtf8() + "</" + p + "href><" + p
            + "propstat><" + p + "prop><" + p + "resourcetype>" + type + "</" + p + "resourcetype></" + p
            + "prop><" + p + "status>HTTP/1.1 200 OK</" + p + "status></" + p + "propstat></" + p + "response>\n";
    }
    return body + "</" + p + "multistatus>\n";
}

// The entries as names, a collection's with a slash after it.
QStringList names(const webdavlisting::Listing &listing)
{
    QStringList all;
    for (const webdavlisting::Entry &entry : listing.entries)
        all << entry.name + (entry.collection ? QStringLiteral("/") : QString());
    return all;
}

} // namespace

class WebDavListingTest : public QObject
{
    Q_OBJECT

private slots:
    // What of an answer counts as the folder's entries: only names directly
    // under it, on its server, safe as file names.
    void entries_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("collection");
        QTest::addColumn<QStringList>("expected");
        const QString folder = QStringLiteral("http://nas.local:8080/films/");
        // The folder's own href is in the answer but is not expected as an entry. notes.txt is, so
        // names are not filtered by type here.
        QTest::newRow("folder, file, subfolder, text")
            << folder << multistatus({"/films/", "/films/clip%202.mp4", "/films/sub/", "/films/notes.txt"}) << true
            << QStringList{"clip 2.mp4", "sub/", "notes.txt"};
        QTest::newRow("collection without a slash asked")
            << QStringLiteral("http://nas.local:8080/films") << multistatus({"/films/", "/films/a.mp4"}) << true
            << QStringList{"a.mp4"};
        // The one response describes the asked URL itself, so a listing still comes back, with
        // collection false and no entries.
        QTest::newRow("a file asked") << QStringLiteral("http://nas.local:8080/films/a.mp4")
                                      << multistatus({"/films/a.mp4"}) << false << QStringList();
        QTest::newRow("full URLs of the same server")
            << folder << multistatus({"http://nas.local:8080/films/", "http://NAS.local:8080/films/b.mp4"}) << true
            << QStringList{"b.mp4"};
        // An encoded %23 must become "#" inside the name; it does not start a fragment.
        QTest::newRow("relative names") << folder << multistatus({"./", "c.mp4", "d%23e.mp4"}) << true
                                        << QStringList{"c.mp4", "d#e.mp4"};
        // "//evil.example/..." takes over the scheme of the location but names another host.
        // ok.mp4 stands last to show that a foreign href is skipped and does not end the parse.
        QTest::newRow("other hosts, ports and schemes")
            << folder
            << multistatus({"/films/", "http://evil.example/films/x.mp4", "http://nas.local:8081/films/x.mp4",
                            "https://nas.local:8080/films/x.mp4", "//evil.example/films/x.mp4", "/films/ok.mp4"})
            << true << QStringList{"ok.mp4"};
        // %2E%2E decodes to "..", and a%2Fb.mp4 to a name with a slash in it. /filmsX/ begins with
        // the same letters as the folder, so a comparison without the closing slash would let it
        // in.
        QTest::newRow("out of the folder, deeper, dots")
            << folder
            << multistatus({"/films/../etc/passwd", "/films/%2E%2E/", "/films/sub/deep.mp4", "/other/x.mp4",
                            "/filmsX/x.mp4", "/", "/films/./", "/films/a%2Fb.mp4", "/films/y.mp4"})
            << true << QStringList{"y.mp4"};
        // The escapes decode to a line feed, a backslash, a NUL and a byte that is not valid UTF-8
        // on its own.
        QTest::newRow("control characters and backslashes")
            << folder << multistatus({"/films/", "/films/a%0Ab.mp4", "/films/a%5Cb.mp4", "/films/a%00.mp4", "/films/%FF.mp4",
                                      "/films/z.mp4"})
            << true << QStringList{"z.mp4"};
        QTest::newRow("any prefix for the DAV: namespace")
            << folder << multistatus({"/films/", "/films/p.mp4"}, "dav") << true << QStringList{"p.mp4"};
        QTest::newRow("default namespace") << folder << multistatus({"/films/", "/films/q.mp4"}, QByteArray())
                                           << true << QStringList{"q.mp4"};
    }

    void entries()
    {
        QFETCH(QString, location);
        QFETCH(QByteArray, body);
        QFETCH(bool, collection);
        QFETCH(QStringList, expected);
        const std::optional<webdavlisting::Listing> listing = webdavlisting::parse(body, QUrl(location));
        // QVERIFY leaves the slot on failure, so the lines below dereference only a listing that
        // exists.
        QVERIFY(listing);
        QCOMPARE(listing->collection, collection);
        QCOMPARE(names(*listing), expected);
    }

    // Answers that are no listing to read.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArrayLiteral("<html><body>Index of /films/</body>");
        QTest::newRow("text") << QByteArrayLiteral("films: a.mp4 b.mp4");
        // The closing multistatus tag and its newline take 17 bytes; the other 13 leave just "<"
        // of the last closing response tag. Both hrefs are still complete, yet no partial listing
        // may be returned.
        QTest::newRow("cut short") << multistatus({"/films/", "/films/a.mp4"}).chopped(30);
        QTest::newRow("another namespace") << multistatus({"/films/a.mp4"}, "D", "urn:not-dav");
        QTest::newRow("another root") << QByteArrayLiteral("<D:prop xmlns:D=\"DAV:\"><D:href>/films/a.mp4</D:href></D:prop>");
        // b expands to six times ten letters, 60 in all, so it is not length that gets this body
        // refused.
        QTest::newRow("entities") << QByteArrayLiteral(
            "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
            "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/films/&b;.mp4</D:href></D:response>"
            "</D:multistatus>");
        // Well-formed, and larger than any listing taken.
        QByteArray huge = multistatus({"/films/", "/films/a.mp4"});
        // A comment before the closing tag keeps the body well-formed, and its filler alone is
        // maxBytes long, so the whole exceeds the limit.
        huge.insert(huge.indexOf("</D:multistatus>"),
                    "<!--" + QByteArray(webdavlisting::maxBytes, 'x') + "-->");
        QTest::newRow("huge") << huge;
    }

    void refused()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!webdavlisting::parse(body, QUrl(QStringLiteral("http://nas.local/films/"))));
    }
};

// The guiless main creates no GUI application, so the test runs without a display. The moc include
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(WebDavListingTest)
#include "tst_webdavlisting.moc"
