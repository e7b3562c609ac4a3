// Output naming and failure wording shared by the player and the
// command-line tool.
#include "errortextkeys.h"
#include "outputname.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestOutputName : public QObject
{
    Q_OBJECT

private slots:
    void encryptedName_data();
    void encryptedName();
    void decryptedName_data();
    void decryptedName();
    void uniquePath_data();
    void uniquePath();
    void errorTextKeys_data();
    void errorTextKeys();
};

void TestOutputName::encryptedName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension kept") << "/media/clip.mp4" << "clip.mp4.lockclip";
    QTest::newRow("no extension") << "/media/notes" << "notes.lockclip";
    QTest::newRow("relative") << "clip.mkv" << "clip.mkv.lockclip";
}

void TestOutputName::encryptedName()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(vcrypt::encryptedFileName(source), expected);
}

void TestOutputName::decryptedName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain name") << "clip.mp4" << "clip.mp4";
    QTest::newRow("directory dropped") << "../../etc/clip.mp4" << "clip.mp4";
    QTest::newRow("absolute path dropped") << "/tmp/x/film.mkv" << "film.mkv";
    QTest::newRow("empty") << "" << "clip.mp4.decrypted";
    QTest::newRow("dot") << "." << "clip.mp4.decrypted";
    QTest::newRow("dot dot") << ".." << "clip.mp4.decrypted";
    QTest::newRow("ends in dot dot") << "a/.." << "clip.mp4.decrypted";
    QTest::newRow("ends in slash") << "folder/" << "clip.mp4.decrypted";
}

void TestOutputName::decryptedName()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(vcrypt::decryptedFileName(QStringLiteral("/media/clip.mp4.lockclip"), stored), expected);
}

void TestOutputName::uniquePath_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("danglingLinks");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << QStringList() << "clip.mp4.lockclip" << "clip.mp4.lockclip";
    QTest::newRow("taken once") << QStringList{"clip.mp4.lockclip"} << QStringList()
                                << "clip.mp4.lockclip" << "clip.mp4-1.lockclip";
    QTest::newRow("taken twice") << QStringList{"clip.mp4.lockclip", "clip.mp4-1.lockclip"} << QStringList()
                                 << "clip.mp4.lockclip" << "clip.mp4-2.lockclip";
    QTest::newRow("decrypted beside its source") << QStringList{"clip.mp4"} << QStringList() << "clip.mp4"
                                                 << "clip-1.mp4";
    QTest::newRow("no dot") << QStringList{"notes"} << QStringList() << "notes" << "notes-1";
    QTest::newRow("dangling link is taken") << QStringList() << QStringList{"clip.mp4.lockclip"}
                                            << "clip.mp4.lockclip" << "clip.mp4-1.lockclip";
    QTest::newRow("dangling numbered link is taken")
        << QStringList{"clip.mp4"} << QStringList{"clip-1.mp4"} << "clip.mp4" << "clip-2.mp4";
    QTest::newRow("only a numbered name taken")
        << QStringList{"clip-1.mp4"} << QStringList() << "clip.mp4" << "clip.mp4";
    QTest::newRow("fallback name") << QStringList{"clip.mp4.decrypted"} << QStringList()
                                   << "clip.mp4.decrypted" << "clip.mp4-1.decrypted";
}

void TestOutputName::uniquePath()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, danglingLinks);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (const QString &name : danglingLinks)
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing-target")), dir.filePath(name)));

    QCOMPARE(vcrypt::uniqueOutputPath(dir.path(), fileName), QDir(dir.path()).filePath(expected));
}

void TestOutputName::errorTextKeys_data()
{
    addErrorTextKeyRows();
}

void TestOutputName::errorTextKeys()
{
    QFETCH(QString, errorKey);
    QFETCH(QString, operationKey);
    QFETCH(QString, playbackKey);
    QCOMPARE(vcrypt::operationTextKey(errorKey), operationKey);
    QCOMPARE(vcrypt::playbackTextKey(errorKey), playbackKey);
}

QTEST_GUILESS_MAIN(TestOutputName)
#include "tst_outputname.moc"
