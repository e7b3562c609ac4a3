#pragma once

#include <QByteArray>
#include <QString>

namespace fuzzing {

// A file that lives in memory only (memfd, Linux), reachable by a path, so
// that the container code opens, sizes, seeks and clones it exactly as it
// does a file on disk while nothing is written to a disk.
class MemoryFile
{
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    // Replaces the contents with the pieces, one after the other.
    void assign(std::initializer_list<QByteArrayView> pieces);
    // A path that opens this file anew, with a handle of its own.
    QString path() const { return filePath; }

private:
    int fd = -1;
    QString filePath;
};

} // namespace fuzzing
