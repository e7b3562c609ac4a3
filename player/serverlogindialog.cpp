/*
 * Gets one request past a server's login. It is tried without a login, then with the stored one,
 * then with whatever the user types, and stops at the first result that does not ask for
 * credentials. signIn drives this and blocks in exec(); tryTyped runs inside that wait on OK and
 * leaves its result in outcome, which signIn takes out afterwards. An outcome still empty after
 * exec() means the user cancelled.
 */
#include "serverlogindialog.h"

#include "formdialog.h"
#include "remotetext.h"
#include "serverloginstore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

// Other failures do not count: another login would not cure them, so they end the sign-in and go
// back to the caller.
bool asksForLogin(const vcrypt::Result &result)
{
    return result.errorKey == QLatin1String(remotetext::credentials);
}

} // namespace

ServerLoginDialog::ServerLoginDialog(const QString &server, const TextLookup &text, Attempt attempt,
                                     QWidget *parent)
    : QDialog(parent)
    , server(server)
    , text(text)
    , attempt(std::move(attempt))
{
    QVBoxLayout *layout = makePassphraseForm(this, QStringLiteral("serverLoginDialog"),
                                             text(QStringLiteral("location.loginTitle")),
                                             text(QStringLiteral("location.loginPrompt")));
    auto *serverLabel = makeNameLabel(server, this);
    serverLabel->setObjectName(QStringLiteral("loginServer"));
    // Index 0 puts the server's name above what makePassphraseForm has already laid out.
    layout->insertWidget(0, serverLabel);
    user = new QLineEdit(this);
    user->setObjectName(QStringLiteral("loginUser"));
    password = makePasswordField(QStringLiteral("loginPassword"), this);
    auto *fields = new QFormLayout;
    fields->addRow(text(QStringLiteral("location.user")), user);
    fields->addRow(text(QStringLiteral("location.password")), password);
    layout->addLayout(fields);
    error = makeErrorLine(QStringLiteral("loginError"), QString(), this);
    layout->addWidget(error);
    auto *buttons = makeOkCancel(this, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerLoginDialog::tryTyped);
}

vcrypt::Result ServerLoginDialog::signIn(const std::function<void()> &beforeAsking)
{
    // The store is asked only once the server wants a login: reading it
    // may prompt to unlock the keyring, which a public server never needs.
    vcrypt::Result result = attempt(ServerLogin());
    if (!asksForLogin(result))
        return result;
    const ServerLogin stored = serverloginstore::load(server);
    if (!stored.isEmpty()) {
        result = attempt(stored);
        if (!asksForLogin(result))
            return result;
    }
    if (beforeAsking)
        beforeAsking();
    error->setText(stored.isEmpty() ? QString() : text(QStringLiteral("location.loginRefused")));
    // A refused stored login leaves its user name filled in and the focus on the password; with no
    // stored user name the focus starts there instead.
    user->setText(stored.user);
    (stored.user.isEmpty() ? user : password)->setFocus(Qt::OtherFocusReason);
    exec();
    // The exchange empties outcome, so a later signIn on the same dialog cannot return this
    // result.
    return std::exchange(outcome, std::nullopt).value_or(vcrypt::Result{QLatin1String(remotetext::denied), {}});
}

void ServerLoginDialog::done(int result)
{
    // A password typed but never tried goes with the dialog too.
    clearPasswordField(password);
    QDialog::done(result);
}

void ServerLoginDialog::tryTyped()
{
    const ServerLogin typed{user->text(), password->text()};
    // Erased before the attempt, so the field is empty whatever the server answers; typed still
    // holds the password for the store.
    clearPasswordField(password);
    const vcrypt::Result result = attempt(typed);
    if (asksForLogin(result)) {
        showFormError(error, text(QStringLiteral("location.loginRefused")));
        password->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Kept only once the server took it; a store out of reach means asking
    // again next time, nothing worse.
    if (result.ok())
        serverloginstore::save(server, typed);
    // A failure that is not about the login also ends here: the dialog closes and signIn returns
    // it, with nothing stored.
    outcome = result;
    accept();
}
