#include "outputfile.h"

#include "diskpath.h"
#include "outputname.h"
#include "primitives.h"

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

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Gives the open file at fd, or the temporary file, the name path; fails
// with EEXIST instead of replacing whatever holds that name.
bool linkWithoutReplacing(int fd, const QByteArray &temporaryName, const QByteArray &path)
{
    if (temporaryName.isEmpty()) {
#ifdef O_TMPFILE
        // Through /proc, as linking the descriptor itself needs a privilege.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0;
#else
        Q_UNUSED(fd);
        errno = ENOTSUP;
        return false;
#endif
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // The file system cannot rename without replacing: a hard link can't replace either.
    if (::link(temporaryName.constData(), path.constData()) != 0)
        return false;
    ::unlink(temporaryName.constData());
    return true;
}

} // namespace

OutputFile::OutputFile(const QString &target)
    : target(absoluteOnDisk(target))
{
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::fail(int code)
{
    error = systemError(code);
    return false;
}

bool OutputFile::open()
{
    const QString folder = folderOf(target);
#ifdef O_TMPFILE
    fd = ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode);
    if (fd >= 0)
        return true;
    // Only a file system without unnamed files gets a named temporary one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fail(errno);
#endif
    QByteArray name = encoded(folder + QStringLiteral(".cinevault-XXXXXX"));
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    temporaryName = name;
    // mkostemp creates the file for its owner only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, newFileMode & ~mask);
    return true;
}

qint64 OutputFile::write(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += n;
    }
    return done;
}

Result OutputFile::publish(WhenTaken whenTaken)
{
    // The data reaches the disk before the name appears.
    if (::fdatasync(fd) != 0) {
        fail(errno);
        return vcrypt::fail(error::write, error);
    }
    const QString folder = folderOf(target);
    const QString name = target.mid(folder.size());
    const int limit = fileNameLimit(folder);
    for (qint64 n = 0;; ++n) {
        // A name given to us is used as it is; one we chose may be cut and numbered.
        const QString candidate = n == 0 && whenTaken == WhenTaken::Refuse ? target
                                                                           : folder + numberedFileName(name, n, limit);
        if (linkWithoutReplacing(fd, temporaryName, encoded(candidate))) {
            target = candidate;
            temporaryName.clear();
            ::close(fd);
            fd = -1;
            return {};
        }
        if (errno != EEXIST) {
            fail(errno);
            return vcrypt::fail(error::write, error);
        }
        if (whenTaken == WhenTaken::Refuse)
            return vcrypt::fail(error::exists);
    }
}

void OutputFile::discard()
{
    if (!temporaryName.isEmpty())
        ::unlink(temporaryName.constData());
    temporaryName.clear();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace vcrypt
