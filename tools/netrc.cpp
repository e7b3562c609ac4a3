/*
 * Looks up one host's login and password in a netrc-style file. readNetrc first has
 * readPrivateFile open, check and read the file, and goes on only when that reports Found; it then
 * walks the text as a flat list of words, so line breaks mean no more than spaces. The final
 * status tells whether an entry matched, not whether it held a login or a password: either may
 * still be empty.
 */
#include "netrc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than any list of servers; a larger file is no netrc.
constexpr qint64 sizeLimit = 1 << 20;

// Call this straight after the failed call, since a later one may overwrite errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The whole file, read only when it is a regular file kept from others.
NetrcCredentials::Status readPrivateFile(const QString &path, QByteArray &bytes, QString &problem)
{
    // Non-blocking, so that a FIFO in its place cannot hold the tool.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        problem = systemError();
        return NetrcCredentials::Unreadable;
    }
    struct stat status = {};
    NetrcCredentials::Status outcome = NetrcCredentials::Found;
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read below.
    if (fstat(fd, &status) != 0) {
        problem = systemError();
        outcome = NetrcCredentials::Unreadable;
    } else if (!S_ISREG(status.st_mode) || status.st_size > sizeLimit) {
        problem = QStringLiteral("not a regular file of at most 1 MiB");
        outcome = NetrcCredentials::Unreadable;
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Any group or other bit is enough: mode 0640 leaves 0040 and is refused, 0600 leaves 0
        // and passes.
        problem = QStringLiteral("it holds passwords but others may read or change it; "
                                 "make it its owner's only (chmod 600)");
        outcome = NetrcCredentials::Refused;
    } else {
        bytes.resize(qsizetype(status.st_size));
        const ssize_t got = read(fd, bytes.data(), size_t(bytes.size()));
        if (got < 0) {
            problem = systemError();
            outcome = NetrcCredentials::Unreadable;
        }
        bytes.resize(got < 0 ? 0 : qsizetype(got));
    }
    close(fd);
    return outcome;
}

} // namespace

NetrcCredentials readNetrc(const QString &path, const QString &host)
{
    NetrcCredentials credentials;
    QByteArray bytes;
    credentials.status = readPrivateFile(path, bytes, credentials.problem);
    if (credentials.status != NetrcCredentials::Found)
        return credentials;
    const QStringList words = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\\s+")),
                                                             Qt::SkipEmptyParts);
    // The entry of the host, else the default one, whichever comes first in its kind.
    bool inEntry = false;
    bool matched = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // Past the last word this is an empty string, so a trailing keyword needs no bounds check.
        const QString value = words.value(i + 1);
        if (word == QLatin1String("machine") || word == QLatin1String("default")) {
            // The next entry ends the matched one, so later entries cannot overwrite its values.
            if (matched)
                break;
            inEntry = word == QLatin1String("default") || value.compare(host, Qt::CaseInsensitive) == 0;
            matched = inEntry;
            if (word == QLatin1String("machine"))
                ++i;
        } else if (word == QLatin1String("login") || word == QLatin1String("password")
                   || word == QLatin1String("account")) {
            if (inEntry && word == QLatin1String("login"))
                credentials.login = value;
            else if (inEntry && word == QLatin1String("password"))
                credentials.password = value;
            // Step over the value, or a password that reads "machine" would start a new entry.
            ++i;
        }
    }
    credentials.status = matched ? NetrcCredentials::Found : NetrcCredentials::NotListed;
    return credentials;
}

QString defaultNetrcPath()
{
    const QString path = QDir::home().filePath(QStringLiteral(".netrc"));
    return QFileInfo::exists(path) ? path : QString();
}
