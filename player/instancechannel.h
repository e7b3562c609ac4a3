#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One player per user: the first one started listens on a local socket that
// only its user can reach; a later start hands its files to it and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // An empty name picks the per-user one; tests give their own.
    explicit InstanceChannel(const QString &name = QString(), QObject *parent = nullptr);

    // Hands the files (absolute paths) to a running player; false when none
    // answers, in which case this one starts listening for later starts.
    bool handOver(const QStringList &files);

signals:
    // A later start, with the files it was given (possibly none).
    void filesReceived(const QStringList &files);

private:
    void listen();
    void readFrom(class QLocalSocket *socket);

    QString serverName;
    QLocalServer *server = nullptr;
};
