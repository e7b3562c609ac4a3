#pragma once

#include <QString>

// Server credentials from a netrc-style file ("machine HOST login USER
// password PASS", "default" for any other host). The file holds passwords:
// one that its group or others may read or write is refused, as ssh refuses
// such a key.
struct NetrcCredentials
{
    enum Status {
        Found,
        NotListed,  // no entry for the host, nor a default one
        Refused,    // readable or writable by others; see problem
        Unreadable, // see problem
    };
    Status status = NotListed;
    QString login;
    QString password;
    QString problem;
};

// The credentials for host in the file at path.
NetrcCredentials readNetrc(const QString &path, const QString &host);

// ~/.netrc when it exists, else empty.
QString defaultNetrcPath();
