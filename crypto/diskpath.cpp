/*
 * Resolves paths to absolute, cleaned disk paths and asks the system about file names. Paths that
 * reach a system call go through absoluteOnDisk first, so a relative one is taken from the current
 * directory.
 */
#include "diskpath.h"

#include "seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vcrypt {

namespace {

// Used when the folder cannot tell: what most file systems allow.
constexpr int commonNameLimit = 255;

} // namespace

QString absoluteOnDisk(const QString &path)
{
    // QDir::isAbsolutePath would take ":name" for a resource path and keep it.
    const bool absolute = !path.startsWith(QLatin1Char(':')) && QDir::isAbsolutePath(path);
    return QDir::cleanPath(absolute ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

QString joinOnDisk(const QString &directory, const QString &fileName)
{
    const QString folder = absoluteOnDisk(directory);
    // After cleaning, only a root such as "/" still ends in a slash; adding another would give
    // "//name".
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

bool pathTaken(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(absoluteOnDisk(path));
    return info.exists() || info.isSymLink();
#else
    struct stat status;
    // lstat does not follow links, so a dangling link still counts as taken.
    return ::lstat(QFile::encodeName(absoluteOnDisk(path)).constData(), &status) == 0;
#endif
}

int fileNameLimit(const QString &directory)
{
#ifdef Q_OS_WIN
    Q_UNUSED(directory);
    return commonNameLimit;
#else
    const long limit = seams().nameLimit ? seams().nameLimit
                                         : ::pathconf(QFile::encodeName(absoluteOnDisk(directory)).constData(), _PC_NAME_MAX);
    // pathconf gives -1 on failure and for no limit alike; both fall back to 255.
    return limit > 0 && limit < 65536 ? int(limit) : commonNameLimit;
#endif
}

int encodedNameLength(const QString &fileName)
{
#ifdef Q_OS_WIN
    return int(fileName.size());
#else
    // Counted in bytes, as pathconf does: "é" is two in UTF-8.
    return int(QFile::encodeName(fileName).size());
#endif
}

} // namespace vcrypt
