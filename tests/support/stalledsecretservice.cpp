/*
 * Starts a private dbus-daemon, takes the Secret Service's name on it and leaves the calls that
 * arrive there unanswered. The constructor launches the daemon, reads its address, publishes it in
 * the environment and registers the Holder. Calls then reach Holder::handleMessage, which counts
 * them and keeps them until refuse switches it to error replies.
 */
#include "stalledsecretservice.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QList>

namespace {

const QString connectionName = QStringLiteral("stalledSecretService");

// A bus that starts no service of its own: the store is ours alone.
const char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

class StalledSecretService::Holder : public QDBusVirtualObject
{
public:
    int requests = 0;
    bool refusing = false;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++requests;
        if (refusing)
            connection.send(refusal(message));
        else
            held.append(message);
        // True tells Qt D-Bus that the message is dealt with; false would make it send an error,
        // and the caller would stop waiting.
        return true;
    }

    QString introspect(const QString &) const override { return QString(); }

    void refuseHeld(const QDBusConnection &connection)
    {
        refusing = true;
        for (const QDBusMessage &message : std::as_const(held))
            connection.send(refusal(message));
        held.clear();
    }

private:
    static QDBusMessage refusal(const QDBusMessage &message)
    {
        return message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("The store is locked"));
    }

    QList<QDBusMessage> held;
};

StalledSecretService::StalledSecretService()
    : holder(std::make_unique<Holder>())
{
    const QString config = folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(busConfig) < 0)
        qFatal("Cannot write the private bus's configuration");
    file.close();
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address to standard output, so the first readable line is that
    // address.
    if (!bus.waitForStarted() || !bus.waitForReadyRead(10000))
        qFatal("Cannot start dbus-daemon for a private bus");
    const QByteArray address = bus.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // A named connection keeps the store apart from the process's shared session connection. The
    // object is registered before the service name, so no request can find the name without its
    // handler.
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName);
    if (!connection.isConnected()
        || !connection.registerVirtualObject(QStringLiteral("/"), holder.get(), QDBusConnection::SubPath)
        || !connection.registerService(QStringLiteral("org.freedesktop.secrets")))
        qFatal("Cannot take the Secret Service's name on the private bus");
}

StalledSecretService::~StalledSecretService()
{
    // Comes first because the connection was given a raw pointer to holder.
    QDBusConnection::disconnectFromBus(connectionName);
    bus.terminate();
    bus.waitForFinished();
}

int StalledSecretService::requests() const
{
    return holder->requests;
}

void StalledSecretService::refuse()
{
    // Looks up the connection opened by the constructor by its name; it opens no new one.
    holder->refuseHeld(QDBusConnection(connectionName));
}
