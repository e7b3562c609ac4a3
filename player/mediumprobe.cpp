#include "mediumprobe.h"

#include "encrypteddevice.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

// Shared by the worker and the probe, so that neither outlives what it reads.
struct MediumProbe::Job
{
    Reading reading;
    std::atomic<bool> cancelled{false};
    // A local file, opened by the worker; or a container's own clone.
    QString path;
    std::unique_ptr<EncryptedDevice> device;

    QVariant run()
    {
        if (device)
            return reading(*device, cancelled);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return reading(file, cancelled);
    }
};

MediumProbe::MediumProbe(Reading reading, QObject *parent)
    : QObject(parent), reading(std::move(reading))
{
}

MediumProbe::~MediumProbe()
{
    forget();
}

void MediumProbe::probeFile(const QString &path)
{
    auto job = std::make_shared<Job>();
    job->reading = reading;
    job->path = path;
    start(std::move(job));
}

void MediumProbe::probeContainer(const EncryptedDevice &playing)
{
    // Its own lock and file handle: the probe never waits for playback, nor
    // playback for the probe.
    auto job = std::make_shared<Job>();
    job->reading = reading;
    job->device = playing.cloneUnlocked();
    if (!job->device) {
        forget();
        return;
    }
    // Read, and perhaps deleted, on the worker alone.
    job->device->moveToThread(nullptr);
    start(std::move(job));
}

void MediumProbe::forget()
{
    found.clear();
    if (!running)
        return;
    running->cancelled = true;
    // A clone reading from a server stops waiting on it.
    if (running->device)
        running->device->interrupt();
    running.reset();
}

void MediumProbe::start(std::shared_ptr<Job> job)
{
    forget();
    running = job;
    auto *watcher = new QFutureWatcher<QVariant>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        watcher->deleteLater();
        if (job != running)
            return;
        running.reset();
        found = watcher->result();
        if (!found.isNull())
            emit known();
    });
    watcher->setFuture(QtConcurrent::run([job] { return job->run(); }));
}
