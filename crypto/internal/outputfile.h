#pragma once

#include "newfile.h"
#include "vcrypt.h"

#include <QByteArray>
#include <QString>

namespace vcrypt {

// A new file that gets its name only when complete. The bytes go to an
// unnamed file in the target's folder (or a hidden temporary one where the
// file system has no unnamed files); publish() syncs them, links the file
// into place, failing rather than replacing anything that holds the name by
// then, and syncs the folder, so that a published name survives a power
// cut. Destroyed unpublished, it leaves nothing behind.
class OutputFile
{
public:
    // Whether publish() refuses a taken name or moves on to the next free
    // numbered one (base-1.ext, ...), as for a name we chose ourselves.
    enum class WhenTaken { Refuse, Renumber };

    // The file is its owner's alone unless readers says otherwise: no other
    // user may read plaintext, while a container is made to be passed on.
    explicit OutputFile(const QString &target, Readers readers = Readers::OwnerOnly);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False with errorString() set when the file cannot be created.
    bool open();
    // Bytes written: all of them, or fewer with errorString() set.
    qint64 write(const char *data, qint64 size);
    qint64 write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The descriptor being written, for writeback hints; -1 when not open
    // and on Windows.
    int handle() const;
    QString errorString() const { return error; }

    // "error.exists" when the name is taken (Refuse), "error.write" with the
    // system's reason when syncing or linking fails.
    Result publish(WhenTaken whenTaken);
    // The path the file was published under.
    QString path() const { return target; }

private:
    QString target; // absolute, on disk
    Readers readers;
    NewFile file;
    QString error;
};

} // namespace vcrypt
