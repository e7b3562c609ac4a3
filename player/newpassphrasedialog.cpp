/*
 * Builds a form with two passphrase fields and a strength line, and hands back a passphrase that
 * passed its checks. OK runs checkTyped, which stores the result in chosen and accepts; ask then
 * moves it out to the caller. Whichever way the dialog closes, it goes through done, which clears
 * both fields.
 */
#include "newpassphrasedialog.h"

#include "errortext.h"
#include "formdialog.h"
#include "strengthline.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

NewPassphraseDialog::NewPassphraseDialog(const TextLookup &text, QWidget *parent)
    : QDialog(parent)
    , text(text)
{
    QVBoxLayout *layout = makePassphraseForm(this, QStringLiteral("newPassphraseDialog"),
                                             text(QStringLiteral("playlist.encrypt")),
                                             text(QStringLiteral("operation.encryptPrompt")));
    field = makePasswordField(QStringLiteral("passphrase"), this);
    layout->addWidget(field);
    layout->addWidget(makeStrengthLine(field, text, this));
    layout->addWidget(new QLabel(text(QStringLiteral("operation.confirmPassword")), this));
    confirmation = makePasswordField(QStringLiteral("passphraseConfirmation"), this);
    layout->addWidget(confirmation);
    error = makeErrorLine(QStringLiteral("passphraseError"), QString(), this);
    layout->addWidget(error);
    auto *buttons = makeOkCancel(this, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewPassphraseDialog::checkTyped);
}

NewPassphraseDialog::~NewPassphraseDialog() = default;

std::optional<vcrypt::Passphrase> NewPassphraseDialog::ask()
{
    field->setFocus(Qt::OtherFocusReason);
    exec();
    // Leaves chosen empty, so the dialog keeps no copy and a later cancelled run returns nothing.
    return std::exchange(chosen, std::nullopt);
}

void NewPassphraseDialog::done(int result)
{
    clearPasswordField(field);
    clearPasswordField(confirmation);
    QDialog::done(result);
}

void NewPassphraseDialog::checkTyped()
{
    // The rule is checked before the comparison, so a passphrase that is not allowed is reported
    // as such even when the two fields differ.
    if (const QString refused = vcrypt::passwordErrorKey(field->text()); !refused.isEmpty()) {
        showFormError(error, text(errortext::playbackTextKey(refused)));
        return;
    }
    if (confirmation->text() != field->text()) {
        showFormError(error, text(QStringLiteral("operation.passwordMismatch")));
        return;
    }
    // Allowed, since the rule allows it, but not by accident.
    const PassphraseStrength strength = estimatePassphraseStrength(field->text());
    // Declining the question returns to the form with both fields as typed.
    if (strength.seconds < weakBelowSeconds && !confirmWeakPassphrase(strength, text, this))
        return;
    // Must come before accept(), which ends in done() and clears the fields.
    chosen = takePassphrase(field);
    accept();
}
