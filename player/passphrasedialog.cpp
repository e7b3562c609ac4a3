/*
 * Finds a passphrase that opens a given container, by trying known ones or by asking.
 * askUnlessKnownPasses tries the saved default, then the remembered passphrases, and opens the
 * dialog through ask() only when none passes. Every candidate goes through the same prove
 * callback, whose success also leaves the caller with what it opened. OK leads to proveTyped,
 * which puts a passing passphrase in proven for ask() to hand over.
 */
#include "passphrasedialog.h"

#include "errortext.h"
#include "formdialog.h"
#include "passphrasememory.h"
#include "passwordstore.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

// Why the saved default password did not open the container.
QString defaultFailureKey(const QString &errorKey)
{
    // A saved password that could not be used at all is told apart from one that merely does not
    // fit this container.
    if (errorKey == QLatin1String(vcrypt::error::passwordCharacter))
        return QStringLiteral("encrypted.defaultUnusable");
    if (errorKey == QLatin1String(vcrypt::error::auth) || errorKey == QLatin1String(vcrypt::error::password))
        return QStringLiteral("encrypted.defaultFailed");
    return errortext::playbackTextKey(errorKey);
}

} // namespace

PassphraseDialog::PassphraseDialog(const QString &path, const QString &title, const TextLookup &text, Proof prove,
                                   QWidget *parent)
    : QDialog(parent)
    , text(text)
    , prove(std::move(prove))
{
    QVBoxLayout *layout =
        makePassphraseForm(this, QStringLiteral("passphraseDialog"), title, text(QStringLiteral("encrypted.prompt")));
    auto *fileLabel = makeNameLabel(QFileInfo(path).fileName(), this, QFileInfo(path).absoluteFilePath());
    fileLabel->setObjectName(QStringLiteral("passphraseFileName"));
    // Index 0 puts the file name above whatever makePassphraseForm has laid out already.
    layout->insertWidget(0, fileLabel);
    field = makePasswordField(QStringLiteral("passphrase"), this);
    layout->addWidget(field);
    error = makeErrorLine(QStringLiteral("passphraseError"), QString(), this);
    layout->addWidget(error);
    auto *buttons = makeOkCancel(this, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PassphraseDialog::proveTyped);
}

PassphraseDialog::~PassphraseDialog() = default;

std::optional<vcrypt::Passphrase> PassphraseDialog::ask(const QString &message)
{
    error->setText(message);
    field->setFocus(Qt::OtherFocusReason);
    exec();
    // Moving it out leaves nothing behind, so a later cancelled run returns nothing.
    return std::exchange(proven, std::nullopt);
}

std::optional<vcrypt::Passphrase> PassphraseDialog::askUnlessKnownPasses(QSettings *store,
                                                                         const std::function<void()> &beforeAsking)
{
    // Why the dialog opens, when the saved default did not serve; a user who
    // never saved one is told nothing.
    QString why;
    std::optional<vcrypt::Passphrase> saved = PasswordStore::load(store);
    // No value means the saved password could not be turned into a passphrase, an empty one that
    // none is saved; the latter leaves the message empty.
    if (!saved) {
        why = text(QStringLiteral("encrypted.defaultUnusable"));
    } else if (!saved->isEmpty()) {
        const vcrypt::Result result = prove(*saved);
        if (result.ok())
            return saved;
        why = text(defaultFailureKey(result.errorKey));
    }
    if (remembered) {
        if (std::optional<vcrypt::Passphrase> known = remembered->firstPassing(prove))
            return known;
    }
    if (beforeAsking)
        beforeAsking();
    return ask(why);
}

// Accepting, cancelling and closing the window all pass through here, which makes it the one place
// to clear the field.
void PassphraseDialog::done(int result)
{
    // A passphrase typed but never tried goes with the dialog too.
    clearPasswordField(field);
    QDialog::done(result);
}

void PassphraseDialog::proveTyped()
{
    // A refused passphrase is gone from the field as well.
    vcrypt::Passphrase typed = takePassphrase(field);
    const vcrypt::Result result = prove(typed);
    if (!result.ok()) {
        showFormError(error, text(errortext::playbackTextKey(result.errorKey)));
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Has to precede the move into proven, after which typed can no longer be relied on.
    if (remembered)
        remembered->keep(typed);
    proven = std::move(typed);
    accept();
}
