#pragma once

#include "serverlogin.h"

#include <QString>

// The logins of servers, kept in the system's credential store by server
// (scheme, host and port) and never in the settings file or the session.
// The store's service and timeout are those of PasswordStore.
namespace serverloginstore {

// The login kept for server (serverlogin::serverOf), or an empty one when
// there is none, what is kept is unreadable, or the store cannot be reached.
ServerLogin load(const QString &server);
// Keeps login for server in place of any earlier one; an empty login
// removes it. False when the store cannot be reached or refuses.
bool save(const QString &server, const ServerLogin &login);

} // namespace serverloginstore
