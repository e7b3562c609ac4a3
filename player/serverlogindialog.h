#pragma once

#include "passphrasestrength.h" // TextLookup
#include "serverlogin.h"
#include "vcrypt.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// The user name and password of a server that asks for them, named by
// scheme://host:port alone. OK tries them on the server through the
// caller's attempt; a login the server refuses leaves the dialog open,
// saying so. A login that serves is kept in the credential store for the
// server, and tried first the next time, without asking.
class ServerLoginDialog : public QDialog
{
public:
    // Makes the request with the login (opens a source, lists a folder) and
    // keeps what the caller needs of it; fails with "remote.credentials"
    // when the server asks for a login or refuses the one given.
    using Attempt = std::function<vcrypt::Result(const ServerLogin &login)>;

    // server is serverlogin::serverOf the request URL.
    ServerLoginDialog(const QString &server, const TextLookup &text, Attempt attempt, QWidget *parent);

    // The attempt without a login; when the server asks for one, with the
    // stored login; when there is none or it is refused, the dialog, opening
    // with why when a stored login was refused.
    // The outcome of the attempt that ended it; "remote.denied" when
    // cancelled. beforeAsking runs only when the dialog is about to open.
    vcrypt::Result signIn(const std::function<void()> &beforeAsking = {});

    void done(int result) override;

private:
    // OK: the typed login is tried, and kept when it serves.
    void tryTyped();

    QString server;
    TextLookup text;
    Attempt attempt;
    QLineEdit *user = nullptr;
    QLineEdit *password = nullptr;
    QLabel *error = nullptr;
    std::optional<vcrypt::Result> outcome;
};
