#include "newfile.h"

#include "seams.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrypt {

namespace {

// The kernel takes the umask off either mode; it is never read or changed
// here, so that no other thread's new file gets a mode it was not meant to.
mode_t modeFor(Readers readers)
{
    return readers == Readers::OwnerOnly ? 0600 : 0666;
}

bool failWith(int code, QString &error)
{
    error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

int fdOf(const NewFile &file)
{
    return int(file.handle);
}

// Gives the file the name path; fails with EEXIST instead of replacing
// whatever holds that name.
bool linkWithoutReplacing(const NewFile &file, const QByteArray &path)
{
    if (file.temporaryPath.isEmpty()) {
        // Through /proc, as linking the descriptor itself needs a privilege.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fdOf(file));
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    const QByteArray temporary = QFile::encodeName(file.temporaryPath);
#ifdef RENAME_NOREPLACE
    if (!seams().noRenameWithoutReplacing) {
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return false;
    }
#endif
    // The file system cannot rename without replacing; a hard link cannot replace either.
    if (::link(temporary.constData(), path.constData()) != 0)
        return false;
    ::unlink(temporary.constData());
    return true;
}

// Writes the folder's entries to the disk, so that a name just given
// survives a power cut. A folder that can be written but not read (EACCES)
// cannot be opened for it, and a file system that cannot sync a folder
// (EINVAL) leaves nothing to wait for: both are left to the file system's
// own commit.
bool syncFolderOf(const QByteArray &path, QString &error)
{
    const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == EACCES || failWith(errno, error);
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    const int code = errno;
    ::close(descriptor);
    if (!synced)
        return failWith(code, error);
    recordDurableStep(DurableStep::FolderSynced);
    return true;
}

} // namespace

bool createNewFile(const QString &folder, Readers readers, NewFile &file, QString &error)
{
    const mode_t mode = modeFor(readers);
#ifdef O_TMPFILE
    if (!seams().noUnnamedFiles) {
        const int unnamed = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (unnamed >= 0) {
            file.handle = unnamed;
            return true;
        }
        // Only a file system without unnamed files gets a named temporary one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return failWith(errno, error);
    }
#endif
    const QString path = temporaryPathIn(folder);
    const int named = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (named < 0)
        return failWith(errno, error);
    file.handle = named;
    file.temporaryPath = path;
    return true;
}

qint64 writeNewFile(NewFile &file, const char *data, qint64 size, QString &error)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fdOf(file), data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failWith(n < 0 ? errno : ENOSPC, error);
            break;
        }
        done += n;
    }
    return done;
}

bool syncNewFile(NewFile &file, QString &error)
{
    if (::fdatasync(fdOf(file)) != 0)
        return failWith(errno, error);
    recordDurableStep(DurableStep::DataSynced);
    return true;
}

Naming nameNewFile(NewFile &file, const QString &path, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    if (!linkWithoutReplacing(file, name)) {
        if (errno == EEXIST)
            return Naming::Taken;
        failWith(errno, error);
        return Naming::Failed;
    }
    recordDurableStep(DurableStep::Named);
    file.temporaryPath.clear();
    ::close(fdOf(file));
    file.handle = -1;
    return syncFolderOf(name, error) ? Naming::Named : Naming::Failed;
}

void discardNewFile(NewFile &file)
{
    if (!file.temporaryPath.isEmpty())
        ::unlink(QFile::encodeName(file.temporaryPath).constData());
    file.temporaryPath.clear();
    if (file.handle >= 0)
        ::close(fdOf(file));
    file.handle = -1;
}

} // namespace vcrypt
