#pragma once

#include <QString>

// Paths of files the container code creates. Qt reads a path that starts
// with ':' as one in its resource system; these helpers never do, so a
// name such as ":clip.mp4" is a file on disk like any other.
namespace vcrypt {

// path made absolute against the current directory, without any resource
// lookup; the result never starts with ':'.
QString absoluteOnDisk(const QString &path);
// directory (made absolute on disk) joined with a bare file name.
QString joinOnDisk(const QString &directory, const QString &fileName);
// True when anything exists at path on disk, a dangling symbolic link included.
bool pathTaken(const QString &path);
// The longest file name the folder accepts, counted as encodedNameLength counts.
int fileNameLimit(const QString &directory);
// A file name's length as the file system counts it (bytes on Unix, UTF-16 units on Windows).
int encodedNameLength(const QString &fileName);

} // namespace vcrypt
