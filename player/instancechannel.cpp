#include "instancechannel.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// A message is one QStringList; anything larger or malformed is dropped.
constexpr qint64 maximumMessageBytes = 256 * 1024;
constexpr int maximumFiles = 1000;
constexpr int connectTimeoutMs = 1000;

QString defaultName()
{
#ifdef Q_OS_WIN
    // Pipe names are per machine; the user's name keeps each user's own.
    return QStringLiteral("cinevault-instance-") + qEnvironmentVariable("USERNAME");
#else
    // The runtime folder is the user's alone (mode 0700); the socket inside
    // it cannot be reached by another user.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("cinevault.instance"));
#endif
}

} // namespace

InstanceChannel::InstanceChannel(const QString &name, QObject *parent)
    : QObject(parent), serverName(name.isEmpty() ? defaultName() : name)
{
}

bool InstanceChannel::handOver(const QStringList &files)
{
    // Two players started at once must not both decide to listen.
    QLockFile lock(serverName + QStringLiteral(".lock"));
    lock.lock();

    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (socket.waitForConnected(connectTimeoutMs)) {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << files;
        socket.write(message);
        if (socket.waitForBytesWritten(connectTimeoutMs)) {
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(connectTimeoutMs);
            return true;
        }
    }
    listen();
    return false;
}

void InstanceChannel::listen()
{
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a player that crashed answers nobody; it goes.
    QLocalServer::removeServer(serverName);
    if (!server->listen(serverName))
        return;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > maximumMessageBytes)
                    socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] { readFrom(socket); });
        }
    });
}

void InstanceChannel::readFrom(QLocalSocket *socket)
{
    const QByteArray message = socket->readAll();
    if (message.size() > maximumMessageBytes)
        return;
    QDataStream stream(message);
    QStringList files;
    stream >> files;
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || files.size() > maximumFiles)
        return;
    // Only absolute paths: a relative one would resolve against this
    // player's folder, not the sender's.
    QStringList absolute;
    for (const QString &file : std::as_const(files)) {
        if (QDir::isAbsolutePath(file))
            absolute << file;
    }
    emit filesReceived(absolute);
}
