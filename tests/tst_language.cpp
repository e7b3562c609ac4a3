// The language catalogues, text lookup, language loading and the window's
// retranslation, through the real window and the real media backend.
#include <QAction>
#include <QAudioOutput>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "modalwatcher.h"
#include "playerwindow.h"
#include "playlistcarddelegate.h"
#include "testmedia.h"
#include "testsettings.h"
#include "windowaccess.h"

// The test's own resource holds unusable catalogues under real language
// codes; it is registered only while a test swaps it in for the real ones.
static void useFixtureCatalogues(bool fixtures)
{
    // The two resources offer catalogues under the same paths, so one is taken out before the
    // other goes in. The function stands outside the unnamed namespace because Qt's resource
    // macros cannot be used inside one.
    if (fixtures) {
        Q_CLEANUP_RESOURCE(app_languages);
        Q_INIT_RESOURCE(language_fixtures);
    } else {
        Q_CLEANUP_RESOURCE(language_fixtures);
        Q_INIT_RESOURCE(app_languages);
    }
}

namespace {

// The language the retranslation tests switch to from English: every text
// shown by the window differs there, the product name included.
const QString switchedLanguage = QStringLiteral("zh_TW");

// Reads the catalogue itself instead of asking a window, so an expected text does not depend on
// the window under test. A missing key gives an empty string here, unlike
// PlayerWindow::catalogueText(), which gives the key back.
QString catalogueText(const QString &code, const QString &key)
{
    return PlayerWindow::languageStrings(code).value(key).toString();
}

QStringList placeholders(const QString &text)
{
    QStringList found;
    for (const auto &match : QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text))
        found << match.captured();
    // Sorted because a translation may need another word order: "%2: %1" and "%1, %2" both give %1
    // and %2. Repeats are kept, so a placeholder used twice differs from one used once.
    found.sort();
    return found;
}

// The written form of the shortcut depends on the platform, so it is computed rather than spelled
// out.
QString openShortcut()
{
    return QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
}

// A string Qt's own translations carry for its standard dialogs.
QString qtCancel()
{
    // Asks the installed translators and gives back "Cancel" itself when none of them knows the
    // text. Comparing with "Cancel" therefore tells whether a translation of Qt is in effect.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// The word of a menu or tab text that breaks sentence case, the rule of
// every language with letter case: a capital first letter, and every later
// word starting small unless it is an abbreviation in capitals or the
// product's name. Empty when the text keeps the rule.
QString sentenceCaseBreak(const QString &text, const QString &productName)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = text.split(spaces, Qt::SkipEmptyParts);
    // "Open File" breaks at "File" and "open file" at "open", while "Open file" passes. The
    // position counts words without letters too, so after a leading number the next word is
    // already held to the rule for later words.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // The first letter need not be the first character: brackets, quotes or an ampersand
        // before it are passed over. A word with no letter, such as a number, cannot break the
        // rule.
        const auto letter = std::find_if(word.cbegin(), word.cend(), [](QChar c) { return c.isLetter(); });
        if (letter == word.cend())
            continue;
        const bool capital = letter->isUpper();
        // More than one character is asked for, because a single capital letter also equals its
        // upper-case form and would otherwise pass as an abbreviation.
        const bool exempt = word == productName || (word.size() > 1 && word == word.toUpper());
        if (i == 0 ? !capital : capital && !exempt)
            return word;
    }
    return {};
}

// Every menu title and item text under the menu, its submenus' included.
QStringList menuTexts(const QMenu *menu)
{
    // The title comes first, which lets a caller drop it with mid(1). A submenu's action is not
    // added itself, since the recursive call already begins with that submenu's title.
    QStringList texts{menu->title()};
    for (const QAction *action : menu->actions()) {
        if (action->menu())
            texts += menuTexts(action->menu());
        else if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// The situations in which enterState() puts a window before the language changes. Several texts
// depend on them, such as "restore" in place of "maximize".
enum class State {
    Idle, Playing, Paused, Muted, Maximized, FullScreen,
    NoticeShown, NoticeHidden, KeyedStatus, BackendStatus
};

// The places whose text shownTexts() reads back. A new value needs a case there and a row in
// retranslate_data().
enum class Target {
    CloseButton, MinimizeButton, MaximizeButton, ViewMenu, SettingsMenu, PlaylistAction,
    PlaybackSettingsAction, BasicSettingsAction, HelpMenu, InstructionsAction, AboutAction,
    Notice, PlaylistTitle, EncryptedCaption, NormalCaption, DropTitle, DropHint, OpenButton,
    PlayButton, StopButton, VolumeButton, VolumeSlider, FullScreenButton, Status, TimeLabel,
    WindowTitle
};

// What the user sees of a target: for buttons both the tool tip and the
// accessible name.
QStringList shownTexts(PlayerWindow &window, Target target)
{
    const auto tipAndName = [](QWidget *widget) {
        return QStringList{widget->toolTip(), widget->accessibleName()};
    };
    // There is no default label, so a compiler can warn about a target without a case. The empty
    // list after the switch is reached only by a value that has none.
    switch (target) {
    case Target::CloseButton: return tipAndName(parts(window).windowCloseButton());
    case Target::MinimizeButton: return tipAndName(parts(window).windowMinimizeButton());
    case Target::MaximizeButton: return tipAndName(parts(window).windowMaximizeButton());
    case Target::ViewMenu: return {parts(window).viewMenu()->title()};
    case Target::SettingsMenu: return {parts(window).settingsMenu()->title()};
    case Target::PlaylistAction: return {parts(window).playlistAction()->text()};
    case Target::PlaybackSettingsAction: return {parts(window).playbackSettingsAction()->text()};
    case Target::BasicSettingsAction: return {parts(window).basicSettingsAction()->text()};
    case Target::HelpMenu: return {parts(window).helpMenu()->title()};
    case Target::InstructionsAction: return {parts(window).instructionsAction()->text()};
    case Target::AboutAction: return {parts(window).aboutAction()->text()};
    case Target::Notice: return {parts(window).playlistNotice()->text()};
    case Target::PlaylistTitle: return {parts(window).playlistTitle()->text()};
    case Target::EncryptedCaption: return {parts(window).playlistDelegate()->encryptedTypeText};
    case Target::NormalCaption: return {parts(window).playlistDelegate()->normalTypeText};
    case Target::DropTitle: return {parts(window).dropTitle()->text()};
    case Target::DropHint: return {parts(window).dropHint()->text()};
    case Target::OpenButton: return tipAndName(parts(window).openButton());
    case Target::PlayButton: return tipAndName(parts(window).playButton());
    case Target::StopButton: return tipAndName(parts(window).stopButton());
    case Target::VolumeButton: return tipAndName(parts(window).volumeButton());
    case Target::VolumeSlider: return {parts(window).volumeSlider()->toolTip()};
    case Target::FullScreenButton: return tipAndName(parts(window).fullScreenButton());
    case Target::Status: return {parts(window).status()->text()};
    case Target::TimeLabel: return {parts(window).timeLabel()->text()};
    case Target::WindowTitle: return {window.windowTitle()};
    }
    return {};
}

} // namespace

// The macro has to stand outside any namespace, although the enums themselves live in the unnamed
// one. The types are used as columns in retranslate_data().
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Target)

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void catalogue_data();
    void catalogue();
    void textLookup_data();
    void textLookup();
    void loadLanguage_data();
    void loadLanguage();
    void unusableCatalogueKeepsLanguage_data();
    void unusableCatalogueKeepsLanguage();
    void startupLanguage_data();
    void startupLanguage();
    void retranslate_data();
    void retranslate();
    void userGuide_data();
    void userGuide();
    void menusAndTabsInSentenceCase_data();
    void menusAndTabsInSentenceCase();

private:
    std::unique_ptr<PlayerWindow> makeWindow(const QVariantMap &settings = {});
    void enterState(PlayerWindow &window, State state);

    QTemporaryDir dir;
    // Made once in initTestCase() and shared by the tests that play something. Its three seconds
    // are the "00:03" which the time label has to end with.
    QString clip;
};

void LanguageTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // Linked into the program like the real catalogues, so it starts registered.
    Q_CLEANUP_RESOURCE(language_fixtures);
    clip = makeClip(dir.path(), QStringLiteral("clip.mp4"), 3);
    QVERIFY(!clip.isEmpty());
}

// Runs after each test function and data row, failed ones included, so a test that swapped in the
// fixtures may leave at any check. It also runs when they were never in.
void LanguageTest::cleanup()
{
    useFixtureCatalogues(false);
}

std::unique_ptr<PlayerWindow> LanguageTest::makeWindow(const QVariantMap &settings)
{
    // With no language among the settings the window comes up in English, and textLookup() and the
    // hidden notice row rely on that. A window on a settings file that does not exist starts in
    // zh_CN instead, as startupLanguage() shows.
    return std::make_unique<PlayerWindow>(writeTestSettings(dir.path(), settings));
}

void LanguageTest::catalogue_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nativeName");
    QTest::addColumn<QStringList>("mayMatchEnglish");

    // Besides the fixed points, a few words are the same in some languages.
    const QStringList fixed{QStringLiteral("app.title"), QStringLiteral("time.placeholder"),
                            QStringLiteral("time.separator")};
    const QStringList withOk = fixed + QStringList{QStringLiteral("common.ok")};
    // The last column lists the keys whose text may equal the English one. It is empty for en_US
    // because catalogue() does not compare English with itself.
    const struct { const char *code; const char *name; QStringList same; } languages[] = {
        {"zh_CN", "简体中文", fixed},
        {"zh_TW", "繁體中文", fixed},
        {"en_US", "English", {}},
        {"ja_JP", "日本語", withOk},
        {"ko_KR", "한국어", fixed},
        {"fr_FR", "Français", withOk + QStringList{QStringLiteral("button.volume"), QStringLiteral("menu.channelsMono")}},
        {"es_ES", "Español", fixed + QStringList{QStringLiteral("menu.channelsMono")}},
        {"ar_SA", "العربية", fixed},
        {"ms_MY", "Bahasa Melayu",
         withOk + QStringList{QStringLiteral("menu.channelsMono"), QStringLiteral("menu.channelsStereo")}},
    };
    QStringList codes;
    for (const auto &language : languages) {
        codes << QString::fromLatin1(language.code);
        QTest::newRow(language.code) << codes.last() << QString::fromUtf8(language.name)
                                     << language.same;
    }
    // Compared as lists, so the order counts as well: a language added to the window needs a row
    // at the same place in the table.
    QCOMPARE(PlayerWindow::supportedLanguages(), codes);
}

void LanguageTest::catalogue()
{
    QFETCH(QString, code);
    QFETCH(QString, nativeName);
    QFETCH(QStringList, mayMatchEnglish);

    // Read and parsed here rather than through languageStrings(), so that a broken file shows up
    // as a parse error.
    QFile file(QStringLiteral(":/languages/%1.json").arg(code));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    const QJsonObject catalogue = document.object();
    const QJsonObject english = PlayerWindow::languageStrings(QStringLiteral("en_US"));

    // A new text changes this number and has to be added to each catalogue.
    QCOMPARE(catalogue.size(), 170);
    // A QJsonObject gives its keys sorted, so the order of the texts in the files does not matter,
    // only which ones are there.
    QCOMPARE(catalogue.keys(), english.keys());
    // One known group, a dot, and a name of letters that starts small: "menu.playbackSettings"
    // fits, "menu.PlaybackSettings" does not. A new group of texts has to be added to this list.
    const QRegularExpression keyForm(QStringLiteral(
            "^(about|app|button|common|dialog|empty|encrypted|language|location|menu|operation|playlist"
            "|remote|settings|status|strength|time|window)\\.[a-z][A-Za-z]*$"));
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
        QVERIFY2(keyForm.match(it.key()).hasMatch(), qPrintable(it.key()));
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
        const QString value = it.value().toString();
        const QString source = english.value(it.key()).toString();
        // Widgets that detect the format themselves would render a text that looks like mark-up
        // instead of showing it as written.
        QVERIFY2(!value.isEmpty() && !Qt::mightBeRichText(value), qPrintable(it.key()));
        // A placeholder missing from a translation would leave arg() with nowhere to put its
        // value, and an extra one would be shown as it stands.
        QVERIFY2(placeholders(value) == placeholders(source), qPrintable(it.key()));
        // English is the source and would always match itself. Elsewhere a text equal to the
        // English one counts as forgotten unless the row allows it.
        if (code != QLatin1String("en_US") && !mayMatchEnglish.contains(it.key()))
            QVERIFY2(value != source, qPrintable(it.key() + QStringLiteral(" is not translated")));
    }

    const auto text = [&](const char *key) { return catalogue.value(QLatin1String(key)).toString(); };
    QCOMPARE(text("language.nativeName"), nativeName);
    // The open dialog adds the patterns of the one list of media types to
    // this name; the save dialog takes the filter for every file as it is.
    QVERIFY(!text("dialog.mediaFiles").contains(QLatin1Char('*')));
    QVERIFY(text("dialog.allFiles").endsWith(QStringLiteral(" (*)")));
    QCOMPARE(text("time.placeholder"), QStringLiteral("00:00 / 00:00"));
    QCOMPARE(text("time.separator"), QStringLiteral(" / "));
    // The first line of the about text carries the Latin product name in each language, even in
    // the Chinese ones, whose window title must not contain it.
    QCOMPARE(text("about.info").section(QLatin1Char('\n'), 0, 0), QStringLiteral("Cinevault"));
    if (code.startsWith(QStringLiteral("zh_")))
        QVERIFY(!text("app.title").contains(QStringLiteral("Cinevault")));
    else
        QCOMPARE(text("app.title"), QStringLiteral("Cinevault"));
    // The default password lives in the credential store now, not scrambled
    // in the settings file.
    QVERIFY(!text("settings.passwordHint").contains(QStringLiteral("VEIL")));
}

void LanguageTest::textLookup_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");

    // An undefined value stands for a key that is not in the catalogue at all; textLookup() then
    // inserts nothing.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("no.such.key");
    // A value that is not a string counts as missing and gives the key back. Numbers and booleans
    // are not turned into text.
    QTest::newRow("number") << QJsonValue(5) << QStringLiteral("no.such.key");
    QTest::newRow("boolean") << QJsonValue(true) << QStringLiteral("no.such.key");
    QTest::newRow("null") << QJsonValue() << QStringLiteral("no.such.key");
    QTest::newRow("array") << QJsonValue(QJsonArray{QStringLiteral("text")}) << QStringLiteral("no.such.key");
    QTest::newRow("object") << QJsonValue(QJsonObject{{QStringLiteral("a"), QStringLiteral("text")}})
                            << QStringLiteral("no.such.key");
    // An empty string is still a string, so it is shown as it is and does not fall back to the
    // key.
    QTest::newRow("empty string") << QJsonValue(QString()) << QString();
    QTest::newRow("string") << QJsonValue(QStringLiteral("Shown")) << QStringLiteral("Shown");
}

void LanguageTest::textLookup()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);

    const auto window = makeWindow();
    const QString key = QStringLiteral("no.such.key");
    // A copy: the extra key goes into this object only, and the window's own catalogue stays as it
    // was loaded.
    QJsonObject catalogue = parts(*window).strings();
    if (!value.isUndefined())
        catalogue.insert(key, value);
    QCOMPARE(PlayerWindow::catalogueText(catalogue, key), expected);
    QCOMPARE(window->text(QStringLiteral("button.stop")), QStringLiteral("Stop"));
}

void LanguageTest::loadLanguage_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("effective");
    // The file name of Qt's own translation; an empty one means that Qt has none for the language.
    QTest::addColumn<QString>("qtFile");
    QTest::addColumn<QString>("nativeName"); // looked up after the load

    QTest::newRow("supported") << QStringLiteral("ja_JP") << QStringLiteral("ja_JP") << QStringLiteral("qtbase_ja.qm")
        << QStringLiteral("日本語");
    QTest::newRow("traditional chinese") << QStringLiteral("zh_TW") << QStringLiteral("zh_TW") << QStringLiteral("qtbase_zh_TW.qm")
        << QStringLiteral("繁體中文");
    QTest::newRow("english") << QStringLiteral("en_US") << QStringLiteral("en_US") << QStringLiteral("qtbase_en.qm")
        << QStringLiteral("English");
    QTest::newRow("arabic") << QStringLiteral("ar_SA") << QStringLiteral("ar_SA") << QStringLiteral("qtbase_ar.qm")
        << QStringLiteral("العربية");
    QTest::newRow("no qt translation") << QStringLiteral("ms_MY") << QStringLiteral("ms_MY") << QString()
        << QStringLiteral("Bahasa Melayu");
    // A code outside the list is not an error: zh_CN is loaded in its place, and the load reports
    // success.
    QTest::newRow("unsupported") << QStringLiteral("de_DE") << QStringLiteral("zh_CN") << QStringLiteral("qtbase_zh_CN.qm")
        << QStringLiteral("简体中文");
    // Codes are compared with their case, so "en_us" is as unknown as "de_DE".
    QTest::newRow("wrong case") << QStringLiteral("en_us") << QStringLiteral("zh_CN") << QStringLiteral("qtbase_zh_CN.qm")
        << QStringLiteral("简体中文");
    QTest::newRow("empty") << QString() << QStringLiteral("zh_CN") << QStringLiteral("qtbase_zh_CN.qm")
        << QStringLiteral("简体中文");
}

void LanguageTest::loadLanguage()
{
    QFETCH(QString, requested);
    QFETCH(QString, effective);
    QFETCH(QString, qtFile);
    QFETCH(QString, nativeName);

    const auto window = makeWindow();
    // Start from a language whose Qt translation is installed, and let Qt
    // pick the direction itself: a right-to-left translation would mirror.
    QVERIFY(window->loadLanguage(QStringLiteral("ja_JP")));
    // A precondition. If Qt's Japanese translation were not in effect, the later checks could not
    // tell a replaced translation from one that was never there.
    QVERIFY(qtCancel() != QStringLiteral("Cancel"));
    QGuiApplication::setLayoutDirection(Qt::LayoutDirectionAuto);
    // Set the wrong way round on purpose, so that the final check on the window passes only if the
    // load puts the direction back.
    window->setLayoutDirection(Qt::RightToLeft);

    QVERIFY(window->loadLanguage(requested));
    QCOMPARE(parts(*window).languageCode(), effective);
    QCOMPARE(parts(*window).strings(), PlayerWindow::languageStrings(effective));
    QCOMPARE(window->text(QStringLiteral("language.nativeName")), nativeName);
    // The name of an empty path is empty as well, which is what the ms_MY row expects: the
    // Japanese translator loaded before must not linger.
    QCOMPARE(QFileInfo(parts(*window).qtTranslator().filePath()).fileName(), qtFile);
    // Qt's own texts follow the new translation, or fall back to English.
    const QString translated = parts(*window).qtTranslator().translate("QPlatformTheme", "Cancel");
    // The window's translator is asked directly and the answer compared with the application-wide
    // one, which shows that it is installed. When it has no text, as for ms_MY, the source text
    // must appear and not the Japanese one.
    QCOMPARE(qtCancel(), translated.isEmpty() ? QStringLiteral("Cancel") : translated);
    // Holds for Arabic too: its texts are loaded, but the layout is not mirrored.
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(window->layoutDirection(), Qt::LeftToRight);
}

void LanguageTest::unusableCatalogueKeepsLanguage_data()
{
    QTest::addColumn<QString>("code");

    // Each code stands for the kind of defect its fixture shows, so codes and fixture files must
    // change together. For each of them languageStrings() has to give an empty object, which the
    // test checks before it loads.
    QTest::newRow("missing") << QStringLiteral("fr_FR");
    QTest::newRow("not JSON") << QStringLiteral("ja_JP");
    QTest::newRow("not an object") << QStringLiteral("ko_KR");
    // This one parses without error, but with no text in it it must be refused like the others.
    QTest::newRow("empty object") << QStringLiteral("es_ES");
}

void LanguageTest::unusableCatalogueKeepsLanguage()
{
    QFETCH(QString, code);

    // Made while the real catalogues are still registered, since the window has to load its own
    // language first.
    const auto window = makeWindow({{QStringLiteral("view/language"), switchedLanguage}});
    const QJsonObject before = parts(*window).strings();
    const QString qtText = qtCancel();
    // Qt's text must differ from English here, or the last check could not notice a translation
    // that was lost.
    QVERIFY(qtText != QStringLiteral("Cancel"));

    useFixtureCatalogues(true);
    QVERIFY(PlayerWindow::languageStrings(code).isEmpty());
    QVERIFY(!window->loadLanguage(code));
    // A refused load must not stop halfway: the code, the texts and Qt's translation all have to
    // stay those of the old language.
    QCOMPARE(parts(*window).languageCode(), switchedLanguage);
    QCOMPARE(parts(*window).strings(), before);
    QCOMPARE(qtCancel(), qtText);
}

void LanguageTest::startupLanguage_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<QString>("effective");
    QTest::addColumn<QString>("nativeName");

    // An invalid QVariant means that no settings file is written at all, as on a first start.
    QTest::newRow("nothing saved") << QVariant() << QStringLiteral("zh_CN") << QStringLiteral("简体中文");
    QTest::newRow("saved") << QVariant(QStringLiteral("ko_KR")) << QStringLiteral("ko_KR") << QStringLiteral("한국어");
    QTest::newRow("unsupported") << QVariant(QStringLiteral("de_DE")) << QStringLiteral("zh_CN")
                                 << QStringLiteral("简体中文");
}

void LanguageTest::startupLanguage()
{
    QFETCH(QVariant, saved);
    QFETCH(QString, effective);
    QFETCH(QString, nativeName);

    const QString path = dir.filePath(QStringLiteral("startup.ini"));
    // The rows share the path, and the first one depends on the file being absent.
    QFile::remove(path);
    if (saved.isValid()) {
        // The settings object lives in this block only: its destructor writes the file out, so the
        // window created below finds the choice on disk.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("view/language"), saved);
    }
    PlayerWindow window(path);
    QCOMPARE(parts(window).languageCode(), effective);
    QCOMPARE(window.text(QStringLiteral("language.nativeName")), nativeName);
    // Neither loadLanguage() nor retranslateUi() is called here, so the texts must already be
    // right when the constructor returns.
    QCOMPARE(window.windowTitle(), catalogueText(effective, QStringLiteral("app.title")));
    QCOMPARE(parts(window).dropTitle()->text(), catalogueText(effective, QStringLiteral("empty.title")));
    // Loading never rewrites the saved choice.
    QCOMPARE(parts(window).settings()->value(QStringLiteral("view/language")), saved);
}

void LanguageTest::enterState(PlayerWindow &window, State state)
{
    // Puts the window into one state and waits until it is reached. A failed check returns from
    // this function only, so the caller has to ask QTest::currentTestFailed() before it goes on.
    switch (state) {
    case State::Idle:
        break;
    case State::Playing:
    case State::Paused:
        window.openFiles({clip}, false);
        QTRY_COMPARE(window.playback()->state(), QMediaPlayer::PlayingState);
        // The duration can arrive after playback has started, and the time label needs it to show
        // the length of the clip.
        QTRY_VERIFY(window.playback()->duration() > 0);
        // Pausing starts from real playback, so the play button has already changed to "pause" and
        // must change back.
        if (state == State::Paused) {
            window.playback()->pause();
            QTRY_COMPARE(window.playback()->state(), QMediaPlayer::PausedState);
        }
        break;
    case State::Muted:
        // Muting needs no clip: the volume button follows the player even when nothing is loaded.
        window.playback()->setMuted(true);
        break;
    case State::Maximized:
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        break;
    case State::FullScreen:
        window.showFullScreen();
        QTRY_VERIFY(window.isFullScreen());
        break;
    case State::NoticeShown:
    case State::NoticeHidden:
        // Offering the same file again shows the duplicate notice.
        window.openFiles({clip}, false);
        window.openFiles({clip}, true);
        QVERIFY(parts(window).playlistNotice()->isVisible());
        // Hidden only after it was shown, so the notice still carries its English text when the
        // language changes.
        if (state == State::NoticeHidden)
            parts(window).playlistNotice()->hide();
        break;
    case State::KeyedStatus:
        // As for an entry whose file has gone: a reason from the catalogue.
        window.playback()->fail(QStringLiteral("status.fileUnavailable"));
        QVERIFY(parts(window).status()->isVisible());
        break;
    case State::BackendStatus: {
        const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists but holds no media, so the failure is found by the backend and not by a
        // check for a missing file.
        file.write(QByteArray(4096, 'x'));
        file.close();
        window.openFiles({broken}, false);
        QTRY_VERIFY(parts(window).status()->isVisible());
        // An empty key marks an error whose wording came from the backend. With a key, this state
        // would test the same as KeyedStatus.
        QVERIFY(window.playback()->errorKey().isEmpty());
        break;
    }
    }
}

void LanguageTest::retranslate_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("expected");

    // Takes the expected texts from the catalogue of the new language, so a reworded translation
    // needs no change in the rows.
    const auto switched = [](const char *key) {
        return catalogueText(switchedLanguage, QLatin1String(key));
    };
    const auto row = [](const char *name, State state, Target target, const QString &expected) {
        QTest::newRow(name) << state << target << expected;
    };
    row("close", State::Idle, Target::CloseButton, switched("window.close"));
    row("minimize", State::Idle, Target::MinimizeButton, switched("window.minimize"));
    row("maximize", State::Idle, Target::MaximizeButton, switched("window.maximize"));
    // The rows with a special state check that retranslation picks the text by what the window is
    // doing now, and does not fall back to the one for its starting state.
    row("maximize while maximized", State::Maximized, Target::MaximizeButton, switched("window.restore"));
    row("view menu", State::Idle, Target::ViewMenu, switched("menu.view"));
    row("settings menu", State::Idle, Target::SettingsMenu, switched("menu.settings"));
    row("playlist entry", State::Idle, Target::PlaylistAction, switched("menu.playlist"));
    row("playback settings", State::Idle, Target::PlaybackSettingsAction, switched("menu.playbackSettings"));
    row("basic settings", State::Idle, Target::BasicSettingsAction, switched("menu.basicSettings"));
    row("help menu", State::Idle, Target::HelpMenu, switched("menu.help"));
    row("user guide", State::Idle, Target::InstructionsAction, switched("menu.instructions"));
    row("about", State::Idle, Target::AboutAction, switched("menu.about"));
    row("shown notice", State::NoticeShown, Target::Notice, switched("playlist.duplicate"));
    // A hidden notice keeps its old text until it is shown again.
    row("hidden notice", State::NoticeHidden, Target::Notice,
        QStringLiteral("The file is already in the playlist. Duplicates were skipped."));
    row("playlist title", State::Idle, Target::PlaylistTitle, switched("playlist.title"));
    row("encrypted caption", State::Idle, Target::EncryptedCaption, switched("playlist.encryptedType"));
    row("plain caption", State::Idle, Target::NormalCaption, switched("playlist.normalType"));
    row("drop title", State::Idle, Target::DropTitle, switched("empty.title"));
    row("drop hint", State::Idle, Target::DropHint, switched("empty.hint"));
    // The shortcut is put into the text's placeholder, as the window has to do when it fills the
    // tool tip.
    row("open", State::Idle, Target::OpenButton, switched("button.open").arg(openShortcut()));
    row("play when idle", State::Idle, Target::PlayButton, switched("button.play"));
    row("pause while playing", State::Playing, Target::PlayButton, switched("button.pause"));
    row("play while paused", State::Paused, Target::PlayButton, switched("button.play"));
    row("stop", State::Idle, Target::StopButton, switched("button.stop"));
    row("mute", State::Idle, Target::VolumeButton, switched("button.mute"));
    row("unmute while muted", State::Muted, Target::VolumeButton, switched("button.unmute"));
    row("volume", State::Idle, Target::VolumeSlider, switched("button.volume"));
    row("full screen", State::Idle, Target::FullScreenButton, switched("button.fullscreen"));
    row("exit full screen", State::FullScreen, Target::FullScreenButton, switched("button.restore"));
    // A keyed detail changes language; a backend message keeps its wording.
    row("status with key", State::KeyedStatus, Target::Status,
        switched("status.playbackFailed").arg(switched("status.fileUnavailable")));
    // The expected text is left empty because the backend's message is known only at run time;
    // retranslate() builds it there.
    row("status from backend", State::BackendStatus, Target::Status, QString());
    row("time when idle", State::Idle, Target::TimeLabel, switched("time.placeholder"));
    // Only the end of the label. The position in front of it moves while the clip plays.
    row("time while playing", State::Playing, Target::TimeLabel, QStringLiteral("00:03"));
    row("window title", State::Idle, Target::WindowTitle, switched("app.title"));
}

void LanguageTest::retranslate()
{
    QFETCH(State, state);
    QFETCH(Target, target);
    QFETCH(QString, expected);

    const auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    enterState(*window, state);
    // enterState() may have returned early. Without this check the comparisons would run on a
    // window that never reached its state.
    if (QTest::currentTestFailed())
        return;
    // Taken before the switch: the backend's message and the visibility of the status have to come
    // through it unchanged.
    const QString detailBefore = window->playback()->errorDetail();
    const bool statusShown = parts(*window).status()->isVisible();
    // Overwritten so that a label which is simply left alone cannot pass: its idle text looks the
    // same in each language.
    parts(*window).timeLabel()->setText(QStringLiteral("stale"));

    // The load comes first, so that retranslateUi() finds the new texts when it fills the widgets.
    QVERIFY(window->loadLanguage(switchedLanguage));
    window->retranslateUi();

    // Holds two texts for a button, its tool tip and its accessible name, and both are compared
    // with the expected one at the end.
    const QStringList shown = shownTexts(*window, target);
    switch (target) {
    case Target::Status:
        if (state == State::BackendStatus) {
            QCOMPARE(window->playback()->errorDetail(), detailBefore);
            // The sentence around the message is in the new language, while the message inside it
            // keeps the backend's wording.
            expected = window->text(QStringLiteral("status.playbackFailed")).arg(detailBefore);
        }
        QCOMPARE(parts(*window).status()->isVisible(), statusShown);
        break;
    case Target::OpenButton:
        // Checked besides the full comparison below, so that the shortcut must really be there, in
        // brackets at the end.
        QVERIFY(shown.first().endsWith(QLatin1Char('(') + openShortcut() + QLatin1Char(')')));
        break;
    case Target::TimeLabel:
        if (state == State::Playing) {
            // With an entry loaded the label shows position and duration.
            QVERIFY(shown.first().endsWith(expected));
            QVERIFY(shown.first() != window->text(QStringLiteral("time.placeholder")));
            // Leaves before the exact comparison, since the full label, such as "00:01 / 00:03",
            // depends on the moment it is read.
            return;
        }
        break;
    default:
        break;
    }
    for (const QString &text : shown)
        QCOMPARE(text, expected);
}

void LanguageTest::userGuide_data()
{
    QTest::addColumn<QString>("code");
    // Taken from the window's own list, so a language added there fails until it has a guide as
    // well.
    for (const QString &code : PlayerWindow::supportedLanguages())
        QTest::newRow(qPrintable(code)) << code;
}

void LanguageTest::userGuide()
{
    QFETCH(QString, code);
    QFile file(QStringLiteral(":/languages/guide_%1.md").arg(code));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    QVERIFY(guide.startsWith(QStringLiteral("# ")));
    // It names the commands as this language's menus show them (without
    // their ellipsis), the keys and the tool.
    const QJsonObject catalogue = PlayerWindow::languageStrings(code);
    for (const char *key : {"playlist.add", "playlist.encrypt", "playlist.decrypt", "menu.basicSettings",
                            "menu.playbackSettings", "menu.repeat", "menu.shuffle", "menu.subtitles",
                            "menu.addSubtitleFile", "menu.openLocation"}) {
        // U+2026 is the ellipsis character; three separate dots would stay in the text and have to
        // appear in the guide too.
        const QString named = catalogue.value(QLatin1String(key)).toString().remove(QChar(0x2026));
        QVERIFY2(guide.contains(named), qPrintable(QStringLiteral("%1 does not name %2").arg(code, named)));
    }
    for (const char *word : {"Ctrl+O", "Ctrl+L", "**F**", "**N / P**", "**M**", "**V**", ".lockclip", "cinevault-crypt encrypt",
                             "cinevault-crypt decrypt", "--passphrase-file"})
        QVERIFY2(guide.contains(QLatin1String(word)), word);

    // Help, User guide shows it in the window's language.
    auto window = makeWindow({{QStringLiteral("view/language"), code}});
    window->show();
    // Filled while the dialog is open, because its widgets may be gone once it is accepted.
    QString shown;
    QString title;
    // In place before the action is triggered, since the call that opens a modal dialog does not
    // come back until the dialog closes. Returning false passes over a window that is not the
    // guide.
    ModalWatcher watcher([&](QWidget *modal) {
        if (modal->objectName() != QLatin1String("instructionsDialog"))
            return false;
        title = modal->windowTitle();
        // Without the text widget the string stays empty, and the check on the heading fails
        // below.
        if (auto *browser = modal->findChild<QTextBrowser *>(QStringLiteral("guideText")))
            shown = browser->toPlainText();
        static_cast<QDialog *>(modal)->accept();
        return true;
    });
    parts(*window).instructionsAction()->trigger();
    QCOMPARE(title, catalogue.value(QStringLiteral("menu.instructions")).toString());
    // The first line without its "# ", which was checked above: "# Guide" would be looked for as
    // "Guide", the way the rendered page shows it.
    const QString heading = guide.section(QLatin1Char('\n'), 0, 0).mid(2);
    QVERIFY2(shown.startsWith(heading), qPrintable(shown.left(80)));
    QVERIFY(shown.contains(catalogue.value(QStringLiteral("playlist.encrypt")).toString()));
    // Rendered, not shown as mark-up.
    QVERIFY(!shown.contains(QStringLiteral("**")) && !shown.contains(QStringLiteral("## ")));
}

void LanguageTest::menusAndTabsInSentenceCase_data()
{
    QTest::addColumn<QString>("code");
    // The languages whose script has capitals.
    for (const QString &code : PlayerWindow::supportedLanguages()) {
        const QString name = catalogueText(code, QStringLiteral("language.nativeName"));
        // Upper and lower case are equal for a script without capitals, as in 日本語, and such a
        // language gets no row. "Français" differs in the two forms and is tested.
        if (name.toUpper() != name.toLower())
            QTest::newRow(qPrintable(code)) << code;
    }
}

// The menu bar, the playlist's context menu and the settings tabs follow one
// capitalisation rule, as the window shows them.
void LanguageTest::menusAndTabsInSentenceCase()
{
    QFETCH(QString, code);
    auto window = makeWindow({{QStringLiteral("view/language"), code}});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QStringList texts;
    for (const QAction *action : parts(*window).menuBar()->actions())
        texts += menuTexts(action->menu());
    // Set before the menu is asked for, so it is already pending when the menu's event loop runs.
    // It reads the texts and closes the menu, which lets the test go on.
    QTimer::singleShot(0, window.get(), [&] {
        auto *menu = window->findChild<QMenu *>(QStringLiteral("playlistContextMenu"));
        // Leaves only the lambda. A menu that was not found also shows up later, when
        // "playlist.remove" is missing from the texts.
        QVERIFY(menu);
        texts += menuTexts(menu).mid(1); // a context menu has no title
        menu->close();
    });
    emit parts(*window).playlistView()->customContextMenuRequested(QPoint(1, 1));
    // Recognises the dialog by its tabs and passes over other windows. It has to exist before the
    // action below opens the settings.
    ModalWatcher readTabs([&](QWidget *modal) {
        auto *tabs = modal->findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
        if (!tabs)
            return false;
        for (int tab = 0; tab < tabs->count(); ++tab)
            texts << tabs->tabText(tab);
        // Rejected, not accepted, because the tabs are only read and no setting is to be applied.
        static_cast<QDialog *>(modal)->reject();
        return true;
    });
    parts(*window).basicSettingsAction()->trigger();

    // All three were read: the menu bar, the context menu and the tabs.
    for (const char *key : {"menu.playbackSettings", "playlist.remove", "settings.title"})
        QVERIFY2(texts.contains(catalogueText(code, QLatin1String(key))), key);
    // The name may keep its capital anywhere in a text. It is compared with single words, which
    // works because it is one word in the languages tested here.
    const QString product = catalogueText(code, QStringLiteral("app.title"));
    for (const QString &text : std::as_const(texts))
        QVERIFY2(sentenceCaseBreak(text, product).isEmpty(),
                 qPrintable(QStringLiteral("%1: \"%2\" breaks at \"%3\"").arg(code, text, sentenceCaseBreak(text, product))));
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
