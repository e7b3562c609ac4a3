// Subtitles over a black clip: the medium's own tracks as the backend gives
// them, subtitle files beside it (legacy encodings, WebVTT, ASS, a
// container opened with the film's passphrase), the Subtitles menu and its
// key, and the line on the canvas itself.

#include "dialogdriver.h"
#include "passwordstore.h"
#include "playback.h"
#include "playerwindow.h"
#include "subtitlecues.h"
#include "subtitlefinder.h"
#include "subtitlemenu.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Plays black clips in a real player window and follows their subtitles from the menu entry to the
// painted pixels. A test usually makes a folder with clipIn(), puts subtitle files beside the
// clip, starts it with open(), and then checks menuTexts(), status() and the canvas. The played
// cues that should show run from 0.5 to 4 seconds, which the waits on the position rely on. The
// clip is black, so white or red pixels in the picture can be counted as subtitle text. The
// temporary folder is shared by all tests, so each row needs a subfolder name of its own.
const QString passphrase = QStringLiteral("subtitle-pass1");
// The same words as in subRip below: lineComesAndGoes() compares the whole text, so the two must
// change together.
const QString line = QStringLiteral("Hello subtitle");
// One line from half a second to four seconds into a seven-second clip.
const QByteArray subRip = "1\n00:00:00,500 --> 00:00:04,000\nHello subtitle\n";
// The checks for a vanished line start after 4200 ms, which leaves them nearly three seconds
// before the clip ends.
constexpr int clipSeconds = 7;

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // Returns the path, or an empty string when opening fails or fewer bytes are written. An
    // existing file is replaced. The file closes on return, so the caller can open it at once.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

enum class Half { Upper, Lower };

// Pixels of a colour in one half of the canvas as it paints now: the black
// clip has none of its own.
int pixelsIn(QWidget *canvas, Half half, bool (*matches)(const QColor &))
{
    // grab() paints the canvas at the moment of the call, so a count is true for that moment only
    // and callers poll it.
    const QImage image = canvas->grab().toImage();
    // With an odd height the middle row belongs to the lower half: 601 rows split into 0 to 299
    // and 300 to 600, with none counted twice or left out.
    const int from = half == Half::Upper ? 0 : image.height() / 2;
    const int to = half == Half::Upper ? image.height() / 2 : image.height();
    int count = 0;
    for (int y = from; y < to; ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += matches(image.pixelColor(x, y));
    }
    return count;
}

bool isWhite(const QColor &pixel)
{
    // Below full white, so that slightly blended pixels count too, but far above the black of the
    // clip.
    return pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200;
}

bool isRed(const QColor &pixel)
{
    // Green and blue must stay under 90 here and above 200 in isWhite(), so no pixel can count as
    // both.
    return pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90;
}

int whitePixelsBelow(QWidget *canvas)
{
    // Plain lines are expected near the bottom, so white elsewhere on the canvas does not count.
    return pixelsIn(canvas, Half::Lower, isWhite);
}

// A script (ASS, or its older form SSA) whose one line, red by its override
// tags, lasts from half a second to four seconds.
QByteArray redScript(bool ssa, const QByteArray &tags)
{
    // The two forms differ here only in the version and the name of the styles section. The style
    // itself is white and bottom centred (alignment 2); red comes from the override, whose colour
    // is written blue, green, red, so 0000FF is pure red. With tags "\an8" the line begins
    // {\an8\c&H0000FF&} and moves to the top. A renderer that ignored the override would paint
    // white, which the test counts as well.
    return QByteArray("[Script Info]\nScriptType: ") + (ssa ? "v4.00" : "v4.00+")
        + "\nPlayResX: 384\nPlayResY: 288\n\n" + (ssa ? "[V4 Styles]" : "[V4+ Styles]") + "\n"
                    "Format: Name, Fontname, Fontsize, PrimaryColour, Alignment, MarginV\n"
                    "Style: Default,DejaVu Sans,32,&H00FFFFFF,2,12\n\n[Events]\n"
                    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                    "Dialogue: 0,0:00:00.50,0:00:04.00,Default,,0,0,0,,{"
        + tags + "\\c&H0000FF&}Red line\n";
}

} // namespace

class SubtitlesTest : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, holding the settings, the clips and the subfolders of all
    // tests. Declared before window, so it outlives it.
    QTemporaryDir dir;
    std::unique_ptr<PlayerWindow> window;

    VideoCanvas *canvas() const { return parts(*window).videoSurface(); }
    SubtitleMenu *menu() const { return parts(*window).subtitleMenu(); }
    // The message is read from the property rather than from the label's own text.
    QString status() const { return parts(*window).status()->property("fullText").toString(); }

    // Opens path (a container asks for its passphrase once, and a subtitle
    // container beside it opens with the same) and waits until it plays.
    void open(const QString &path, int dialogs)
    {
        // The answers are queued before openFiles(), so that a dialog finds one waiting as soon as
        // it appears.
        DialogDriver driver;
        for (int i = 0; i < dialogs; ++i)
            driver.expect(QStringLiteral("passphraseDialog"),
                          [](QWidget *dialog) { typePassword(dialog, passphrase, QString()); });
        window->openFiles({path}, false);
        QTRY_VERIFY_WITH_TIMEOUT(window->playback()->isPlaying(), 30000);
        // Both checks are needed: the count shows that each expected dialog came, and the list
        // shows that no other one did, such as a second question for a subtitle container.
        QCOMPARE(driver.done, dialogs);
        QVERIFY(driver.unexpected.isEmpty());
    }

    // The line shows on the canvas while its cue lasts and is gone after it.
    void lineComesAndGoes(const QString &expected)
    {
        // Must be called before the cue ends at 4000 ms, since a line that has already gone does
        // not come back. The text is checked first and the pixels after it, so a failure tells
        // whether the line was not found or only not painted.
        QTRY_COMPARE_WITH_TIMEOUT(canvas()->subtitleText(), expected, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(whitePixelsBelow(canvas()) > 50, 5000);
        // 4200 is 200 ms past the cue's end, which leaves the player a moment to take the line
        // away.
        QTRY_VERIFY_WITH_TIMEOUT(window->playback()->position() > 4200 && canvas()->subtitleText().isEmpty(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(whitePixelsBelow(canvas()), 0, 5000);
    }

    QStringList menuTexts() const
    {
        QStringList texts;
        // Separators are left out, so past the first separator an index into this list is not the
        // index of the same entry in actions().
        for (const QAction *action : menu()->menu()->actions()) {
            if (!action->isSeparator())
                texts << action->text() + (action->isChecked() ? QStringLiteral(" [x]") : QString());
        }
        return texts;
    }

    // A folder of its own holding a black clip named fileName.
    QString clipIn(const QString &folder, const QString &fileName, const QString &subtitleCodec = QString())
    {
        // Returns an empty string if the clip cannot be made or copied. Without a subtitle codec
        // the clip gets no track of its own.
        QDir(dir.path()).mkpath(folder);
        const QString srt = writeFile(dir.filePath(QStringLiteral("line.srt")), subRip);
        // The codec is put before the name, so that film.mkv with srt and film.mkv with ass are
        // made as srtfilm.mkv and assfilm.mkv and do not collide in the shared folder.
        const QString made = makeBlackClip(dir.path(), subtitleCodec + fileName, clipSeconds,
                                           subtitleCodec.isEmpty() ? QString() : srt, subtitleCodec);
        const QString path = dir.filePath(folder + QLatin1Char('/') + fileName);
        // QFile::copy() does not overwrite, so a folder and file name used a second time would
        // fail here.
        if (made.isEmpty() || !QFile::copy(made, path))
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Set before init() builds the first window, so that no window of this run starts under
        // another service name.
        PasswordStore::setService(QStringLiteral("CinevaultSubtitleTests"));
    }

    void init()
    {
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
        // The pixel limits, such as more than 50 white ones, are counted on a window of this size.
        window->resize(800, 600);
        window->show();
    }

    // Runs after every data row too, so no row starts with the film or tracks of the one before.
    void cleanup() { window.reset(); }

    void cuesAreFoundByPosition()
    {
        // Overlapping cues show together; a long one is found behind short ones.
        const SubtitleCues cues({{5000, 6000, QStringLiteral("later")},
                                 {0, 10000, QStringLiteral("long")},
                                 {1000, 2000, QStringLiteral("short")},
                                 {3000, 3000, QStringLiteral("never")}});
        // Four cues go in and three are kept: the one from 3000 to 3000 lasts no time and is
        // dropped.
        QCOMPARE(cues.size(), 3);
        QCOMPARE(cues.textAt(-1), QString());
        // Lines that overlap are joined in order of their start, not in the order given: long
        // starts at 0, short at 1000.
        QCOMPARE(cues.textAt(1500), QStringLiteral("long\nshort"));
        // A cue's end is not part of it: short ends at 2000 and is already gone there, while later
        // still shows at 5999, one millisecond before its end.
        QCOMPARE(cues.textAt(2000), QStringLiteral("long"));
        QCOMPARE(cues.textAt(5999), QStringLiteral("long\nlater"));
        QCOMPARE(cues.textAt(10000), QString());
        // Override blocks and tags vanish, \N becomes a line break and \h a space that does not
        // break.
        QCOMPARE(plainCueText(QStringLiteral("{\\an8}<i>One</i>\\Ntwo\\hthree")), QStringLiteral("One\ntwo\u00a0three"));
    }

    void filesBelongToTheirMedium_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("same base") << "clip.srt" << true;
        QTest::newRow("language") << "clip.en.srt" << true;
        QTest::newRow("language and region") << "clip.pt-BR.vtt" << true;
        QTest::newRow("ass, upper case") << "clip.ASS" << true;
        // The container's ending is set aside first, and then .ssa decides.
        QTest::newRow("container") << "clip.ssa.lockclip" << true;
        // Beginning with the base name is not enough; a dot must follow it.
        QTest::newRow("other medium") << "clipper.srt" << false;
        QTest::newRow("no subtitle extension") << "clip.txt" << false;
        // One part may stand between the base and the extension, as in clip.pt-BR.vtt, but not
        // two.
        QTest::newRow("more than a language") << "clip.director.cut.srt" << false;
        QTest::newRow("the medium") << "clip.mp4" << false;
    }

    void filesBelongToTheirMedium()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, belongs);
        // Works on names alone, with the medium's given without its extension, so no files have to
        // exist.
        QCOMPARE(subtitlefinder::belongsTo(fileName, QStringLiteral("clip")), belongs);
    }

    void embeddedTrackIsDrawn_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("Matroska, SubRip") << "film.mkv" << "srt" << false;
        // The same film as in the row above, so only the container can make the difference.
        QTest::newRow("Matroska in a container") << "film.mkv" << "srt" << true;
        QTest::newRow("MP4, mov_text") << "film.mp4" << "mov_text" << false;
        QTest::newRow("Matroska, ASS") << "film.mkv" << "ass" << false;
        QTest::newRow("WebM, WebVTT") << "film.webm" << "webvtt" << false;
    }

    void embeddedTrackIsDrawn()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, codec);
        QFETCH(bool, encrypted);
        // The row's tag names the folder because several rows share the file name film.mkv.
        QString film = clipIn(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')),
                              fileName, codec);
        QVERIFY(!film.isEmpty());
        if (encrypted) {
            const QString container = film + QStringLiteral(".lockclip");
            QVERIFY(vcrypt::encryptFile(film, container, vcrypt::Passphrase(passphrase), {}, nullptr).ok());
            // With the plain film gone, only the container is left to be played.
            QVERIFY(QFile::remove(film));
            film = container;
        }
        open(film, encrypted ? 1 : 0);
        // The track, Off, and the way to add a file.
        QTRY_COMPARE_WITH_TIMEOUT(menuTexts().size(), 3, 10000);
        // Off until chosen; the key chooses the track while it plays (Qt
        // 6.4's GStreamer backend loses the cue shown when a track is
        // chosen before the first frames).
        QCOMPARE(canvas()->subtitleText(), QString());
        // At 300 ms frames are already running and the cue at 500 ms is normally still to come, so
        // the track is chosen in time to show its line.
        QTRY_VERIFY_WITH_TIMEOUT(window->playback()->position() > 300, 10000);
        QTest::keyClick(window.get(), Qt::Key_V);
        // Named as the menu names it: its language, and its title where the
        // medium keeps one (MP4 does not on every backend).
        const QAction *track = menu()->menu()->actions().constFirst();
        // One press from Off wraps round to the first entry, which is the film's track.
        QVERIFY2(track->isChecked(), qPrintable(menuTexts().join(QLatin1Char('|'))));
        QVERIFY2(track->text().contains(QStringLiteral("English")), qPrintable(track->text()));
        QCOMPARE(status(), QStringLiteral("Subtitles: ") + track->text());
        lineComesAndGoes(line);
    }

    void fileBesideIsShown_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString french = QStringLiteral("Un café crème, s’il vous plaît, et l’addition à côté.");
        // Windows line ends, as opposed to the bare line feeds of the other files, so both kinds
        // are read.
        const QByteArray timing("1\r\n00:00:00,500 --> 00:00:04,000\r\n");
        // Nothing in these bytes names their encoding. The reader has to work it out from the
        // text, and the expected string shows whether it chose well.
        QTest::newRow("SubRip, Windows-1252")
            << "clip.srt"
            << timing + "Un caf\xe9 cr\xe8me, s'il vous pla\xeet, et l'addition \xe0 c\xf4t\xe9."
            << QStringLiteral("Un café crème, s'il vous plaît, et l'addition à côté.");
        QTest::newRow("SubRip, Shift_JIS")
            << "clip.ja.srt"
            << timing + "\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93\x56\x8b\x43\x82\xc5\x82\xb7\x82\xcb\x81\x42"
                        "\x89\x66\x89\xe6\x82\xf0\x8c\xa9\x82\xc9\x8d\x73\x82\xab\x82\xdc\x82\xb5\x82\xe5\x82\xa4\x81\x42"
            << QStringLiteral("今日はいい天気ですね。映画を見に行きましょう。");
        QTest::newRow("SubRip, GBK")
            << "clip.zh.srt"
            << timing + "\xbd\xf1\xcc\xec\xcc\xec\xc6\xf8\xba\xdc\xba\xc3\xa3\xac\xce\xd2\xc3\xc7\xc8\xa5\xbf\xb4"
                        "\xb5\xe7\xd3\xb0\xb0\xc9\xa1\xa3"
            << QStringLiteral("今天天气很好，我们去看电影吧。");
        QTest::newRow("SubRip, UTF-8, language tag")
            << "clip.fr.srt" << QByteArray("1\n00:00:00,500 --> 00:00:04,000\n") + french.toUtf8() << french;
        // The times leave out the hours, which WebVTT allows, and the italic tags must not reach
        // the text.
        QTest::newRow("WebVTT, markup")
            << "clip.vtt" << QByteArray("WEBVTT\n\n00:00.500 --> 00:04.000\nHello <i>there</i>\n")
            << QStringLiteral("Hello there");
        // For a script too, subtitleText() gives plain text: the override blocks go and \N becomes
        // a line break. The style has to stay white and at the bottom, since lineComesAndGoes()
        // counts white pixels in the lower half.
        QTest::newRow("ASS, styled")
            << "clip.ass"
            << QByteArray("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                          "Format: Name, Fontname, Fontsize, PrimaryColour\n"
                          "Style: Default,Arial,20,&H00FFFFFF\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
                          "MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:00.50,0:00:04.00,Default,,0,0,0,,"
                          "{\\i1}Styled{\\i0} line\\Nsecond row\n")
            << QStringLiteral("Styled line\nsecond row");
    }

    void fileBesideIsShown()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // Hashed from the file name, which differs in every row; this keeps the folder name free
        // of dots and gives each clip a folder with one subtitle file.
        const QString folder = QStringLiteral("beside-") + QString::number(qHash(fileName));
        const QString film = clipIn(folder, QStringLiteral("clip.mkv"));
        QVERIFY(!film.isEmpty());
        QVERIFY(!writeFile(dir.filePath(folder + QLatin1Char('/') + fileName), bytes).isEmpty());
        open(film, 0);
        // A file beside the film is chosen without being asked for, unlike a track inside it,
        // which stays off until chosen.
        QCOMPARE(menuTexts(), QStringList({fileName + QStringLiteral(" [x]"), QStringLiteral("Off"),
                                           QStringLiteral("Add subtitle file…")}));
        lineComesAndGoes(expected);
    }

    void assFileIsDrawnStyled_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("top");
        QTest::newRow("ASS, bottom") << "clip.ass" << redScript(false, "") << false << false;
        QTest::newRow("ASS, top") << "clip.ass" << redScript(false, "\\an8") << false << true;
        // Covers the older script form and the container together: both the film and its script
        // are sealed.
        QTest::newRow("SSA in a container, top") << "clip.ssa" << redScript(true, "\\an8") << true << true;
    }

    void assFileIsDrawnStyled()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, encrypted);
        QFETCH(bool, top);
        // The folder depends on the row and not on fileName, because two rows use clip.ass and
        // clipIn() cannot copy over an earlier clip.
        const QString folder = QStringLiteral("styled-") + QString::number(qHash(QTest::currentDataTag()));
        QString film = clipIn(folder, QStringLiteral("clip.mkv"));
        QVERIFY(!film.isEmpty());
        const QString script = writeFile(dir.filePath(folder + QLatin1Char('/') + fileName), bytes);
        QVERIFY(!script.isEmpty());
        if (encrypted) {
            // Each plain file is removed once sealed, so a line on the canvas can only have come
            // out of the script's container.
            for (const QString &plain : {film, script}) {
                QVERIFY(vcrypt::encryptFile(plain, plain + QStringLiteral(".lockclip"),
                                            vcrypt::Passphrase(passphrase), {}, nullptr)
                            .ok());
                QVERIFY(QFile::remove(plain));
            }
            film += QStringLiteral(".lockclip");
        }
        // One dialog serves both containers, since the script opens with the passphrase given for
        // the film.
        open(film, encrypted ? 1 : 0);
        QVERIFY(canvas()->hasAssScript());
        // Red where the style puts the line, and nothing in the other half:
        // neither the line nor the plain painter's white text.
        const Half shown = top ? Half::Upper : Half::Lower;
        // The half that must stay empty: a line drawn at both places, or at the wrong one, shows
        // up here.
        const Half other = top ? Half::Lower : Half::Upper;
        // This wait has to come before the two checks for nothing: on a canvas still black they
        // would pass without proving anything.
        QTRY_VERIFY_WITH_TIMEOUT(pixelsIn(canvas(), shown, isRed) > 50, 15000);
        QCOMPARE(pixelsIn(canvas(), other, isRed), 0);
        QCOMPARE(pixelsIn(canvas(), Half::Lower, isWhite) + pixelsIn(canvas(), Half::Upper, isWhite), 0);
        // Gone once the line ends.
        QTRY_VERIFY_WITH_TIMEOUT(window->playback()->position() > 4200, 15000);
        // Polled, because the canvas may repaint a little after the position has passed the line's
        // end.
        QTRY_COMPARE_WITH_TIMEOUT(pixelsIn(canvas(), shown, isRed), 0, 5000);
    }

    void unreadableFileIsListedNotShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise;
        // The same bytes on every run: i = 0, 1, 2 give 0, 138 and 25. The pattern repeats every
        // 251 bytes, and the largest product, about 32 million, fits an int.
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919) % 251);
        QTest::newRow("binary noise") << noise;
        QTest::newRow("empty") << QByteArray();
        // A correct header without a single cue is refused like a broken file.
        QTest::newRow("no cues") << QByteArray("WEBVTT\n\n");
        // Only subtitle demuxers read the bytes: a playlist naming other files opens nothing.
        QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:///etc/passwd\n");
    }

    void unreadableFileIsListedNotShown()
    {
        QFETCH(QByteArray, bytes);
        // The file is called clip.srt in every row, so the folder name comes from its bytes.
        const QString folder = QStringLiteral("unreadable-") + QString::number(qHash(bytes));
        const QString film = clipIn(folder, QStringLiteral("clip.mkv"));
        QVERIFY(!film.isEmpty());
        QVERIFY(!writeFile(dir.filePath(folder + QStringLiteral("/clip.srt")), bytes).isEmpty());
        open(film, 0);
        // The file is found and listed, but being unreadable it is not chosen, so Off keeps the
        // mark.
        QCOMPARE(menuTexts(), QStringList({QStringLiteral("clip.srt"), QStringLiteral("Off [x]"),
                                           QStringLiteral("Add subtitle file…")}));
        // Chosen again, it is refused again, says so, and the choice stays.
        menu()->menu()->actions().constFirst()->trigger();
        QCOMPARE(menuTexts().at(1), QStringLiteral("Off [x]"));
        QCOMPARE(status(), QStringLiteral("This subtitle file cannot be read."));
        // Nothing shows where the file's cue would be.
        QTRY_VERIFY_WITH_TIMEOUT(window->playback()->position() > 1000, 10000);
        // A cue timed like those of the other tests would be showing at 1000 ms, so an empty text
        // here means that nothing was taken from the file.
        QCOMPARE(canvas()->subtitleText(), QString());
    }

    void fileFromElsewhereIsAdded()
    {
        const QString film = clipIn(QStringLiteral("adding"), QStringLiteral("clip.mkv"));
        QVERIFY(!film.isEmpty());
        // Outside the film's folder, so the file is not found by itself and the menu starts with
        // Off alone.
        QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
        const QString words = writeFile(dir.filePath(QStringLiteral("elsewhere/words.srt")), subRip);
        open(film, 0);
        QCOMPARE(menuTexts(), QStringList({QStringLiteral("Off [x]"), QStringLiteral("Add subtitle file…")}));

        DialogDriver driver;
        // The answer may capture by reference because it runs inside trigger() below, while words
        // and driver still exist.
        driver.expect(QStringLiteral("QFileDialog"), [&](QWidget *d) {
            auto *files = static_cast<QFileDialog *>(d);
            // Typed as a user would: selectFile() races with the folder's loading.
            auto *nameEdit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameEdit);
            nameEdit->setText(words);
            // The dialog must have taken up the typed path before it is accepted, or it could
            // close with another selection.
            QVERIFY(QTest::qWaitFor([&] { return files->selectedFiles() == QStringList{words}; }, 5000));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(files)->accept();
        });
        // trigger() returns only after the dialog has closed, so the results can be checked at
        // once.
        menu()->menu()->findChild<QAction *>(QStringLiteral("addSubtitleFileAction"))->trigger();
        QCOMPARE(driver.done, 1);
        // An added file is listed before Off and chosen straight away.
        QCOMPARE(menuTexts(), QStringList({QStringLiteral("words.srt [x]"), QStringLiteral("Off"),
                                           QStringLiteral("Add subtitle file…")}));
        QCOMPARE(status(), QStringLiteral("Subtitles: words.srt"));
        lineComesAndGoes(line);
    }

    void containerBesideOpensWithTheSamePassphrase()
    {
        const QString film = clipIn(QStringLiteral("sealed"), QStringLiteral("clip.mkv"));
        QVERIFY(!film.isEmpty());
        // Its own words, with an accent, show that the line comes from this file and that its text
        // survives the sealing.
        const QString srt = writeFile(dir.filePath(QStringLiteral("sealed/clip.srt")),
                                      "1\n00:00:00,500 --> 00:00:04,000\nSealed café\n");
        for (const QString &plain : {film, srt}) {
            QVERIFY(vcrypt::encryptFile(plain, plain + QStringLiteral(".lockclip"), vcrypt::Passphrase(passphrase), {},
                                        nullptr)
                        .ok());
            // Removing the plain files also makes the listing at the end meaningful: a plain file
            // found there would have been written by the player.
            QVERIFY(QFile::remove(plain));
        }
        // One dialog, for the film.
        open(film + QStringLiteral(".lockclip"), 1);
        QCOMPARE(menuTexts().constFirst(), QStringLiteral("clip.srt.lockclip [x]"));
        lineComesAndGoes(QStringLiteral("Sealed café"));
        // Nothing decrypted beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("sealed"))).entryList(QDir::Files),
                 QStringList({QStringLiteral("clip.mkv.lockclip"), QStringLiteral("clip.srt.lockclip")}));
    }

    void menuListsAllAndKeyCycles()
    {
        const QString film = clipIn(QStringLiteral("both"), QStringLiteral("film.mkv"), QStringLiteral("srt"));
        QVERIFY(!film.isEmpty());
        QVERIFY(!writeFile(dir.filePath(QStringLiteral("both/film.en.srt")), subRip).isEmpty());
        open(film, 0);
        // The menu follows the tracks as the backend tells of them.
        QTRY_COMPARE_WITH_TIMEOUT(menuTexts().size(), 4, 10000);
        // Taken once the backend has told of the track; before that the list has only three
        // entries and the indexes below would be off by one.
        const QStringList listed = menuTexts();
        QVERIFY2(listed.at(0).contains(QStringLiteral("Dialogue")), qPrintable(listed.at(0)));
        // With both a track and a file to choose from, the file beside the film is the one
        // switched on.
        QCOMPARE(listed.mid(1), QStringList({QStringLiteral("film.en.srt [x]"), QStringLiteral("Off"),
                                             QStringLiteral("Add subtitle file…")}));
        // From the file found: off, the track, the file again.
        QTest::keyClick(window.get(), Qt::Key_V);
        // The key steps down the list and wraps round: from the file at 1 to Off at 2, then to the
        // track at 0 and back to 1. The entry for adding a file is passed over.
        QCOMPARE(status(), QStringLiteral("Subtitles: Off"));
        QCOMPARE(menuTexts().at(2), QStringLiteral("Off [x]"));
        QTest::keyClick(window.get(), Qt::Key_V);
        QVERIFY(menuTexts().at(0).endsWith(QStringLiteral(" [x]")));
        QTest::keyClick(window.get(), Qt::Key_V);
        // The file is not one of the backend's tracks, so choosing it must switch the track off,
        // or two sources would give lines at once.
        QCOMPARE(window->playback()->activeSubtitleTrack(), -1);
        QCOMPARE(status(), QStringLiteral("Subtitles: film.en.srt"));
        // The menu chooses as the key does.
        menu()->menu()->actions().at(0)->trigger();
        QCOMPARE(window->playback()->activeSubtitleTrack(), 0);
        QVERIFY(status().contains(QStringLiteral("Dialogue")));
    }
};

// Supplies main() with the QApplication that the windows, dialogs and grabbed pictures need.
QTEST_MAIN(SubtitlesTest)
#include "tst_subtitles.moc"
