#pragma once

#include "passphrasestrength.h"
#include "vcrypt.h"

#include <QDialog>

#include <functional>
#include <optional>

class PassphraseMemory;
class QLabel;
class QLineEdit;
class QSettings;

// The passphrase of an existing container, asked to play, decrypt or verify
// it. OK proves what is typed on the container through the caller's proof
// and closes the dialog only once it passes; a refused passphrase leaves the
// dialog open, saying why. Whatever ends the dialog, nothing typed outlives it.
class PassphraseDialog : public QDialog
{
public:
    // Opens the container with the passphrase (unlocks a device, opens a
    // reader) and keeps what the caller needs of it.
    using Proof = std::function<vcrypt::Result(const vcrypt::Passphrase &passphrase)>;

    // path is the container's, named at the top, its full path in the tool
    // tip; text gives the words in the interface language.
    PassphraseDialog(const QString &path, const QString &title, const TextLookup &text, Proof prove,
                     QWidget *parent);
    ~PassphraseDialog() override;

    // Runs the dialog, opening with message in its error line; the
    // passphrase that passed, or nothing when cancelled.
    std::optional<vcrypt::Passphrase> ask(const QString &message = QString());
    // Without a word, the default playback password saved in store when it
    // passes, else a passphrase of this sitting's memory that passes;
    // otherwise ask(), opening with why the default did not serve (nothing
    // when none is saved). beforeAsking runs only when the dialog is about
    // to open.
    std::optional<vcrypt::Passphrase> askUnlessKnownPasses(QSettings *store,
                                                           const std::function<void()> &beforeAsking = {});
    // A typed passphrase that passes is kept there too.
    void setMemory(PassphraseMemory *memory) { remembered = memory; }

    void done(int result) override;

private:
    // OK: the typed passphrase leaves its field for the proof.
    void proveTyped();

    TextLookup text;
    Proof prove;
    QLineEdit *field = nullptr;
    QLabel *error = nullptr;
    PassphraseMemory *remembered = nullptr;
    std::optional<vcrypt::Passphrase> proven;
};
