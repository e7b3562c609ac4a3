// Output naming and failure wording shared by the player and the
// command-line tool.
#include "errortext.h"
#include "errortextkeys.h"
#include "outputfile.h"
#include "outputname.h"
#include "printablename.h"
#include "seams.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QDir::filePath would take ":name" for a resource path and drop the folder.
QString inside(const QTemporaryDir &dir, const QString &name)
{
    return dir.path() + QLatin1Char('/') + name;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per
// table row, so a column's name and type must match the QFETCH that reads it. The name rules are
// checked on strings alone; uniquePath, relativeFolderIsOnDisk and fittedNames create real files
// or folders, because their results depend on what is on disk.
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
    void printableNames_data();
    void printableNames();
    void fittedNames_data();
    void fittedNames();
};

void TestOutputName::encryptedName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // The suffix goes after the whole file name and the folder is dropped, so the source's own
    // extension stays readable inside the container's name.
    QTest::newRow("extension kept") << "/media/clip.mp4" << "clip.mp4.lockclip";
    QTest::newRow("no extension") << "/media/notes" << "notes.lockclip";
    QTest::newRow("relative") << "clip.mkv" << "clip.mkv.lockclip";
    // Qt reads a path that starts with a colon as a resource path, so both colon rows check that
    // such a name is handled as an ordinary file name.
    QTest::newRow("colon, relative") << ":clip.mp4" << ":clip.mp4.lockclip";
    QTest::newRow("colon, in a folder") << "/media/:clip.mp4" << ":clip.mp4.lockclip";
}

void TestOutputName::encryptedName()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(vcrypt::encryptedFileName(source), expected);
}

// A stored name is reduced to one bare file name: folders go, leading dots and dashes go, and
// unprintable characters become underscores. When nothing usable is left, the name is built from
// the container's instead, here clip.mp4.decrypted.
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
    // Backslashes and drive prefixes count as path parts whatever the platform running the test.
    // In ":victim" no drive letter stands before the colon, so there the colon stays.
    QTest::newRow("backslash folders") << "..\\..\\evil.mp4" << "evil.mp4";
    QTest::newRow("drive letter") << "C:evil.mp4" << "evil.mp4";
    QTest::newRow("drive and folder") << "C:\\Users\\evil.mp4" << "evil.mp4";
    QTest::newRow("leading dot") << ".bashrc" << "bashrc";
    QTest::newRow("leading dash") << "-rf" << "rf";
    // Dots and dashes are stripped in any mixture until another character leads; a single pass for
    // each kind would leave some of them here.
    QTest::newRow("dots and dashes") << "-.-.x.mp4" << "x.mp4";
    // Stripping the leading dots leaves an empty name, which then has to reach the same fallback
    // as an empty stored name.
    QTest::newRow("only dots") << "..." << "clip.mp4.decrypted";
    QTest::newRow("only a dash") << "-" << "clip.mp4.decrypted";
    // A plain C string would end at the NUL, so the character is put in through arg().
    QTest::newRow("NUL") << QStringLiteral("a%1b.mp4").arg(QChar(0)) << "a_b.mp4";
    // One underscore per control character: the line feed and the escape give one each, and the
    // last four in a row give four. The "[2J" is printable text and stays.
    QTest::newRow("control characters") << "new\nline\x1b[2J\a\r\x7f\u0085.mp4" << "new_line_[2J____.mp4";
    QTest::newRow("dot inside kept") << "clip.final.mp4" << "clip.final.mp4";
    QTest::newRow("non-ASCII kept") << "sub/Été 🙂.mkv" << "Été 🙂.mkv";
    // Names that would read as something else in a file manager.
    QTest::newRow("right-to-left override") << QStringLiteral("clip\u202E4pm.exe") << "clip_4pm.exe";
    QTest::newRow("override and its pop") << QStringLiteral("a\u202Dbc\u202C.mp4") << "a_bc_.mp4";
    QTest::newRow("embeddings") << QStringLiteral("\u202A\u202Bx.mp4") << "__x.mp4";
    QTest::newRow("isolates") << QStringLiteral("x\u2066\u2067\u2068\u2069.mp4") << "x____.mp4";
    QTest::newRow("direction marks") << QStringLiteral("x\u200E\u200F\u061C.mp4") << "x___.mp4";
    QTest::newRow("zero-width space") << QStringLiteral("cl\u200Bip.mp4") << "cl_ip.mp4";
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFclip.mp4") << "_clip.mp4";
    QTest::newRow("soft hyphen") << QStringLiteral("cl\u00ADip.mp4") << "cl_ip.mp4";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b.mp4") << "a_b.mp4";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b.mp4") << "a_b.mp4";
    // Each tag character lies outside the 16-bit range and takes two UTF-16 units, yet gives one
    // underscore: four units become two underscores, not four.
    QTest::newRow("tag characters, one each")
        << QStringLiteral("x\U000E0001\U000E0041.mp4") << "x__.mp4";
    // The two joiners are invisible as well, but Persian spelling and combined emoji depend on
    // them, so they are exempt from the replacement.
    QTest::newRow("joiners kept") << QStringLiteral("\u0645\u06CC\u200C\u062E\U0001F468\u200D\U0001F469.mp4")
                                  << QStringLiteral("\u0645\u06CC\u200C\u062E\U0001F468\u200D\U0001F469.mp4");
    // The override turns into an underscore rather than vanishing, so the dot no longer leads the
    // name and is kept.
    QTest::newRow("override before a leading dot")
        << QStringLiteral("\u202E.hidden") << "_.hidden";
}

void TestOutputName::decryptedName()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // The container path is the same for every row, which is why all the fallback rows expect
    // clip.mp4.decrypted.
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
    // A stored name of ".." is never usable, so it forces the fallback and the result depends on
    // the container's name alone.
    QCOMPARE(vcrypt::decryptedFileName(container, QStringLiteral("..")), expected);
}

void TestOutputName::uniquePath_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("danglingLinks");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << QStringList() << "clip.mp4.lockclip" << "clip.mp4.lockclip";
    // The number goes before the last extension only, so the file keeps its type:
    // clip.mp4-1.lockclip, not clip-1.mp4.lockclip.
    QTest::newRow("taken once") << QStringList{"clip.mp4.lockclip"} << QStringList()
                                << "clip.mp4.lockclip" << "clip.mp4-1.lockclip";
    QTest::newRow("taken twice") << QStringList{"clip.mp4.lockclip", "clip.mp4-1.lockclip"} << QStringList()
                                 << "clip.mp4.lockclip" << "clip.mp4-2.lockclip";
    QTest::newRow("decrypted beside its source") << QStringList{"clip.mp4"} << QStringList() << "clip.mp4"
                                                 << "clip-1.mp4";
    QTest::newRow("no dot") << QStringList{"notes"} << QStringList() << "notes" << "notes-1";
    // An ordinary existence check follows links and reports a dangling one as absent. The name
    // must still count as taken, since writing to it would create the link's target instead of a
    // file here.
    QTest::newRow("dangling link is taken") << QStringList() << QStringList{"clip.mp4.lockclip"}
                                            << "clip.mp4.lockclip" << "clip.mp4-1.lockclip";
    QTest::newRow("dangling numbered link is taken")
        << QStringList{"clip.mp4"} << QStringList{"clip-1.mp4"} << "clip.mp4" << "clip-2.mp4";
    // Numbered names matter only once the plain name is taken, so an existing clip-1.mp4 changes
    // nothing here.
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
        // Opening for writing is enough to create the empty file; it closes at the end of each
        // round.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Nothing creates missing-target, so each link dangles.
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
    // The current folder belongs to the whole process, so it is put back before the comparison: a
    // failed QCOMPARE returns at once and would leave later tests in a folder that is being
    // deleted.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(chosen, inside(dir, expected));
}

void TestOutputName::relativeFolderIsOnDisk()
{
    QTemporaryDir dir;
    // The folder is created through its full path, where the colon does not lead; only the call
    // under test gets the bare ":sub".
    QVERIFY(QDir().mkdir(inside(dir, QStringLiteral(":sub"))));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString chosen = vcrypt::uniqueOutputPath(QStringLiteral(":sub"), QStringLiteral(":x"));
    QVERIFY(QDir::setCurrent(previous));
    // The result is absolute, resolved against the folder that was current during the call, so it
    // still holds after the switch back.
    QCOMPARE(chosen, dir.path() + QStringLiteral("/:sub/:x"));
}

// Limits count UTF-8 bytes, not characters. Rows with limit 0 expect the temporary folder to take
// names of up to 255 bytes.
void TestOutputName::fittedNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("limit"); // what the folder reports; 0: this folder's own

    const QString e = QStringLiteral("é"); // two bytes in UTF-8
    const QString accent = QStringLiteral("e\u0301"); // one character of three bytes
    QTest::newRow("255 bytes fit") << QString(251, u'a') + ".mp4" << QStringList() << QString(251, u'a') + ".mp4" << 0;
    // The extension takes 4 of the 255 bytes, leaving 251. That holds 125 two-byte letters, and
    // the odd byte stays unused.
    QTest::newRow("512 bytes cut, extension kept")
        << e.repeated(254) + ".mp4" << QStringList() << e.repeated(125) + ".mp4" << 0;
    QTest::newRow("256 bytes cut") << QString(252, u'a') + ".mp4" << QStringList() << QString(251, u'a') + ".mp4" << 0;
    // The number needs room too: 250 + 2 + 4 would be 256 bytes, so one more letter goes and 249 +
    // 2 + 4 makes 255.
    QTest::newRow("254 bytes, then numbered within the limit")
        << QString(250, u'a') + ".mp4" << QStringList{QString(250, u'a') + ".mp4"}
        << QString(249, u'a') + "-1.mp4" << 0;
    // Of the 251 bytes left, 83 characters of three bytes use 249. One more "e" would fit, but
    // without its accent, so it is left out.
    QTest::newRow("cut between characters, not inside one")
        << accent.repeated(100) + ".mkv" << QStringList() << accent.repeated(83) + ".mkv" << 0;
    // The whole name is a single character as a reader sees it, so cutting only between characters
    // would leave nothing. The cut falls between code points instead: 1 + 127 × 2 = 255 bytes.
    QTest::newRow("cut between code points of a long character")
        << QStringLiteral("a") + QString(300, QChar(0x301)) << QStringList() << QStringLiteral("a") + QString(127, QChar(0x301)) << 0;
    // Qt finds grapheme boundaries inside surrogate pairs in a text with a
    // Khmer sign; the cut must still keep each emoji whole.
    const QString emoji = QStringLiteral("\U0001F600"); // four bytes, a surrogate pair
    // The "a" and the sign take 4 bytes, 62 emoji 248 and the extension 4, which is 256. Dropping
    // one whole emoji gives 252.
    QTest::newRow("cut between characters next to a Khmer sign")
        << QStringLiteral("a\u17D8") + emoji.repeated(62) + ".mp4" << QStringList()
        << QStringLiteral("a\u17D8") + emoji.repeated(61) + ".mp4" << 0;
    // The extension alone exceeds the limit and cannot be kept whole, so the name is cut at its
    // end: 2 + 253 = 255 bytes.
    QTest::newRow("an overlong extension is cut with the name")
        << QStringLiteral("x.") + QString(300, u'b') << QStringList() << QStringLiteral("x.") + QString(253, u'b') << 0;
    // eCryptfs keeps names to 143 bytes, to leave room for their encryption.
    QTest::newRow("folder of 143 bytes: cut") << QString(200, u'a') + ".mp4" << QStringList()
                                              << QString(139, u'a') + ".mp4" << 143;
    // Numbering respects the folder's smaller limit as well: 137 + 2 + 4 = 143 bytes.
    QTest::newRow("folder of 143 bytes: numbered within it")
        << QString(139, u'a') + ".mp4" << QStringList{QString(139, u'a') + ".mp4"} << QString(137, u'a') + "-1.mp4"
        << 143;
}

void TestOutputName::fittedNames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QFETCH(int, limit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : taken)
        QVERIFY(QFile(inside(dir, name)).open(QIODevice::WriteOnly));
    vcrypt::seams().nameLimit = limit;
    // The seams are shared state, and a failed check returns early, so a guard resets them on
    // every way out. The limit stays in force until the end of the slot, covering the OutputFile
    // part too.
    const auto restoreLimit = qScopeGuard([] { vcrypt::seams() = {}; });
    const QString chosen = vcrypt::uniqueOutputPath(dir.path(), fileName);
    QCOMPARE(chosen, inside(dir, expected));
    // The folder accepts it.
    QFile file(chosen);
    // NewOnly fails if the file exists, so this shows both that the name was free and that the
    // file system takes its length.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
    // Without this removal the output below would find the name taken and move on to another
    // number.
    QVERIFY(file.remove());
    // A job's output under a default name lands on the same name.
    vcrypt::OutputFile output(inside(dir, fileName));
    QVERIFY2(output.open(), qPrintable(output.errorString()));
    // An empty error key means that publishing succeeded. The output was given the uncut name, so
    // it has to reach the fitted, numbered name by itself.
    QCOMPARE(output.publish(vcrypt::OutputFile::WhenTaken::Renumber).errorKey, QString());
    QCOMPARE(output.path(), chosen);
}

void TestOutputName::errorTextKeys_data()
{
    // This slot adds no columns of its own, so the helper has to supply errorKey, operationKey and
    // playbackKey along with the rows.
    addErrorTextKeyRows();
}

void TestOutputName::errorTextKeys()
{
    QFETCH(QString, errorKey);
    QFETCH(QString, operationKey);
    QFETCH(QString, playbackKey);
    // One error key maps to two texts, one for file operations and one for playback, and each row
    // pins both.
    QCOMPARE(errortext::operationTextKey(errorKey), operationKey);
    QCOMPARE(errortext::playbackTextKey(errorKey), playbackKey);
}


// For display, a troublesome character becomes U+FFFD and nothing is stripped or shortened, unlike
// the underscores and trimming used for names on disk.
void TestOutputName::printableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("printed");
    QTest::newRow("plain") << "clip.mp4" << "clip.mp4";
    // Left in place, the override would show the rest backwards, as "moviepilckcol.exe.lock",
    // hiding the real ending.
    QTest::newRow("reversed extension") << QStringLiteral("movie\u202Ekcol.exe.lockclip")
                                        << QStringLiteral("movie\uFFFDkcol.exe.lockclip");
    // Without the escape character a terminal prints "[2J" as text instead of clearing the screen.
    QTest::newRow("terminal sequence") << "a\x1b[2Jb" << QStringLiteral("a\uFFFD[2Jb");
    QTest::newRow("zero-width space") << QStringLiteral("a\u200Bb") << QStringLiteral("a\uFFFDb");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\uFFFDb");
    QTest::newRow("tag, a pair of units") << QStringLiteral("a\U000E0041b") << QStringLiteral("a\uFFFDb");
    // A surrogate without its partner is no valid character, so each one is replaced by itself,
    // both in the middle and at the end of the text.
    QTest::newRow("unpaired surrogates") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00)
                                         << QStringLiteral("a\uFFFDb\uFFFD");
    QTest::newRow("emoji and joiner kept") << QStringLiteral("\U0001F468\u200D\U0001F469")
                                           << QStringLiteral("\U0001F468\u200D\U0001F469");
    // Letters that run right to left by nature stay; only the invisible characters that force a
    // direction are replaced.
    QTest::newRow("right-to-left letters kept") << QStringLiteral("\u0641\u064A\u0644\u0645.mp4")
                                                << QStringLiteral("\u0641\u064A\u0644\u0645.mp4");
}

void TestOutputName::printableNames()
{
    QFETCH(QString, name);
    QFETCH(QString, printed);
    QCOMPARE(vcrypt::printableName(name), printed);
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestOutputName)
#include "tst_outputname.moc"
