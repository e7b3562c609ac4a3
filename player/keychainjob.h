#pragma once

#include <QByteArray>
#include <QString>

#include <qt6keychain/keychain.h>

// Running the system credential store's jobs, for every entry the player
// keeps there: one service name, one timeout.
namespace keychainjob {

// "Cinevault" unless changed; tests use a service of their own so that they
// never touch the user's entries.
QString service();
void setService(const QString &name);
// How long an answer is awaited; the store may show an unlock prompt.
void setTimeout(int milliseconds);

// Runs a job on the entry key to its end or the timeout and returns its
// outcome; a read job's bytes land in readBytes. The job is taken over: it
// is deleted here, or, after a timeout, by itself whenever it does finish.
QKeychain::Error run(QKeychain::Job *job, const QString &key, QByteArray *readBytes = nullptr);

} // namespace keychainjob
