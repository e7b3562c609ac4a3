// Settings: opens the preferences dialog and applies what it chose. Nothing
// changes until OK; then the preferences, the language included, apply at
// once.
#include "playerwindow.h"

#include "resumepositions.h"
#include "settingsdialog.h"

#include <QSettings>

namespace {

const QString saveBesideSourceKey = QStringLiteral("crypto/saveBesideSource");

} // namespace

bool PlayerWindow::saveBesideSource() const
{
    return settings->value(saveBesideSourceKey, true).toBool();
}

void PlayerWindow::showSettings(bool basic)
{
    const ModalHold hold(this, ModalHold::Resume);
    QList<SettingsDialog::Language> languages;
    // Each name in its own language, read afresh from its catalogue.
    for (const QString &code : supportedLanguages())
        languages.append({code, languageStrings(code).value(QStringLiteral("language.nativeName")).toString()});
    const SettingsDialog::Preferences current{languageCode, saveBesideSource(), resumeEnabled, seekSeconds,
                                              passphrases.isEnabled(), positions->isEnabled()};
    // Run on OK before the credential store is asked, so that the store's
    // refusal already speaks the chosen language.
    const auto apply = [this](const SettingsDialog::Preferences &chosen) {
        resumeEnabled = chosen.resume;
        settings->setValue(saveBesideSourceKey, chosen.saveBesideSource);
        seekSeconds = chosen.seekSeconds;
        settings->setValue(QStringLiteral("playback/resumeEnabled"), resumeEnabled);
        settings->setValue(QStringLiteral("playback/seekSeconds"), seekSeconds);
        passphrases.setEnabled(chosen.rememberPassphrases);
        settings->setValue(QStringLiteral("playback/rememberPassphrases"), chosen.rememberPassphrases);
        positions->setEnabled(chosen.rememberPositions);
        if (chosen.forgetPositions)
            positions->forgetAll();
        if (chosen.language != languageCode && loadLanguage(chosen.language))
            settings->setValue(QStringLiteral("view/language"), languageCode);
        retranslateUi();
    };
    SettingsDialog dialog(basic ? SettingsDialog::BasicPage : SettingsDialog::PlaybackPage, current, languages,
                          settings, [this](const QString &key) { return text(key); }, apply, this);
    dialog.exec();
}
