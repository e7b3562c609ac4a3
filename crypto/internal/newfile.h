#pragma once

#include <QString>
#include <QUuid>

// The platform's side of OutputFile: a file made in a folder without a
// name (or under a temporary one), written, synced, and then named in one
// step that fails rather than replace a file.
namespace vcrypt {

struct NewFile
{
    qintptr handle = -1;   // a descriptor, or a Windows HANDLE
    QString temporaryPath; // empty while the file has no name
};

// Who may read the new file: its owner alone (decrypted plaintext), or
// whoever the user's settings let read any new file (the umask, the
// folder's access list): a container, which is meant to be passed on.
enum class Readers { OwnerOnly, Usual };

enum class Naming { Named, Taken, Failed };

// A hidden name beside the target for a file that cannot be made without
// one: random, so that nobody can take it first.
inline QString temporaryPathIn(const QString &folder)
{
    return folder + QStringLiteral("/.cinevault-") + QUuid::createUuid().toString(QUuid::Id128);
}

// On failure, error holds the system's reason.
bool createNewFile(const QString &folder, Readers readers, NewFile &file, QString &error);
qint64 writeNewFile(NewFile &file, const char *data, qint64 size, QString &error);
bool syncNewFile(NewFile &file, QString &error);
// Named closes the file, and returns only once the new name is on the disk,
// so that it survives a power cut. Taken leaves the file as it was for
// another name. Failed after the name appeared (its folder could not be
// synced) leaves the complete file under that name.
Naming nameNewFile(NewFile &file, const QString &path, QString &error);
// Closes the file and removes whatever is left of it.
void discardNewFile(NewFile &file);

} // namespace vcrypt
