// The one list of the media the player opens (data/mediatypes.txt) and the
// places that come from it: the open dialog's filter, the folder scan and the
// desktop entry. The list's extensions and MIME types must name the same
// media, and each place must offer exactly what the list holds.

#include "mediafiledialog.h"
#include "mediatypes.h"
#include "playlistmodel.h"
#include "testfiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString mediaLabel = QStringLiteral("Media files");
const QString allFilesLabel = QStringLiteral("All files (*)");

QString builtFile(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(BUILD_DIR "/data/") + name));
}

QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch &match : QRegularExpression(pattern).globalMatch(text))
        found << match.captured(1);
    return found;
}

// The types the desktop entry claims, in its order.
QStringList desktopEntryTypes()
{
    const QString entry = builtFile(QStringLiteral(APP_ID ".desktop"));
    return captures(entry, QStringLiteral("\nMimeType=([^\n]*)\n")).value(0).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The extensions of a dialog filter such as "Media files (*.mp4 *.mkv)".
QStringList filterExtensions(const QString &filter)
{
    return captures(filter, QStringLiteral("\\*\\.([a-z0-9]+)"));
}

// The set of extensions of the files a folder scan takes from the folder.
QSet<QString> scannedExtensions(const QString &folder)
{
    QStringList emptyFolders;
    QSet<QString> found;
    for (const QString &path : PlaylistModel::expandFolders({folder}, emptyFolders))
        found.insert(QFileInfo(path).suffix());
    return found;
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// Whether the shared MIME database, or one of its aliases, calls the type by
// one of the names.
bool namedBy(const QMimeType &type, const QStringList &names)
{
    if (names.contains(type.name()))
        return true;
    const QStringList aliases = type.aliases();
    return std::any_of(aliases.cbegin(), aliases.cend(), [&](const QString &alias) { return names.contains(alias); });
}

} // namespace

class MediaTypesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // A folder with one file of each listed extension, a container without
    // an extension, and files that are no media.
    QString folder() const { return dir.filePath(QStringLiteral("media")); }

    // The names the dialog lists in its folder, and whether each can be chosen.
    static QMap<QString, bool> listedNames(QFileDialog &dialog)
    {
        QMap<QString, bool> names;
        auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView"));
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            names.insert(index.data().toString(), index.flags().testFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(folder()));
        for (const QString &extension : MediaTypes::extensions())
            QVERIFY(writeFile(folder() + QStringLiteral("/clip.") + extension, "media"));
        QVERIFY(writeFile(folder() + QStringLiteral("/SHOUTED.MP4"), "media"));
        QVERIFY(writeFile(folder() + QStringLiteral("/secret"), QByteArray("VCRYPT01") + QByteArray(64, '\0')));
        for (const char *other : {"notes.txt", "cover.jpg", "plain"})
            QVERIFY(writeFile(folder() + QLatin1Char('/') + QLatin1String(other), "no media"));
    }

    // Each kind's extensions name, in the shared MIME database (or, for the
    // container, in the program's own type definition), one of its types.
    void extensionsMatchTypes_data()
    {
        QTest::addColumn<QStringList>("mimeTypes");
        QTest::addColumn<QStringList>("extensions");
        for (const MediaTypes::Kind &kind : MediaTypes::kinds())
            QTest::newRow(qPrintable(kind.mimeTypes.first())) << kind.mimeTypes << kind.extensions;
    }

    void extensionsMatchTypes()
    {
        QFETCH(QStringList, mimeTypes);
        QFETCH(QStringList, extensions);
        QVERIFY(!extensions.isEmpty());
        for (const QString &extension : extensions)
            QCOMPARE(extension, extension.toLower());

        const QString containerType = builtFile(QStringLiteral(APP_ID ".xml"));
        if (mimeTypes.first() == captures(containerType, QStringLiteral("<mime-type type=\"([^\"]+)\"")).value(0)) {
            QCOMPARE(toSet(extensions), toSet(captures(containerType, QStringLiteral("<glob pattern=\"\\*\\.([^\"]+)\""))));
            return;
        }
        const QMimeDatabase types;
        QVERIFY2(types.mimeTypeForName(mimeTypes.first()).isValid(), qPrintable(mimeTypes.first()));
        for (const QString &extension : extensions) {
            const QList<QMimeType> candidates = types.mimeTypesForFileName(QStringLiteral("clip.") + extension);
            const bool named = std::any_of(candidates.cbegin(), candidates.cend(),
                                           [&](const QMimeType &type) { return namedBy(type, mimeTypes); });
            QVERIFY2(named, qPrintable(extension));
        }
    }

    // The desktop entry, the open dialog and the folder scan offer the same
    // media: the list's.
    void placesAgreeWithTheList()
    {
        QCOMPARE(desktopEntryTypes(), MediaTypes::mimeTypes());
        const QString metainfo = builtFile(QStringLiteral(APP_ID ".metainfo.xml"));
        QCOMPARE(captures(metainfo, QStringLiteral("<mediatype>([^<]+)</mediatype>")), MediaTypes::mimeTypes());

        MediaFileDialog dialog(nullptr, QStringLiteral("Open"));
        dialog.setMediaFilters(mediaLabel, allFilesLabel);
        const QStringList filters = dialog.nameFilters();
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters.first().startsWith(mediaLabel + QStringLiteral(" (")));
        QCOMPARE(filterExtensions(filters.first()), MediaTypes::extensions());
        QCOMPARE(filters.last(), allFilesLabel);

        // Containers whatever their name, then one file for each extension.
        QSet<QString> expected = toSet(MediaTypes::extensions()) << QString();
        expected.insert(QStringLiteral("MP4"));
        QCOMPARE(scannedExtensions(folder()), expected);
    }

    void dialogShowsEachType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("media");
        for (const QString &extension : MediaTypes::extensions())
            QTest::newRow(qPrintable(extension)) << QStringLiteral("clip.") + extension << true;
        QTest::newRow("extension in capitals") << "SHOUTED.MP4" << true;
        QTest::newRow("container without extension") << "secret" << true;
        QTest::newRow("text") << "notes.txt" << false;
        QTest::newRow("picture") << "cover.jpg" << false;
        QTest::newRow("other file without extension") << "plain" << false;
    }

    // The media filter lists and lets choose every file the player takes
    // from a folder, and nothing else; "All files" lists everything.
    void dialogShowsEachType()
    {
        QFETCH(QString, name);
        QFETCH(bool, media);

        MediaFileDialog dialog(nullptr, QStringLiteral("Open"));
        dialog.setMediaFilters(mediaLabel, allFilesLabel);
        dialog.setDirectory(folder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Listed once the folder has loaded: the first file of the list always is.
        QTRY_VERIFY(listedNames(dialog).contains(QStringLiteral("clip.") + MediaTypes::extensions().first()));
        QCOMPARE(listedNames(dialog).value(name, false), media);
        QCOMPARE(listedNames(dialog).contains(name), media);

        dialog.selectNameFilter(allFilesLabel);
        QTRY_VERIFY(listedNames(dialog).contains(name));
        QVERIFY(listedNames(dialog).value(name));

        // Chosen under the media filter, a file the player takes is opened.
        dialog.selectNameFilter(dialog.nameFilters().first());
        if (media) {
            dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.selectedFiles(), QStringList{QDir(folder()).filePath(name)});
        }
    }
};

QTEST_MAIN(MediaTypesTest)
#include "tst_mediatypes.moc"
