/*
 * Checks that the playback password is kept in the system's credential store and stays out of the
 * settings file, and that an older value in that file is still read until the next save removes
 * it. The tests share one store entry under a service name of their own, and init empties it
 * before each of them. The program also plays a second part: started with probe arguments it runs
 * as a child without the test's session bus, performs saves there and prints the outcome as one
 * line. The last two tests start that child and compare the line, so the printed format and the
 * expected text have to change together.
 */
#include "legacypassword.h"
#include "passwordstore.h"
#include "sessionbus.h"
#include "stalledsecretservice.h"
#include "testfiles.h"

#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <optional>

namespace {

const QString testService = QStringLiteral("CinevaultTests");

// What load gives, as text; a marker when it gives nothing.
const QString notUtf8 = QStringLiteral("<not UTF-8>");
// An empty result therefore means that no password is set, while the marker means that something
// is stored but cannot be read as text.
QString loadedText(QSettings *settings)
{
    const std::optional<vcrypt::Passphrase> password = PasswordStore::load(settings);
    return password ? password->text() : notUtf8;
}

// Puts raw bytes in the credential store's entry, as another program could.
bool storeBytes(const QByteArray &bytes)
{
    QKeychain::WritePasswordJob job(testService);
    // The job lives on the stack; by default QtKeychain deletes a finished job itself, which would
    // be wrong for this one.
    job.setAutoDelete(false);
    // Has to be the key PasswordStore reads, or load would not see these bytes.
    job.setKey(QStringLiteral("defaultPlaybackPassword"));
    job.setBinaryData(bytes);
    QEventLoop loop;
    // Connected before start, so the end of the job cannot be missed. The error is meaningful only
    // after the loop has returned.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

// Runs in a child process without the test's session bus; the argument is
// the settings path. No bus at all: one save, one load.
int runNoBusProbe(const QString &settingsPath)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    const bool saved = PasswordStore::save(&settings, vcrypt::Passphrase(QStringLiteral("probe-pass")));
    const QString loaded = loadedText(&settings);
    // Failure to save is reported in this line and not in the exit code, which stays 0 whenever
    // the probe got this far.
    std::printf("saved=%d loaded=%s\n", int(saved), qPrintable(loaded));
    return 0;
}

// A store that does not answer: each save in turn, and whether each reached
// the store. The requests held so far are refused before the last save.
int runStalledStoreProbe(const QString &settingsPath)
{
    StalledSecretService store;
    // Set before the first save, because each of the three saves has to run into the timeout.
    PasswordStore::setTimeout(300);
    QSettings settings(settingsPath, QSettings::IniFormat);
    QStringList outcomes;
    const auto save = [&] {
        // The count is compared before and after, so asked=1 means that this very save produced a
        // request, not an earlier one.
        const int before = store.requests();
        const bool saved = PasswordStore::save(&settings, vcrypt::Passphrase(QStringLiteral("probe-pass")));
        outcomes << QStringLiteral("saved=%1 asked=%2").arg(int(saved)).arg(int(store.requests() > before));
    };
    save();
    save();
    store.refuse();
    save();
    std::printf("%s\n", qPrintable(outcomes.join(QStringLiteral(", "))));
    return 0;
}

// The second argument holds the mode, a newline and the settings path: \"stalled\\n/tmp/a.ini\"
// gives the mode \"stalled\" and the path \"/tmp/a.ini\". The path is everything after the first
// newline, and any mode other than \"stalled\" runs the probe without a bus.
int runProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PasswordStore::setService(testService);
    const QString argument = QString::fromLocal8Bit(argv[2]);
    const QString settingsPath = argument.section(QLatin1Char('\n'), 1);
    return argument.section(QLatin1Char('\n'), 0, 0) == QLatin1String("stalled") ? runStalledStoreProbe(settingsPath)
                                                                                : runNoBusProbe(settingsPath);
}

} // namespace

class PasswordStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString settingsPath;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A skip in initTestCase skips the test functions too, so a machine without a session bus
        // reports no failures.
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        PasswordStore::setService(testService);
    }

    // The file is named after the test function, which its data rows share, so it is deleted
    // before each row. The store entry outlives the file and is common to all tests; saving an
    // empty passphrase clears it.
    void init()
    {
        settingsPath = dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction()));
        QFile::remove(settingsPath);
        QSettings settings(settingsPath, QSettings::IniFormat);
        QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase()));
    }

    void roundTripKeepsTheSettingsFileFree_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << QStringLiteral("abcd");
        QTest::newRow("accents") << QStringLiteral("pässwörd é");
        QTest::newRow("cjk") << QStringLiteral("密码测试");
        QTest::newRow("emoji") << QStringLiteral("🎬🎬🎬🎬");
        QTest::newRow("nineteen") << QStringLiteral("0123456789abcdefghi");
    }

    void roundTripKeepsTheSettingsFileFree()
    {
        QFETCH(QString, password);
        {
            // The inner scope ends before the file is read: destroying QSettings writes pending
            // changes to disk.
            QSettings settings(settingsPath, QSettings::IniFormat);
            settings.setValue(QStringLiteral("view/language"), QStringLiteral("en_US"));
            QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase(password)));
        }
        QSettings reopened(settingsPath, QSettings::IniFormat);
        QCOMPARE(loadedText(&reopened), password);
        const QByteArray file = readFile(settingsPath);
        // Shows that the file really was written, without which the two absences below would prove
        // nothing.
        QVERIFY(file.contains("en_US"));
        QVERIFY(!file.contains(password.toUtf8()));
        QVERIFY(!file.contains("crypto"));
    }

    void emptyPasswordRemoves()
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase(QStringLiteral("abcd1"))));
        QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase()));
        QCOMPARE(loadedText(&settings), QString());
        // Removing what is not there succeeds too.
        QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase()));
    }

    void legacyValueIsReadWhileTheStoreIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << legacyValue("ab cd€") << QStringLiteral("ab cd€");
        QTest::newRow("untagged") << QByteArray("YWJjZA==") << QString();
        // Only the exact tag is recognised. A wrong tag or bad base64 counts as no password,
        // whereas a well-formed value with undecodable bytes gives the marker.
        QTest::newRow("upper-case tag") << legacyValue("abcd").replace("veil1:", "VEIL1:") << QString();
        QTest::newRow("bad base64") << QByteArray("veil1:@@@@") << QString();
        QTest::newRow("not utf-8") << legacyValue("\xff\xfe\xfd\xfc") << notUtf8;
        QTest::newRow("tag only") << QByteArray("veil1:") << QString();
    }

    void legacyValueIsReadWhileTheStoreIsEmpty()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(legacyKey, stored);
        QCOMPARE(loadedText(&settings), expected);
        // Loading never rewrites or deletes what it found.
        QCOMPARE(settings.value(legacyKey).toByteArray(), stored);
    }

    // Decoded with replacement, "caf\xE9-pass" would open what "caf\xE8-pass"
    // made: bytes that are not UTF-8 give no passphrase at all.
    void storedBytesThatAreNotUtf8AreNoPassphrase_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9-pass") << QStringLiteral("café-pass");
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9-pass") << notUtf8;
        // 0xC3 opens a two-byte sequence, and here the second byte is missing.
        QTest::newRow("cut sequence at the end") << QByteArray("pass\xC3") << notUtf8;
    }

    void storedBytesThatAreNotUtf8AreNoPassphrase()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QSettings settings(settingsPath, QSettings::IniFormat);
        QVERIFY(storeBytes(stored));
        QCOMPARE(loadedText(&settings), expected);
        // An entry that cannot be read must still be removable.
        QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase()));
    }

    void credentialStoreWinsOverLegacyValue()
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase(QStringLiteral("newer-pass"))));
        // Written after the save, because save itself removes the legacy value.
        settings.setValue(legacyKey, legacyValue("older-pass"));
        QCOMPARE(loadedText(&settings), QStringLiteral("newer-pass"));
    }

    void saveRemovesLegacyValue_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("new password") << QStringLiteral("fresh-pass");
        // Clearing the password has to remove the old value as well, or the next load would bring
        // it back.
        QTest::newRow("no password") << QString();
    }

    void saveRemovesLegacyValue()
    {
        QFETCH(QString, password);
        {
            QSettings settings(settingsPath, QSettings::IniFormat);
            settings.setValue(legacyKey, legacyValue("older-pass"));
            settings.sync();
            QVERIFY(readFile(settingsPath).contains("crypto"));
            QVERIFY(PasswordStore::save(&settings, vcrypt::Passphrase(password)));
            // Read while the QSettings object is still alive, so save has to write the removal to
            // disk itself.
            QVERIFY(!readFile(settingsPath).contains("crypto"));
        }
        QSettings reopened(settingsPath, QSettings::IniFormat);
        QVERIFY(!reopened.contains(legacyKey));
        QCOMPARE(loadedText(&reopened), password);
    }

    void noSessionBusFailsCleanly()
    {
        const ProbeRun probe = runWithoutSessionBus(QStringLiteral("none\n") + settingsPath);
        QVERIFY(probe.finished);
        QCOMPARE(probe.exitCode, 0);
        // With no bus the load gives an empty password rather than the marker.
        QCOMPARE(probe.output, QByteArray("saved=0 loaded="));
        // No fallback: the password never lands in the settings file.
        QVERIFY(!readFile(settingsPath).contains("probe-pass"));
    }

    // A store that never answered fails that save; the next save asks the
    // store again instead of waiting behind the unanswered request, and a
    // late answer to that request harms nothing.
    void storeThatDoesNotAnswerIsAskedAgain()
    {
        const ProbeRun probe = runWithoutSessionBus(QStringLiteral("stalled\n") + settingsPath);
        QVERIFY(probe.finished);
        QCOMPARE(probe.exitCode, 0);
        // The third save comes after the held requests were refused; it must send a request of its
        // own and fail on that one.
        QCOMPARE(probe.output, QByteArray("saved=0 asked=1, saved=0 asked=1, saved=0 asked=1"));
        QVERIFY(!readFile(settingsPath).contains("probe-pass"));
    }
};

int main(int argc, char **argv)
{
    // Decided before any application object exists, since a process may have only one and runProbe
    // creates its own.
    if (isNoBusProbe(argc, argv))
        return runProbe(argc, argv);
    QCoreApplication app(argc, argv);
    PasswordStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_passwordstore.moc"
