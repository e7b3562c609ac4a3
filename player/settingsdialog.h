#pragma once

#include "passphrase.h"
#include "passphrasestrength.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QTabWidget;

// The one dialog that edits every preference. Nothing changes until OK; then
// the caller applies the chosen preferences at once and a changed default
// playback password goes to the credential store, which may take a while (it
// may be showing an unlock prompt): meanwhile the dialog says so and takes no
// answer. While a typed password is refused, by the rule or by the store, the
// dialog stays open saying why; the next OK asks the store again.
class SettingsDialog : public QDialog
{
public:
    struct Preferences
    {
        QString language; // a language code
        bool saveBesideSource = true;
        bool resume = false;
        int seekSeconds = 30;
        // Passphrases that opened a container are tried again until the
        // player quits.
        bool rememberPassphrases = true;
        bool rememberPositions = true;
        // Every kept position is forgotten.
        bool forgetPositions = false;
    };
    // A language of the interface: its code and its name in its own words.
    struct Language
    {
        QString code;
        QString nativeName;
    };
    enum Page { BasicPage, PlaybackPage };
    using Apply = std::function<void(const Preferences &chosen)>;

    // Opens on page with the current preferences; store keeps the default
    // playback password. text gives the words in the interface language of
    // the moment, which apply may change.
    SettingsDialog(Page page, const Preferences &current, const QList<Language> &languages, QSettings *store,
                   const TextLookup &text, Apply apply, QWidget *parent);
    ~SettingsDialog() override;

    void done(int result) override;

private:
    // What the fields hold now.
    Preferences preferences() const;
    // OK: applies the preferences whatever the credential store does; the
    // store is asked only when the password field was changed.
    void applyChosen();
    // Saves the changed password, showing that the store is being asked
    // until it answers; false when it refused or did not answer.
    bool savePassword(const QString &typed);
    // A refusal, shown on the basic page where the password is.
    void refuse(const QString &message);

    QSettings *store;
    TextLookup text;
    Apply apply;
    vcrypt::Passphrase savedPassword;
    QTabWidget *tabs = nullptr;
    QComboBox *languageBox = nullptr;
    QCheckBox *sameDirectory = nullptr;
    QLineEdit *password = nullptr;
    QLabel *error = nullptr;
    QCheckBox *resume = nullptr;
    QSpinBox *seekStep = nullptr;
    QCheckBox *rememberPassphrases = nullptr;
    QCheckBox *rememberPositions = nullptr;
    // Pressed, it stays down until OK forgets.
    QPushButton *forgetPositions = nullptr;
    QLabel *saving = nullptr;
    QDialogButtonBox *buttons = nullptr;
};
