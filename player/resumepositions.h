#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

class QSettings;

// Where each file was left, so that it plays on from there next time. The
// store never learns which file it was: a plain file is known by a digest of
// its canonical path, a container by a digest of its header (public
// ciphertext, unique to it), a location on a server by a digest of its
// address, so neither a path, an address nor a stored name is written.
// Positions near either end are not kept: the file starts over. The oldest
// beyond maxEntries are dropped.
class ResumePositions : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 minimumMs = 5000;  // nearer the start, nothing is kept
    static constexpr qint64 endMarginMs = 10000; // nearer the end, the file starts over
    static constexpr int maxEntries = 500;

    explicit ResumePositions(QSettings *store, QObject *parent = nullptr);

    // The "Remember positions" preference; off, nothing is kept or resumed.
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on);
    void forgetAll();

    // Where the file plays on, or -1 to start from the beginning.
    qint64 resumePoint(const QString &path);
    // How much of the file was watched, 0 to 1, or -1 when nothing is kept.
    qreal watchedFraction(const QString &path);

    // The file whose position leave() keeps; empty for none.
    void follow(const QString &path);
    // The followed file was left at positionMs of durationMs; it is followed no more.
    void leave(qint64 positionMs, qint64 durationMs);

signals:
    // A kept position came or went.
    void changed();

private:
    struct Kept
    {
        qint64 positionMs = -1;
        qint64 durationMs = 0;
    };
    // The settings group of a file, or empty when it cannot be read.
    QString groupOf(const QString &path);
    Kept kept(const QString &path);
    void dropOldest();

    // Digests already computed, by path; a file changed since is read again.
    struct CachedDigest
    {
        QDateTime modified;
        qint64 size = -1;
        QString digest;
    };
    QHash<QString, CachedDigest> digests;
    // Watched fractions by path, until a kept position comes or goes.
    QHash<QString, qreal> watched;
    QSettings *store;
    QString followed;
    bool enabled = true;
};
