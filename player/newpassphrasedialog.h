#pragma once

#include "passphrasestrength.h"
#include "vcrypt.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

// A new passphrase to encrypt a file with: typed twice, under a line that
// says how long a GPU would need to guess it; one that falls within a day is
// asked about once more. OK closes the dialog only once the passphrase
// passes every check; a refused one stays in its fields to be corrected.
// Whatever ends the dialog, nothing typed outlives it.
class NewPassphraseDialog : public QDialog
{
public:
    // text gives the words in the interface language.
    NewPassphraseDialog(const TextLookup &text, QWidget *parent);
    ~NewPassphraseDialog() override;

    // Runs the dialog; the passphrase chosen, or nothing when cancelled.
    std::optional<vcrypt::Passphrase> ask();

    void done(int result) override;

private:
    // OK: the checks read the fields in place and keep no copy, so that the
    // passphrase taken out in the end is held by its passphrase alone.
    void checkTyped();

    TextLookup text;
    QLineEdit *field = nullptr;
    QLineEdit *confirmation = nullptr;
    QLabel *error = nullptr;
    std::optional<vcrypt::Passphrase> chosen;
};
