// The installed application as a desktop sees it: the build installed into a
// temporary prefix and checked with the desktop's own validators and tools,
// the installed programs run without a display.
#include "testfiles.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The id names the desktop entry, metainfo, MIME package and icon files under share, and it is
// also the value the entry's Icon key must hold.
const QString appId = QStringLiteral("org.cinevault.Cinevault");
const QString containerType = QStringLiteral("application/x-cinevault-container");
// Locale suffixes as the desktop entry writes them in brackets. Each one adds two rows to
// desktopEntryTranslated, so adding a language here demands both its GenericName and its Comment.
const QStringList languages = {"zh_CN", "zh_TW", "ja", "ko", "fr", "es", "ms", "ar"};

// The defaults describe a failure. A program that never started keeps started false, while one
// that crashed or ran out of time has started true but still code -1 and empty texts, so comparing
// code with the expected status catches both.
struct Run
{
    bool started = false;
    int code = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output, blocking for up to 30 seconds for the start
// and 120 for the finish. The output is read only after a normal exit. A process still running at
// the timeout is killed when the local QProcess is destroyed.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    result.started = process.waitForStarted(30000);
    if (!result.started || !process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The session as a terminal without any window system has it.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With QT_QPA_PLATFORM gone as well, a platform plugin chosen for the test run cannot hide
    // that a program needs a display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Options as a reader meets them: words starting with one or two dashes.
QSet<QString> options(const QString &text)
{
    // The lookbehind refuses a dash that follows a word character or another dash, so
    // "cinevault-crypt" yields nothing and "--help" is not found again as "-help". A letter must
    // follow the dashes, so a lone "--" is no option, and "[-o FILE]" yields "-o".
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : option.globalMatch(text))
        found.insert(match.captured(1));
    return found;
}

// The state letter of a running process (R, S, D, ...), or 0 when it is gone.
char processState(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The stat line reads "42 (name) S 1 ...", and the name may itself contain spaces and
    // parentheses. Searching for the last closing parenthesis skips it whatever it holds, and the
    // state letter stands two characters further on. Text without a parenthesis gives -1 here and
    // 0 as the result.
    const qsizetype end = stat.lastIndexOf(')');
    return end > 0 && end + 2 < stat.size() ? stat.at(end + 2) : 0;
}

// The soft limit on core files of a running process, as /proc shows it ("0", "unlimited", ...).
QString coreLimit(qint64 pid)
{
    const QString limits = QString::fromUtf8(readFile(QStringLiteral("/proc/%1/limits").arg(pid)));
    // The limits table shows the soft limit first and the hard limit after it, so the first word
    // after the padding is the soft one. Without such a line the result is an empty string, which
    // is not equal to "0".
    static const QRegularExpression line(QStringLiteral("\nMax core file size +(\\S+)"));
    return line.match(limits).captured(1);
}

} // namespace

// The slots share one installation: initTestCase fills the prefix before any other slot runs, and
// when it fails Qt Test runs none of them. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once for each row.
class InstallTest : public QObject
{
    Q_OBJECT

private:
    // The installation under test. The directory and its contents are removed when the test object
    // is destroyed.
    QTemporaryDir prefix;
    // Scratch space for the files fileTypeByContent makes, kept apart from the prefix so that the
    // installed tree holds nothing of the tests' own.
    QTemporaryDir files;

    QString installed(const QString &relative) const { return prefix.filePath(relative); }
    QString program(const QString &name) const { return installed(QStringLiteral("bin/") + name); }

    // The man page as text: decompressed, roff's escaped dashes plain.
    QString manPage(const QString &name) const
    {
        // When gzip fails the text is empty, which the callers notice: manPagesAgreeWithHelp
        // misses its .TH line and toolExitStatusesAgreeWithReadme finds no statuses.
        const Run unpacked =
            run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/%1.1.gz").arg(name))});
        // Without this, options() would read the page's "\-\-help" as "-help", because the
        // backslash separates the two dashes.
        return QString(unpacked.out).replace(QLatin1String("\\-"), QLatin1String("-"));
    }

    QString desktopEntry() const
    {
        return QString::fromUtf8(readFile(installed(QStringLiteral("share/applications/%1.desktop").arg(appId))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prefix.isValid() && files.isValid());
        // The --prefix argument overrides the install prefix configured in the build directory, so
        // the system's own directories are not the target.
        const Run install = run(QStringLiteral(CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"),
                                 prefix.path()});
        QVERIFY2(install.code == 0, qPrintable(install.err));
        // The shared MIME database of the prefix, as the package's trigger builds it.
        const Run mime = run(QStringLiteral("update-mime-database"), {installed(QStringLiteral("share/mime"))});
        QVERIFY2(mime.started && mime.code == 0, qPrintable(mime.err));
    }

    void installedTree_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"bin/cinevault", "bin/cinevault-crypt", "share/man/man1/cinevault.1.gz",
                                 "share/man/man1/cinevault-crypt.1.gz"})
            QTest::newRow(path) << QString::fromLatin1(path);
        // These paths carry the application id in place of %1. It is filled in for both the row's
        // name and its value, so a failure shows the real path.
        for (const QString &path : {QStringLiteral("share/applications/%1.desktop"),
                                    QStringLiteral("share/metainfo/%1.metainfo.xml"),
                                    QStringLiteral("share/mime/packages/%1.xml"),
                                    QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg"),
                                    QStringLiteral("share/icons/hicolor/scalable/mimetypes/%1-container.svg")})
            QTest::newRow(qPrintable(path.arg(appId))) << path.arg(appId);
    }

    void installedTree()
    {
        QFETCH(QString, path);
        QVERIFY(QFileInfo(installed(path)).isFile());
        QVERIFY(QFileInfo(installed(path)).size() > 0);
    }

    void iconsAtEverySize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            // One arg() call replaces both places of %1, so 16 gives "16x16".
            const QString folder = QStringLiteral("share/icons/hicolor/%1x%1/").arg(size);
            QTest::addRow("application %d", size) << folder + QStringLiteral("apps/%1.png").arg(appId) << size;
            QTest::addRow("container %d", size)
                << folder + QStringLiteral("mimetypes/%1-container.png").arg(appId) << size;
        }
    }

    void iconsAtEverySize()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        const QImage icon(installed(path));
        // A missing or unreadable file loads as a null image of size 0 by 0. The comparison then
        // fails and leaves the function before any pixel is read.
        QCOMPARE(icon.size(), QSize(size, size));
        // Drawn, not blank: the middle of the picture is opaque.
        QVERIFY(qAlpha(icon.pixel(size / 2, size / 2)) > 0);
    }

    void validatorsAccept_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry")
            << "desktop-file-validate" << QStringList{installed(QStringLiteral("share/applications/%1.desktop").arg(appId))};
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--no-net", "--pedantic",
                                                 installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId))};
    }

    void validatorsAccept()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        const Run check = run(validator, arguments);
        // A validator that is not installed fails the test with its own message instead of looking
        // like a rejected file.
        QVERIFY2(check.started, qPrintable(validator + QStringLiteral(" is missing")));
        QVERIFY2(check.code == 0, qPrintable(check.out + check.err));
        // Not even a hint of a warning.
        QVERIFY2(!check.out.contains(QLatin1String("W:")) && !check.out.contains(QLatin1String("warning")),
                 qPrintable(check.out));
    }

    void desktopEntryOpensOneFile()
    {
        const QString entry = desktopEntry();
        // The newlines on both sides make this a match of the whole line, so extra arguments or a
        // different order fail. In a desktop entry %F stands for a list of files.
        QVERIFY(entry.contains(QStringLiteral("\nExec=cinevault -- %F\n")));
        QVERIFY(entry.contains(QStringLiteral("\nIcon=%1\n").arg(appId)));
        QVERIFY(entry.contains(QStringLiteral("\nCategories=AudioVideo;Audio;Video;Player;\n")));
        const QRegularExpression types(QStringLiteral("\nMimeType=([^\n]*)\n"));
        // The list ends in a semicolon by convention, which would leave an empty last part.
        // Comparing whole parts also keeps a longer type that merely begins with "video/mp4" from
        // counting as that type.
        const QStringList mimeTypes = types.match(entry).captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &type : {containerType, QStringLiteral("video/mp4"), QStringLiteral("audio/mpeg")})
            QVERIFY2(mimeTypes.contains(type), qPrintable(type));
    }

    void desktopEntryTranslated_data()
    {
        QTest::addColumn<QString>("key");
        for (const QString &language : languages) {
            for (const char *key : {"GenericName", "Comment"})
                QTest::newRow(qPrintable(QStringLiteral("%1[%2]").arg(QLatin1String(key), language)))
                    << QStringLiteral("%1[%2]").arg(QLatin1String(key), language);
        }
    }

    void desktopEntryTranslated()
    {
        QFETCH(QString, key);
        // The key contains brackets, as in "Comment[fr]". Unescaped, they would form a character
        // class and match "Commentf=" or "Commentr=" instead.
        const QRegularExpression line(QStringLiteral("\n%1=([^\n]+)\n").arg(QRegularExpression::escape(key)));
        const QString value = line.match(desktopEntry()).captured(1);
        QVERIFY2(!value.isEmpty(), qPrintable(key));
        // A translation, not the English text copied.
        const QString english = QRegularExpression(QStringLiteral("\n%1=([^\n]+)\n").arg(key.section(QLatin1Char('['), 0, 0)))
                                    .match(desktopEntry())
                                    .captured(1);
        QVERIFY(value != english);
    }

    void fileTypeByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("container");
        QTest::addColumn<QString>("expected");
        QTest::newRow("container without extension") << "holiday" << true << containerType;
        QTest::newRow("container named .lockclip") << "holiday.lockclip" << true << containerType;
        QTest::newRow("container named .vcrypt") << "holiday.vcrypt" << true << containerType;
        QTest::newRow("other data without extension") << "notes" << false << "application/octet-stream";
    }

    void fileTypeByContent()
    {
        QFETCH(QString, name);
        QFETCH(bool, container);
        QFETCH(QString, expected);
        const QString path = files.filePath(name);
        if (container) {
            // The container comes from the installed tool itself, so this row also checks that the
            // format it writes is the one the installed MIME rules recognise. Source and
            // passphrase file are written anew for each such row, and each row has its own output
            // name.
            const QString source = files.filePath(QStringLiteral("source.bin"));
            const QString passphraseFile = files.filePath(QStringLiteral("passphrase"));
            QVERIFY(writeFile(source, QByteArray(70000, 'x')));
            QVERIFY(writeFile(passphraseFile, "install-pass\n"));
            const Run encrypt = run(program(QStringLiteral("cinevault-crypt")),
                                    {QStringLiteral("encrypt"), source, QStringLiteral("-o"), path,
                                     QStringLiteral("--passphrase-file"), passphraseFile, QStringLiteral("--quiet")});
            QVERIFY2(encrypt.code == 0, qPrintable(encrypt.err));
        } else {
            // The counterexample has a similar beginning but must not be taken for a container.
            // The bytes of value 1 are control characters, which plain text does not hold, so the
            // expected answer is the general binary type.
            QVERIFY(writeFile(path, QByteArray("VCRYPT00 is not the magic") + QByteArray(4000, '\x01')));
        }
        // Only the prefix and the system's own types: the file names no type of its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_DIRS"), installed(QStringLiteral("share")) + QStringLiteral(":/usr/share"));
        // Nothing here creates this directory, so type definitions in the home of whoever runs the
        // tests cannot change the answer.
        env.insert(QStringLiteral("XDG_DATA_HOME"), files.filePath(QStringLiteral("no-user-data")));
        const Run query =
            run(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), path}, env);
        QVERIFY2(query.started && query.code == 0, qPrintable(query.err));
        // The newline after the type makes the match exact, so a longer type name with the same
        // beginning fails.
        QVERIFY2(query.out.contains(QStringLiteral("standard::content-type: %1\n").arg(expected)), qPrintable(query.out));
    }

    void commandLineWithoutDisplay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // A text ending in a newline must be the whole output, as for the versions; one without is
        // compared as a beginning, as for the usage lines. An empty text makes no demand by
        // itself, but the rows using it expect an error, which requires empty standard output.
        QTest::addColumn<QString>("output"); // standard output starts with it
        QTest::addColumn<bool>("oneLineError");
        const QString version = QStringLiteral(CINEVAULT_VERSION_TEXT);
        QTest::newRow("player help") << "cinevault" << QStringList{"--help"} << 0 << "usage: cinevault " << false;
        QTest::newRow("player short help") << "cinevault" << QStringList{"-h"} << 0 << "usage: cinevault " << false;
        QTest::newRow("player version") << "cinevault" << QStringList{"--version"} << 0
                                        << QStringLiteral("cinevault %1\n").arg(version) << false;
        QTest::newRow("help after a file") << "cinevault" << QStringList{"clip.mp4", "--help"} << 0
                                           << "usage: cinevault " << false;
        QTest::newRow("unknown option") << "cinevault" << QStringList{"--fullscreen"} << 2 << "" << true;
        // A Qt GUI application object would take -platform out of the arguments for itself. The
        // row demands that the player refuses it like any other unknown option.
        QTest::newRow("Qt's own option") << "cinevault" << QStringList{"-platform", "offscreen"} << 2 << "" << true;
        QTest::newRow("unknown after a file") << "cinevault" << QStringList{"clip.mp4", "-x"} << 2 << "" << true;
        // The argument holds a line break and an escape sequence that clears a terminal. Echoed
        // raw, it would give two newlines instead of one and an escape character, and both are
        // checked.
        QTest::newRow("control characters") << "cinevault" << QStringList{"--a\nb\x1b[2J"} << 2 << "" << true;
        QTest::newRow("tool version") << "cinevault-crypt" << QStringList{"--version"} << 0
                                      << QStringLiteral("cinevault-crypt %1\n").arg(version) << false;
        QTest::newRow("tool help") << "cinevault-crypt" << QStringList{"--help"} << 0 << "usage: cinevault-crypt " << false;
    }

    void commandLineWithoutDisplay()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, output);
        QFETCH(bool, oneLineError);
        const Run answer = run(program(name), arguments, withoutDisplay());
        // A crash or timeout leaves code at -1, which none of the rows expects.
        QCOMPARE(answer.code, code);
        if (!output.isEmpty())
            QVERIFY2(answer.out.startsWith(output), qPrintable(answer.out));
        if (output.endsWith(QLatin1Char('\n')))
            QCOMPARE(answer.out, output);
        if (oneLineError) {
            QVERIFY(answer.out.isEmpty());
            QCOMPARE(answer.err.count(QLatin1Char('\n')), 1);
            QVERIFY(answer.err.endsWith(QLatin1Char('\n')));
            QVERIFY(answer.err.startsWith(QStringLiteral("cinevault: unknown option ")));
            QVERIFY(!answer.err.contains(QLatin1Char('\x1b')));
        } else {
            QVERIFY2(answer.err.isEmpty(), qPrintable(answer.err));
        }
    }

    void manPagesAgreeWithHelp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("cinevault") << "cinevault";
        QTest::newRow("cinevault-crypt") << "cinevault-crypt";
    }

    void manPagesAgreeWithHelp()
    {
        QFETCH(QString, name);
        const QString page = manPage(name);
        // The version comes from the build, so a page left at an older version fails. An empty
        // page fails here too.
        QVERIFY(page.startsWith(QStringLiteral(".TH %1 1 \"\" \"Cinevault %2\"").arg(name.toUpper(), QStringLiteral(CINEVAULT_VERSION_TEXT))));
        const Run help = run(program(name), {QStringLiteral("--help")}, withoutDisplay());
        const QSet<QString> helpOptions = options(help.out);
        // Guards the comparison below: if no options were found in the help, the empty set would
        // count as contained in any page.
        QVERIFY(helpOptions.contains(QStringLiteral("--version")));
        // Every option of the help is in the page, and every option of the
        // page (short forms the help leaves out) is one the program knows.
        const QSet<QString> pageOptions = options(page);
        QVERIFY(pageOptions.contains(helpOptions));
        for (const QString &option : pageOptions - helpOptions) {
            // Each extra option is run alone, such as "-h". The exit status does not matter, since
            // an option may rightly complain about a missing value; only the unknown option
            // message counts as a failure.
            const Run answer = run(program(name), {option}, withoutDisplay());
            QVERIFY2(!answer.err.contains(QLatin1String("unknown option")), qPrintable(option));
        }
    }

    void memoryStaysPrivate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments"); // the program waits: for a passphrase, or in its window
        QTest::addColumn<bool>("allowDumps");
        const QStringList verify{QStringLiteral("verify"), QStringLiteral("clip.lockclip")};
        QTest::newRow("player") << "cinevault" << QStringList() << false;
        QTest::newRow("tool") << "cinevault-crypt" << verify << false;
        QTest::newRow("player, dumps allowed for debugging") << "cinevault" << QStringList() << true;
        QTest::newRow("tool, dumps allowed for debugging") << "cinevault-crypt" << verify << true;
    }

    void memoryStaysPrivate()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(bool, allowDumps);

        // A process that cannot be dumped has its /proc files owned by root,
        // which tells nothing when it runs as root: then it runs as nobody.
        const passwd *nobody = ::getpwnam("nobody");
        const bool switchUser = ::geteuid() == 0;
        if (switchUser && !nobody)
            QSKIP("no user to run the program as");
        // The ids are looked up in the parent and copied into the modifier below, because between
        // fork and exec a child should make only simple system calls, not search the user
        // database.
        const uid_t user = switchUser ? nobody->pw_uid : ::geteuid();
        const gid_t group = switchUser ? nobody->pw_gid : ::getegid();
        // The installed programs, for nobody to start.
        QVERIFY(QFile::setPermissions(prefix.path(), QFile::permissions(prefix.path()) | QFileDevice::ExeOther));
        rlimit core = {};
        ::getrlimit(RLIMIT_CORE, &core);
        QProcess process;
        process.setChildProcessModifier([switchUser, user, group, core] {
            // Core files as large as the hard limit lets, so that a lower limit shows.
            const rlimit raised = {core.rlim_max, core.rlim_max};
            ::setrlimit(RLIMIT_CORE, &raised);
            // The order matters: changing groups needs root's rights, which setuid gives up, so
            // the user comes last. Status 126 tells the parent that the switch failed, and _exit
            // leaves without running the exit handlers inherited from the test.
            if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
                ::_exit(126);
        });
        QProcessEnvironment env = withoutDisplay();
        // The player needs some platform to reach its event loop, and the offscreen one opens no
        // window on a screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (allowDumps)
            env.insert(QStringLiteral("CINEVAULT_ALLOW_CORE_DUMPS"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(program(name), arguments);
        QVERIFY(process.waitForStarted(30000));
        // The programs would wait forever, so the guard ends them on every way out, including a
        // failed check that returns early. It is declared after the process and therefore runs
        // before the process is destroyed.
        const auto stop = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished(30000);
        });
        const qint64 pid = process.processId();
        // Asleep, so past its first line: waiting for the passphrase on its
        // standard input, or in its event loop.
        QTRY_VERIFY_WITH_TIMEOUT(processState(pid) == 'S' || process.state() == QProcess::NotRunning, 60000);
        // The wait above also ends when the program has exited. Status 126 is then taken as the
        // failed switch of user and skips the row, while any other exit fails at the next
        // comparison.
        if (process.state() == QProcess::NotRunning && process.exitCode() == 126)
            QSKIP("cannot run the program as another user");
        QCOMPARE(process.state(), QProcess::Running);

        const QFileInfo status(QStringLiteral("/proc/%1/status").arg(pid));
        // For a process that can be dumped the kernel gives these files to the process's own user,
        // otherwise to root. With user 1000 and dumps not allowed the owner is 0, so both sides
        // are false; with dumps allowed it is 1000 and both are true.
        QCOMPARE(status.ownerId() == uint(user), allowDumps);
        // A hard limit of 0 cannot be raised by an ordinary user, so the limit then reads "0" even
        // where dumps are allowed. Otherwise the modifier's raised soft limit must survive in the
        // rows that allow dumps and be "0" in the others.
        const bool coreFilesPossible = core.rlim_max != 0;
        QCOMPARE(coreLimit(pid) != QLatin1String("0"), allowDumps && coreFilesPossible);
    }

    void toolExitStatusesAgreeWithReadme()
    {
        const QString readme = QString::fromUtf8(readFile(QStringLiteral(SOURCE_DIR "/README.md")));
        QSet<QString> documented;
        // Matches table rows whose first cell is a bare number, such as "| 130 |". The check for
        // 130 below makes sure the table was found at all.
        static const QRegularExpression row(QStringLiteral("\n\\| (\\d+) \\|"));
        for (const QRegularExpressionMatch &match : row.globalMatch(readme))
            documented.insert(match.captured(1));
        QVERIFY(documented.contains(QStringLiteral("130")));
        const QString page = manPage(QStringLiteral("cinevault-crypt"));
        // Takes the text after the heading and cuts it at the next .SH, so numbers in other
        // sections are not counted. Without the heading the text is empty and the comparison with
        // the documented statuses fails.
        const QString statuses = page.section(QStringLiteral(".SH EXIT STATUS"), 1).section(QStringLiteral(".SH"), 0, 0);
        QSet<QString> listed;
        // Each match consumes the newline after its number, so the next entry is found only when a
        // line of description stands between the two.
        static const QRegularExpression entry(QStringLiteral("\n\\.TP\n\\.B (\\d+)\n"));
        for (const QRegularExpressionMatch &match : entry.globalMatch(statuses))
            listed.insert(match.captured(1));
        // Equality works both ways: a status missing from either the page or the README fails.
        QCOMPARE(listed, documented);
    }
};

// The guiless main creates only a core application, so the test needs no display itself. QImage
// works without a GUI application.
QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
