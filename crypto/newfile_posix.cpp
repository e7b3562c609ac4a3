#include "newfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrypt {

namespace {

// As for any new file: the user's umask decides what others may read.
constexpr mode_t newFileMode = 0666;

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
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // The file system cannot rename without replacing; a hard link cannot replace either.
    if (::link(temporary.constData(), path.constData()) != 0)
        return false;
    ::unlink(temporary.constData());
    return true;
}

} // namespace

bool createNewFile(const QString &folder, NewFile &file, QString &error)
{
#ifdef O_TMPFILE
    const int unnamed = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode);
    if (unnamed >= 0) {
        file.handle = unnamed;
        return true;
    }
    // Only a file system without unnamed files gets a named temporary one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return failWith(errno, error);
#endif
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.cinevault-XXXXXX"));
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0)
        return failWith(errno, error);
    file.handle = named;
    file.temporaryPath = QFile::decodeName(name);
    // mkostemp makes the file its owner's only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(named, newFileMode & ~mask);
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
    return ::fdatasync(fdOf(file)) == 0 || failWith(errno, error);
}

Naming nameNewFile(NewFile &file, const QString &path, QString &error)
{
    if (!linkWithoutReplacing(file, QFile::encodeName(path))) {
        if (errno == EEXIST)
            return Naming::Taken;
        failWith(errno, error);
        return Naming::Failed;
    }
    file.temporaryPath.clear();
    ::close(fdOf(file));
    file.handle = -1;
    return Naming::Named;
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
