/*
 * Registers the player on the session bus and keeps its clients up to date. Signals from playback
 * and playlist lead to schedulePublish, which defers to publish; that compares the adaptor's
 * properties with the published map and sends the differences. Position takes another path:
 * followPosition holds each report against where steady playing would have got to and emits Seeked
 * on a jump. The constructor connects these only once a bus name is held, and an empty
 * registeredName marks the service as inactive.
 */
#include "mprisservice.h"

#include "identity.h"
#include "mprisadaptors.h"
#include "playback.h"
#include "playlistmodel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaProperty>
#include <QTimer>

namespace {

const QString busName = QStringLiteral("org.mpris.MediaPlayer2." CINEVAULT_APP_ID);
// Position reports lag and jitter; a jump is a move larger than this.
constexpr qint64 seekToleranceMs = 1000;

} // namespace

MprisService::MprisService(Playback *playback, PlaylistModel *playlist)
    : media(playback), entries(playlist), playerAdaptor(new MprisPlayerAdaptor(this))
{
    // Both adaptors have to exist before registerObject, which exports the adaptors attached to
    // this object.
    new MprisRootAdaptor(this);
    // Asking for the bus only when its address is known keeps a player
    // without one from trying to start a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(QString::fromLatin1(objectPath), this))
        return;
    // A second running player takes a name of its own.
    const QString instanceName =
        busName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    // DontQueueService makes a taken name fail at once, so the loop moves on: with process id 4242
    // the second player ends up under the name ending in .instance4242.
    for (const QString &name : {busName, instanceName}) {
        if (bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement)
                .value()
            == QDBusConnectionInterface::ServiceRegistered) {
            registeredName = name;
            break;
        }
    }
    if (registeredName.isEmpty()) {
        bus.unregisterObject(QString::fromLatin1(objectPath));
        return;
    }

    const auto changed = [this] { schedulePublish(); };
    connect(media, &Playback::stateChanged, this, changed);
    connect(media, &Playback::durationChanged, this, changed);
    connect(media, &Playback::seekableChanged, this, changed);
    connect(media, &Playback::mediaChanged, this, changed);
    connect(media, &Playback::volumeChanged, this, changed);
    connect(media, &Playback::rateChanged, this, changed);
    connect(media, &Playback::positionChanged, this, &MprisService::followPosition);
    // A new state, speed or entry starts the count again.
    connect(media, &Playback::stateChanged, this, [this] { expectPosition(media->position()); });
    connect(media, &Playback::rateChanged, this, [this] { expectPosition(media->position()); });
    // -1 stands for no known position, so the first report of the new entry is not taken for a
    // jump.
    connect(media, &Playback::mediaChanged, this, [this] { lastPositionMs = -1; });
    connect(entries, &PlaylistModel::currentRowChanged, this, changed);
    connect(entries, &PlaylistModel::rowsInserted, this, changed);
    connect(entries, &PlaylistModel::rowsRemoved, this, changed);
    connect(entries, &PlaylistModel::modelReset, this, changed);
    connect(entries, &PlaylistModel::repeatChanged, this, changed);
    connect(entries, &PlaylistModel::shuffleChanged, this, changed);
    // Clients read the starting values; only changes are signalled.
    takeChanges();
}

MprisService::~MprisService()
{
    if (registeredName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(objectPath));
    bus.unregisterService(registeredName);
}

void MprisService::schedulePublish()
{
    if (publishPending)
        return;
    // The zero timer fires after the current handlers return, so an entry change that alters
    // several properties sends one message.
    publishPending = true;
    QTimer::singleShot(0, this, &MprisService::publish);
}

void MprisService::expectPosition(qint64 positionMs)
{
    lastPositionMs = positionMs;
    positionClock.restart();
}

void MprisService::followPosition(qint64 positionMs)
{
    const bool playing = media->isPlaying();
    // At 10000 ms, 500 ms later at double rate, 11000 is expected: a report of 11800 passes as
    // jitter, one of 12500 is a jump. When not playing, the position should stay at 10000.
    const qint64 expected = lastPositionMs + (playing ? qRound64(positionClock.elapsed() * media->rate()) : 0);
    const bool jumped = lastPositionMs >= 0 && qAbs(positionMs - expected) > seekToleranceMs;
    expectPosition(positionMs);
    if (jumped)
        emit playerAdaptor->Seeked(positionMs * 1000);
}

QVariantMap MprisService::takeChanges()
{
    const QMetaObject *meta = playerAdaptor->metaObject();
    QVariantMap changes;
    // Starting at propertyOffset leaves out what QObject itself declares, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (name == QLatin1String("Position"))
            continue;
        const QVariant value = property.read(playerAdaptor);
        // A name not yet in the map yields an invalid value, so the constructor's first pass
        // records the starting values.
        if (published.value(name) != value) {
            published.insert(name, value);
            changes.insert(name, value);
        }
    }
    return changes;
}

void MprisService::publish()
{
    // Cleared before the properties are read, so that a change arriving meanwhile schedules
    // another pass.
    publishPending = false;
    const QVariantMap changes = takeChanges();
    if (changes.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument lists properties whose values clients must fetch themselves; it is empty
    // because the new values are sent along.
    signal << QString::fromLatin1(playerInterface) << changes << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
