// The playlist's own rules without a window: natural order, duplicates,
// append and replace, how edits move the current row, what a folder and a
// drop stand for, and what a row shows.

#include "playlistmodel.h"
#include "playlistroles.h"
#include "testfiles.h"

#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

class PlaylistModelTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // A file of the name under the temporary folder, made on first use;
    // names starting with "enc" start with the container magic.
    QString file(const QString &relative) const
    {
        const QString target = QDir::cleanPath(dir.filePath(relative));
        if (!QFileInfo::exists(target)) {
            QDir().mkpath(QFileInfo(target).path());
            const bool container = QFileInfo(relative).fileName().startsWith(QLatin1String("enc"));
            writeFile(target, container ? QByteArray("VCRYPT01") + QByteArray(64, '\0') : QByteArray("media"));
        }
        return target;
    }
    QStringList files(const QStringList &names) const
    {
        QStringList all;
        for (const QString &name : names)
            all.append(file(name));
        return all;
    }
    // A model listing the names, in that order, with row current.
    void fill(PlaylistModel &model, const QStringList &names, int current) const
    {
        for (const QString &name : names)
            model.appendEntry(file(name));
        model.setCurrentRow(current);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void addFiles_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<int>("current");

        QTest::newRow("numbers in natural order, case ignored")
            << QStringList{} << QStringList{"clip10.mp4", "Clip2.mp4", "clip1.mp4"} << false
            << QStringList{"clip1.mp4", "Clip2.mp4", "clip10.mp4"} << 0 << false << -1;
        QTest::newRow("equal names ordered by their folders")
            << QStringList{} << QStringList{"b/same.mp4", "a/same.mp4"} << false
            << QStringList{"a/same.mp4", "b/same.mp4"} << 0 << false << -1;
        QTest::newRow("a file twice in the batch is taken once")
            << QStringList{} << QStringList{"once.mp4", "a/../once.mp4"} << true << QStringList{"once.mp4"} << 0
            << false << -1;
        QTest::newRow("appending skips what is listed and says so")
            << QStringList{"clip1.mp4", "clip5.mp4"} << QStringList{"clip5.mp4", "clip2.mp4"} << true
            << QStringList{"clip1.mp4", "clip5.mp4", "clip2.mp4"} << 2 << true << 1;
        QTest::newRow("appended files go after the list, sorted among themselves")
            << QStringList{"clip5.mp4"} << QStringList{"clip3.mp4", "clip1.mp4"} << true
            << QStringList{"clip5.mp4", "clip1.mp4", "clip3.mp4"} << 1 << false << 0;
        QTest::newRow("a batch of only listed files adds nothing")
            << QStringList{"clip1.mp4"} << QStringList{"clip1.mp4"} << true << QStringList{"clip1.mp4"} << -1 << true
            << 0;
        QTest::newRow("replacing empties the list, no duplicate then")
            << QStringList{"clip1.mp4", "clip5.mp4"} << QStringList{"clip5.mp4", "clip3.mp4"} << false
            << QStringList{"clip3.mp4", "clip5.mp4"} << 0 << false << -1;
        QTest::newRow("nothing existing leaves the list as it is")
            << QStringList{"clip1.mp4"} << QStringList{"missing.mp4", "a"} << false << QStringList{"clip1.mp4"} << -1
            << false << 0;
    }

    void addFiles()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, batch);
        QFETCH(bool, append);
        QFETCH(QStringList, expected);
        QFETCH(int, firstRow);
        QFETCH(bool, duplicate);
        QFETCH(int, current);
        // Everything named exists but "missing.mp4"; "a" is a folder.
        files(listed + expected);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")));
        PlaylistModel model;
        fill(model, listed, int(listed.size()) - 1);

        QStringList requested;
        for (const QString &name : std::as_const(batch))
            requested.append(dir.filePath(name));
        const PlaylistModel::Addition added = model.addFiles(requested, append);

        QCOMPARE(model.paths(), files(expected));
        QCOMPARE(model.rowCount(), expected.size());
        QCOMPARE(added.firstRow, firstRow);
        QCOMPARE(added.duplicate, duplicate);
        QCOMPARE(model.currentRow(), current);
    }

    // Rows of a four-entry list (e0 to e3): which row is edited, and where
    // the current row is before and after.
    void removeEntry_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("newCurrent");
        QTest::addColumn<bool>("announced");

        QTest::newRow("before the current row") << 2 << 0 << QStringList{"e1", "e2", "e3"} << 1 << true;
        QTest::newRow("the current row hands over to the next")
            << 1 << 1 << QStringList{"e0", "e2", "e3"} << 1 << true;
        QTest::newRow("the current last row leaves none current")
            << 3 << 3 << QStringList{"e0", "e1", "e2"} << -1 << true;
        QTest::newRow("after the current row") << 1 << 3 << QStringList{"e0", "e1", "e2"} << 1 << false;
        QTest::newRow("with none current") << -1 << 0 << QStringList{"e1", "e2", "e3"} << -1 << false;
        QTest::newRow("a row that is not there") << 1 << 4 << QStringList{"e0", "e1", "e2", "e3"} << 1 << false;
    }

    void removeEntry()
    {
        QFETCH(int, current);
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        QFETCH(int, newCurrent);
        QFETCH(bool, announced);
        PlaylistModel model;
        fill(model, {"e0", "e1", "e2", "e3"}, current);
        QSignalSpy changes(&model, &PlaylistModel::currentRowChanged);

        model.removeEntry(row);

        QCOMPARE(model.paths(), files(expected));
        QCOMPARE(model.currentRow(), newCurrent);
        QCOMPARE(changes.size(), announced ? 1 : 0);
        if (announced)
            QCOMPARE(changes.first().first().toInt(), newCurrent);
    }

    void insertEntry_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("newCurrent");

        QTest::newRow("before the current row") << 2 << 0 << QStringList{"new", "e0", "e1", "e2", "e3"} << 3;
        QTest::newRow("at the current row") << 2 << 2 << QStringList{"e0", "e1", "new", "e2", "e3"} << 3;
        QTest::newRow("after the current row") << 2 << 3 << QStringList{"e0", "e1", "e2", "new", "e3"} << 2;
        QTest::newRow("at the end") << 3 << 4 << QStringList{"e0", "e1", "e2", "e3", "new"} << 3;
        QTest::newRow("with none current") << -1 << 0 << QStringList{"new", "e0", "e1", "e2", "e3"} << -1;
    }

    void insertEntry()
    {
        QFETCH(int, current);
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        QFETCH(int, newCurrent);
        PlaylistModel model;
        fill(model, {"e0", "e1", "e2", "e3"}, current);

        model.insertEntry(row, file(QStringLiteral("new")));

        QCOMPARE(model.paths(), files(expected));
        QCOMPARE(model.currentRow(), newCurrent);
    }

    void clearAndCurrentRow()
    {
        PlaylistModel model;
        fill(model, {"e0", "e1"}, 1);
        QSignalSpy changes(&model, &PlaylistModel::currentRowChanged);
        // Rows that are not there are refused.
        model.setCurrentRow(2);
        model.setCurrentRow(-2);
        QCOMPARE(model.currentRow(), 1);
        QCOMPARE(model.currentName(), QStringLiteral("e1"));
        QVERIFY(changes.isEmpty());

        QSignalSpy resets(&model, &PlaylistModel::modelReset);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.paths().isEmpty());
        QCOMPARE(model.currentRow(), -1);
        QVERIFY(model.currentName().isEmpty());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(resets.size(), 1);
    }

    void nextAndPrevious_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<PlaylistModel::Repeat>("repeat");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("afterEnd");

        using R = PlaylistModel::Repeat;
        QTest::newRow("empty") << 0 << -1 << R::Off << -1 << -1 << -1;
        QTest::newRow("nothing current") << 3 << -1 << R::Off << 0 << -1 << 0;
        QTest::newRow("first") << 3 << 0 << R::Off << 1 << -1 << 1;
        QTest::newRow("middle") << 3 << 1 << R::Off << 2 << 0 << 2;
        QTest::newRow("last: no wrap-around") << 3 << 2 << R::Off << -1 << 1 << -1;
        QTest::newRow("repeat all wraps at the end") << 3 << 2 << R::All << 0 << 1 << 0;
        QTest::newRow("repeat all wraps at the start") << 3 << 0 << R::All << 1 << 2 << 1;
        QTest::newRow("repeat all, one entry") << 1 << 0 << R::All << 0 << 0 << 0;
        // Next and Previous still move; only the end of a medium repeats it.
        QTest::newRow("repeat one") << 3 << 2 << R::One << -1 << 1 << 2;
    }

    void nextAndPrevious()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(PlaylistModel::Repeat, repeat);
        QFETCH(int, next);
        QFETCH(int, previous);
        QFETCH(int, afterEnd);

        PlaylistModel model;
        const QStringList names{"n0", "n1", "n2"};
        fill(model, names.mid(0, count), current);
        model.setRepeat(repeat);
        QCOMPARE(model.nextRow(), next);
        QCOMPARE(model.previousRow(), previous);
        QCOMPARE(model.rowAfterEnd(), afterEnd);
    }

    void shuffleVisitsEveryEntryOnce_data()
    {
        QTest::addColumn<PlaylistModel::Repeat>("repeat");
        QTest::newRow("repeat off") << PlaylistModel::Repeat::Off;
        QTest::newRow("repeat all") << PlaylistModel::Repeat::All;
    }

    void shuffleVisitsEveryEntryOnce()
    {
        QFETCH(PlaylistModel::Repeat, repeat);
        PlaylistModel model;
        QStringList names;
        for (int i = 0; i < 12; ++i)
            names << QStringLiteral("s%1").arg(i);
        fill(model, names, 5);
        model.setRepeat(repeat);
        QSignalSpy toggles(&model, &PlaylistModel::shuffleChanged);
        model.setShuffle(true);
        QCOMPARE(toggles.size(), 1);

        // From where the user is, Next goes through every other entry once.
        QList<int> visited{5};
        for (int next = model.nextRow(); next >= 0 && next != 5; next = model.nextRow()) {
            QVERIFY2(!visited.contains(next), "an entry came twice");
            const int before = model.currentRow();
            model.setCurrentRow(next);
            // Previous retraces the same order.
            QCOMPARE(model.previousRow(), before);
            visited << next;
        }
        QCOMPARE(visited.size(), names.size());
        // Repeating the whole list starts its order again; otherwise it ends.
        QCOMPARE(model.nextRow(), repeat == PlaylistModel::Repeat::All ? 5 : -1);
    }

    void rowData()
    {
        // A right-to-left override in a name must not reorder what is shown.
        PlaylistModel model;
        fill(model, {"sub/movie\u202egpj.mp4", "enc.bin"}, -1);

        const QString shown = model.index(0).data().toString();
        QVERIFY(!shown.contains(QChar(0x202e)));
        QVERIFY(shown.contains(QStringLiteral("gpj.mp4")));
        QVERIFY(!model.index(0).data(Qt::ToolTipRole).toString().contains(QChar(0x202e)));
        QVERIFY(model.index(0).data(Qt::ToolTipRole).toString().contains(QStringLiteral("sub")));
        QCOMPARE(model.index(0).data(PlaylistRole::Container).toBool(), false);
        QCOMPARE(model.index(1).data().toString(), QStringLiteral("enc.bin"));
        QCOMPARE(model.index(1).data(PlaylistRole::Container).toBool(), true);
        QCOMPARE(model.path(1), file(QStringLiteral("enc.bin")));
        QVERIFY(!model.index(2).data().isValid());
        QVERIFY(model.path(2).isEmpty());
    }

    void expandFolders()
    {
        const QStringList inside = files({"show/ep2.mkv", "show/enc.data", "show/deeper/ep9.mp4"});
        file(QStringLiteral("show/notes.txt"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bare/sub")));
        const QString loose = file(QStringLiteral("loose.txt"));

        QStringList emptyFolders;
        QStringList expanded =
            PlaylistModel::expandFolders({dir.filePath("show"), loose, dir.filePath("bare")}, emptyFolders);
        // A plain file passes whatever its type; the folder gives its media
        // and containers, not what its subfolders hold.
        QCOMPARE(expanded.size(), 3);
        QCOMPARE(expanded.takeAt(expanded.indexOf(loose)), loose);
        std::sort(expanded.begin(), expanded.end());
        QCOMPARE(expanded, (QStringList{inside.at(1), inside.at(0)}));
        QCOMPARE(emptyFolders, QStringList{QDir(dir.filePath("bare")).absolutePath()});
    }

    // A location on a server is listed as given, named by its file and
    // shown without its credentials, which do not make it another entry.
    void serverLocations()
    {
        PlaylistModel model;
        const QString location = QStringLiteral("https://ann:secret@nas.local/films/My%20film.lockclip");
        QCOMPARE(model.addFiles({location}, true).firstRow, 0);
        QCOMPARE(model.path(0), location);
        QCOMPARE(model.index(0).data().toString(), QStringLiteral("My film.lockclip"));
        QCOMPARE(model.index(0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("https://nas.local/films/My film.lockclip"));
        const QString plain = QStringLiteral("https://nas.local/films/My%20film.lockclip");
        QVERIFY(model.addFiles({plain}, true).duplicate);
        QCOMPARE(model.rowOf(plain), 0);
        QCOMPARE(model.rowCount(), 1);
    }

    void filesInDrop_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        const QString clip = file(QStringLiteral("drop/clip.mp4"));
        const QString other = file(QStringLiteral("drop/other.mp4"));
        const QString folder = QFileInfo(clip).path();
        QTest::newRow("files, folders and server locations by URL, missing files and other schemes left out")
            << QList<QUrl>{QUrl::fromLocalFile(clip), QUrl::fromLocalFile(dir.filePath("gone.mp4")),
                           QUrl::fromLocalFile(folder), QUrl(QStringLiteral("https://example.com/a.mp4")),
                           QUrl(QStringLiteral("ftp://example.com/b.mp4"))}
            << QString() << QStringList{clip, folder, QStringLiteral("https://example.com/a.mp4")};
        QTest::newRow("a server location as text")
            << QList<QUrl>{} << QStringLiteral(" webdavs://nas.local/films/a.lockclip\n")
            << QStringList{QStringLiteral("webdavs://nas.local/films/a.lockclip")};
        QTest::newRow("URLs win over text") << QList<QUrl>{QUrl::fromLocalFile(clip)} << other << QStringList{clip};
        QTest::newRow("a path as text") << QList<QUrl>{} << QStringLiteral("  %1\n").arg(clip) << QStringList{clip};
        QTest::newRow("a file URL as text")
            << QList<QUrl>{} << QUrl::fromLocalFile(other).toString() << QStringList{other};
        QTest::newRow("text naming nothing") << QList<QUrl>{} << dir.filePath("gone.mp4") << QStringList{};
        QTest::newRow("several paths as text are one name")
            << QList<QUrl>{} << clip + QLatin1Char('\n') + other << QStringList{};
    }

    void filesInDrop()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QMimeData mime;
        if (!urls.isEmpty())
            mime.setUrls(urls);
        if (!text.isEmpty())
            mime.setText(text);
        QCOMPARE(PlaylistModel::filesInDrop(&mime), expected);
    }
};

QTEST_GUILESS_MAIN(PlaylistModelTest)
#include "tst_playlistmodel.moc"
