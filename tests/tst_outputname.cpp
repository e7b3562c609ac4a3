// Output naming and failure wording shared by the player and the
// command-line tool.
#include "errortext.h"
#include "errortextkeys.h"
#include "outputname.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QDir::filePath would take ":name" for a resource path and drop the folder.
QString inside(const QTemporaryDir &dir, const QString &name)
{
    return dir.path() + QLatin1Char('/') + name;
}

} // namespace

class TestOutputName : public QObject
{
    Q_OBJECT

private slots:
    void encryptedName_data();
    void encryptedName();
    void decryptedName_data();
    void decryptedName();
    void fallbackFromContainerName_data();
    void fallbackFromContainerName();
    void uniquePath_data();
    void uniquePath();
    void errorTextKeys_data();
    void errorTextKeys();
    void relativeFolderIsOnDisk();
    void fittedNames_data();
    void fittedNames();
};

void TestOutputName::encryptedName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension kept") << "/media/clip.mp4" << "clip.mp4.lockclip";
    QTest::newRow("no extension") << "/media/notes" << "notes.lockclip";
    QTest::newRow("relative") << "clip.mkv" << "clip.mkv.lockclip";
    QTest::newRow("colon, relative") << ":clip.mp4" << ":clip.mp4.lockclip";
    QTest::newRow("colon, in a folder") << "/media/:clip.mp4" << ":clip.mp4.lockclip";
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
    QTest::newRow("colon") << ":victim" << ":victim";
    QTest::newRow("colon after a folder") << "sub/:x" << ":x";
    QTest::newRow("backslash folders") << "..\\..\\evil.mp4" << "evil.mp4";
    QTest::newRow("drive letter") << "C:evil.mp4" << "evil.mp4";
    QTest::newRow("drive and folder") << "C:\\Users\\evil.mp4" << "evil.mp4";
    QTest::newRow("leading dot") << ".bashrc" << "bashrc";
    QTest::newRow("leading dash") << "-rf" << "rf";
    QTest::newRow("dots and dashes") << "-.-.x.mp4" << "x.mp4";
    QTest::newRow("only dots") << "..." << "clip.mp4.decrypted";
    QTest::newRow("only a dash") << "-" << "clip.mp4.decrypted";
    QTest::newRow("NUL") << QStringLiteral("a%1b.mp4").arg(QChar(0)) << "a_b.mp4";
    QTest::newRow("control characters") << "new\nline\x1b[2J\a\r\x7f\u0085.mp4" << "new_line_[2J____.mp4";
    QTest::newRow("dot inside kept") << "clip.final.mp4" << "clip.final.mp4";
    QTest::newRow("non-ASCII kept") << "sub/Été 🙂.mkv" << "Été 🙂.mkv";
}

void TestOutputName::decryptedName()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(vcrypt::decryptedFileName(QStringLiteral("/media/clip.mp4.lockclip"), stored), expected);
}

void TestOutputName::fallbackFromContainerName_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colon, relative") << ":clip.mp4.lockclip" << ":clip.mp4.decrypted";
    QTest::newRow("no extension") << "/media/box" << "box.decrypted";
}

void TestOutputName::fallbackFromContainerName()
{
    QFETCH(QString, container);
    QFETCH(QString, expected);
    QCOMPARE(vcrypt::decryptedFileName(container, QStringLiteral("..")), expected);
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
    QTest::newRow("colon name, free") << QStringList() << QStringList() << ":victim" << ":victim";
    QTest::newRow("colon name, taken") << QStringList{":victim"} << QStringList() << ":victim" << ":victim-1";
    QTest::newRow("colon name, dangling link") << QStringList() << QStringList{":clip.mp4"} << ":clip.mp4"
                                               << ":clip-1.mp4";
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
        QFile file(inside(dir, name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (const QString &name : danglingLinks)
        QVERIFY(QFile::link(inside(dir, QStringLiteral("missing-target")), inside(dir, name)));

    // The current folder holds the expected name too: it must neither be
    // chosen nor hide the one in dir.
    QTemporaryDir elsewhere;
    QVERIFY(QFile(inside(elsewhere, fileName)).open(QIODevice::WriteOnly));
    QVERIFY(QFile(inside(elsewhere, expected)).open(QIODevice::WriteOnly));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString chosen = vcrypt::uniqueOutputPath(dir.path(), fileName);
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(chosen, inside(dir, expected));
}

void TestOutputName::relativeFolderIsOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkdir(inside(dir, QStringLiteral(":sub"))));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString chosen = vcrypt::uniqueOutputPath(QStringLiteral(":sub"), QStringLiteral(":x"));
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(chosen, dir.path() + QStringLiteral("/:sub/:x"));
}

void TestOutputName::fittedNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    const QString e = QStringLiteral("é"); // two bytes in UTF-8
    const QString accent = QStringLiteral("e\u0301"); // one character of three bytes
    QTest::newRow("255 bytes fit") << QString(251, u'a') + ".mp4" << QStringList() << QString(251, u'a') + ".mp4";
    QTest::newRow("512 bytes cut, extension kept")
        << e.repeated(254) + ".mp4" << QStringList() << e.repeated(125) + ".mp4";
    QTest::newRow("256 bytes cut") << QString(252, u'a') + ".mp4" << QStringList() << QString(251, u'a') + ".mp4";
    QTest::newRow("254 bytes, then numbered within the limit")
        << QString(250, u'a') + ".mp4" << QStringList{QString(250, u'a') + ".mp4"}
        << QString(249, u'a') + "-1.mp4";
    QTest::newRow("cut between characters, not inside one")
        << accent.repeated(100) + ".mkv" << QStringList() << accent.repeated(83) + ".mkv";
    QTest::newRow("cut between code points of a long character")
        << QStringLiteral("a") + QString(300, QChar(0x301)) << QStringList() << QStringLiteral("a") + QString(127, QChar(0x301));
    // Qt finds grapheme boundaries inside surrogate pairs in a text with a
    // Khmer sign; the cut must still keep each emoji whole.
    const QString emoji = QStringLiteral("\U0001F600"); // four bytes, a surrogate pair
    QTest::newRow("cut between characters next to a Khmer sign")
        << QStringLiteral("a\u17D8") + emoji.repeated(62) + ".mp4" << QStringList()
        << QStringLiteral("a\u17D8") + emoji.repeated(61) + ".mp4";
    QTest::newRow("an overlong extension is cut with the name")
        << QStringLiteral("x.") + QString(300, u'b') << QStringList() << QStringLiteral("x.") + QString(253, u'b');
}

void TestOutputName::fittedNames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : taken)
        QVERIFY(QFile(inside(dir, name)).open(QIODevice::WriteOnly));
    const QString chosen = vcrypt::uniqueOutputPath(dir.path(), fileName);
    QCOMPARE(chosen, inside(dir, expected));
    // The folder accepts it.
    QFile file(chosen);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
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
