#include "resumepositions.h"

#include "encrypteddevice.h"
#include "remotelocation.h"
#include "vcrypt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const QString enabledKey = QStringLiteral("playback/rememberPositions");
const QString positionsGroup = QStringLiteral("positions");
const QString positionKey = QStringLiteral("position");
const QString durationKey = QStringLiteral("duration");
const QString usedKey = QStringLiteral("used");
// The last use handed out; a count, not a time, so that the clock cannot reorder them.
const QString lastUseKey = QStringLiteral("positions/lastUse");

QString digestOf(const QByteArray &identity)
{
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex());
}

// What a file is known by: its header for a container, which keeps it through
// a move or a rename; its canonical path otherwise. Empty when unreadable.
QString digestOf(const QFileInfo &info)
{
    QByteArray identity;
    if (EncryptedDevice::hasMarker(info.filePath())) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        identity = file.read(vcrypt::headerSize);
        if (identity.size() != vcrypt::headerSize)
            return {};
    } else {
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty())
            return {};
        identity = canonical.toUtf8();
    }
    return digestOf(identity);
}

} // namespace

ResumePositions::ResumePositions(QSettings *store, QObject *parent)
    : QObject(parent), store(store), enabled(store->value(enabledKey, true).toBool())
{
    connect(this, &ResumePositions::changed, this, [this] { watched.clear(); });
}

void ResumePositions::setEnabled(bool on)
{
    store->setValue(enabledKey, on);
    if (on == enabled)
        return;
    enabled = on;
    emit changed();
}

void ResumePositions::forgetAll()
{
    store->remove(positionsGroup);
    emit changed();
}

QString ResumePositions::groupOf(const QString &path)
{
    // A location on a server is known by its address, without credentials:
    // reading its header would cost a request each time.
    if (remotelocation::isRemote(path))
        return positionsGroup + QLatin1Char('/') + digestOf(remotelocation::shown(path).toUtf8());
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    CachedDigest &cached = digests[info.absoluteFilePath()];
    const QDateTime modified = info.lastModified();
    if (cached.digest.isEmpty() || cached.modified != modified || cached.size != info.size())
        cached = {modified, info.size(), digestOf(info)};
    return cached.digest.isEmpty() ? QString() : positionsGroup + QLatin1Char('/') + cached.digest;
}

ResumePositions::Kept ResumePositions::kept(const QString &path)
{
    const QString group = enabled ? groupOf(path) : QString();
    if (group.isEmpty() || !store->contains(group + QLatin1Char('/') + positionKey))
        return {};
    store->beginGroup(group);
    const Kept found{store->value(positionKey).toLongLong(), store->value(durationKey).toLongLong()};
    store->endGroup();
    // Whatever the file holds, only a position inside the medium counts.
    if (found.positionMs < minimumMs || found.durationMs <= found.positionMs)
        return {};
    return found;
}

qint64 ResumePositions::resumePoint(const QString &path)
{
    const Kept found = kept(path);
    return found.positionMs >= 0 && found.positionMs < found.durationMs - endMarginMs ? found.positionMs : -1;
}

qreal ResumePositions::watchedFraction(const QString &path)
{
    // Asked for each card painted: the file and the store are read once.
    const auto cached = watched.constFind(path);
    if (cached != watched.cend())
        return *cached;
    const Kept found = kept(path);
    const qreal fraction = found.positionMs < 0 ? -1 : qreal(found.positionMs) / qreal(found.durationMs);
    watched.insert(path, fraction);
    return fraction;
}

void ResumePositions::follow(const QString &path)
{
    followed = path;
}

void ResumePositions::leave(qint64 positionMs, qint64 durationMs)
{
    // Without a duration the medium never loaded: its position means nothing.
    const QString group = enabled && !followed.isEmpty() && durationMs > 0 ? groupOf(followed) : QString();
    followed.clear();
    if (group.isEmpty())
        return;
    // Left near either end, the file starts over next time.
    if (positionMs < minimumMs || positionMs >= durationMs - endMarginMs) {
        if (!store->contains(group + QLatin1Char('/') + positionKey))
            return;
        store->remove(group);
    } else {
        const qint64 use = store->value(lastUseKey, 0).toLongLong() + 1;
        store->setValue(lastUseKey, use);
        store->beginGroup(group);
        store->setValue(positionKey, positionMs);
        store->setValue(durationKey, durationMs);
        store->setValue(usedKey, use);
        store->endGroup();
        dropOldest();
    }
    emit changed();
}

void ResumePositions::dropOldest()
{
    store->beginGroup(positionsGroup);
    QStringList groups = store->childGroups();
    if (groups.size() > maxEntries) {
        QHash<QString, qint64> used;
        for (const QString &group : std::as_const(groups))
            used.insert(group, store->value(group + QLatin1Char('/') + usedKey).toLongLong());
        std::sort(groups.begin(), groups.end(),
                  [&used](const QString &a, const QString &b) { return used.value(a) > used.value(b); });
        for (qsizetype i = maxEntries; i < groups.size(); ++i)
            store->remove(groups.at(i));
    }
    store->endGroup();
}
