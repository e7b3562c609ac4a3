#include "ownerfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void keepOwnerOnly(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Created 0600 whatever the umask, which can only take bits away.
    // Non-blocking, so that a FIFO in its place cannot hold the start-up.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        S_IRUSR | S_IWUSR);
    if (fd < 0)
        return; // QSettings reports a store it cannot use
    struct stat status = {};
    constexpr mode_t othersBits = S_IRWXG | S_IRWXO;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & othersBits) != 0)
        fchmod(fd, status.st_mode & ~othersBits & 07777);
    close(fd);
}
