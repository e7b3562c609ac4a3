// Language: the active text catalogue, Qt's own translation for the same
// language, and re-applying every lasting window text after a switch.
#include "playerwindow.h"

#include "playback.h"
#include "playlistcarddelegate.h"
#include "audiotrackmenu.h"
#include "playordermenu.h"
#include "speedmenu.h"
#include "subtitlemenu.h"
#include "playlistmodel.h"
#include "widgettext.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QListView>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

namespace {

// The fallback for a code that supportedLanguages() does not list. It has to be in that list and
// have a catalogue of its own, or loadLanguage() would fail for every unknown code.
const QString defaultLanguage = QStringLiteral("zh_CN");

} // namespace

// Each code is also part of a resource name: languageStrings() reads :/languages/<code>.json, and
// the help window reads guide_<code>.md. The match is exact, so neither "en" nor "en-US" finds
// en_US.
QStringList PlayerWindow::supportedLanguages()
{
    return {QStringLiteral("zh_CN"), QStringLiteral("zh_TW"), QStringLiteral("en_US"),
            QStringLiteral("ja_JP"), QStringLiteral("ko_KR"), QStringLiteral("fr_FR"),
            QStringLiteral("es_ES"), QStringLiteral("ar_SA"), QStringLiteral("ms_MY")};
}

// A file that cannot be opened also gives an empty object, so the caller cannot tell missing from
// broken; loadLanguage() refuses both.
QJsonObject PlayerWindow::languageStrings(const QString &code)
{
    QFile file(QStringLiteral(":/languages/") + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Anything but a JSON object (broken text included) is an empty catalogue.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The catalogue is checked before any member changes, so on false the previous language stays
// fully in force. On true the widgets still show their old texts until retranslateUi() runs.
bool PlayerWindow::loadLanguage(const QString &code)
{
    // An unknown code is no failure: "de_DE" loads zh_CN and returns true, and languageCode then
    // holds zh_CN, not the code asked for.
    const QString effective = supportedLanguages().contains(code) ? code : defaultLanguage;
    const QJsonObject catalogue = languageStrings(effective);
    if (catalogue.isEmpty())
        return false;

    // These two change together: text() reads strings while showHelp() picks its guide by
    // languageCode, so a mismatch would mix two languages.
    languageCode = effective;
    strings = catalogue;

    // Qt ships one Chinese file per script, the others per language only.
    QCoreApplication::removeTranslator(&qtTranslator);
    // "zh_TW" stays whole and gives qtbase_zh_TW.qm; "fr_FR" is cut at the underscore and gives
    // qtbase_fr.qm.
    const QString qtName = effective.startsWith(QStringLiteral("zh_"))
            ? effective : effective.section(QLatin1Char('_'), 0, 0);
    // A failed load is tolerated: the old translator is already removed, so Qt's own texts fall
    // back to their built-in English while the catalogue still applies.
    if (qtTranslator.load(QStringLiteral("qtbase_") + qtName + QStringLiteral(".qm"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath), QString(), QString()))
        QCoreApplication::installTranslator(&qtTranslator);

    // The interface is never mirrored, not even under Qt's Arabic translation.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::LeftToRight);
    return true;
}

QString PlayerWindow::text(const QString &key) const
{
    return catalogueText(strings, key);
}

// A missing key, or a value that is not a string, yields the key itself, so a gap shows up as
// "menu.view" instead of a blank label.
QString PlayerWindow::catalogueText(const QJsonObject &catalogue, const QString &key)
{
    const QJsonValue value = catalogue.value(key);
    return value.isString() ? value.toString() : key;
}

// Needs the widgets, menus and actions to exist already, and the new catalogue to be loaded, since
// text() reads the active one.
void PlayerWindow::retranslateUi()
{
    setTipAndName(windowCloseButton, text(QStringLiteral("window.close")));
    setTipAndName(windowMinimizeButton, text(QStringLiteral("window.minimize")));

    viewMenu->setTitle(text(QStringLiteral("menu.view")));
    settingsMenu->setTitle(text(QStringLiteral("menu.settings")));
    playlistAction->setText(text(QStringLiteral("menu.playlist")));
    playOrderMenu->retranslate();
    speedMenu->retranslate();
    audioTrackMenu->retranslate();
    subtitleMenu->retranslate();
    playbackSettingsAction->setText(text(QStringLiteral("menu.playbackSettings")));
    basicSettingsAction->setText(text(QStringLiteral("menu.basicSettings")));
    helpMenu->setTitle(text(QStringLiteral("menu.help")));
    instructionsAction->setText(text(QStringLiteral("menu.instructions")));
    aboutAction->setText(text(QStringLiteral("menu.about")));

    // A hidden notice gets its text when it is next shown.
    if (playlistNotice->isVisible())
        playlistNotice->setText(text(QStringLiteral("playlist.duplicate")));
    playlistTitle->setText(text(QStringLiteral("playlist.title")));
    playlistDelegate->encryptedTypeText = text(QStringLiteral("playlist.encryptedType"));
    playlistDelegate->normalTypeText = text(QStringLiteral("playlist.normalType"));
    playlistDelegate->remoteEncryptedTypeText = text(QStringLiteral("playlist.remoteEncryptedType"));
    playlistDelegate->remoteTypeText = text(QStringLiteral("playlist.remoteType"));
    // Assigning the delegate's strings triggers no repaint by itself, so the visible cards are
    // redrawn here.
    playlistView->viewport()->update();

    updateBackdropText();
    dropHint->setText(text(QStringLiteral("empty.hint")));
    addToPlaylistAction->setText(text(QStringLiteral("playlist.add")));
    openLocationAction->setText(text(QStringLiteral("menu.openLocation")));

    // The shortcut fills the placeholder in the translated text, written the platform's way, such
    // as Ctrl+O.
    setTipAndName(openButton, text(QStringLiteral("button.open"))
                  .arg(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText)));
    setTipAndName(stopButton, text(QStringLiteral("button.stop")));
    setTipAndName(previousButton, text(QStringLiteral("button.previous")));
    setTipAndName(nextButton, text(QStringLiteral("button.next")));
    volumeSlider->setToolTip(text(QStringLiteral("button.volume")));
    // The texts that follow the playback and window state.
    updatePlayButton();
    updateVolumeButton();
    updateWindowStateButtons();

    // A keyed reason follows the language; a backend message keeps its wording.
    if (nowPlaying->hasError())
        showPlaybackError();
    else if (!noticeKey.isEmpty())
        showStatusText(text(noticeKey));

    if (playlistModel->currentRow() < 0)
        timeLabel->setText(text(QStringLiteral("time.placeholder")));
    else
        updateTime(-1);

    updateWindowTitle();
}
