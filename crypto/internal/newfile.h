#pragma once

#include <QString>

// The platform's side of OutputFile: a file made in a folder without a
// name (or under a temporary one), written, synced, and then named in one
// step that fails rather than replace a file.
namespace vcrypt {

struct NewFile
{
    qintptr handle = -1;   // a descriptor, or a Windows HANDLE
    QString temporaryPath; // empty while the file has no name
};

enum class Naming { Named, Taken, Failed };

// On failure, error holds the system's reason.
bool createNewFile(const QString &folder, NewFile &file, QString &error);
qint64 writeNewFile(NewFile &file, const char *data, qint64 size, QString &error);
bool syncNewFile(NewFile &file, QString &error);
// Named closes the file; Taken leaves it as it was for another name.
Naming nameNewFile(NewFile &file, const QString &path, QString &error);
// Closes the file and removes whatever is left of it.
void discardNewFile(NewFile &file);

} // namespace vcrypt
