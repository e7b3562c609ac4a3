#pragma once

#include "audiochannels.h"

#include <QObject>
#include <QString>

#include <memory>

class EncryptedDevice;

// Finds the channels of what plays on a worker thread, reading it a second
// time (a container through a clone of its device, in memory), so nobody
// waits on it; tells with known() when they are there.
class AudioChannelProbe : public QObject
{
    Q_OBJECT

public:
    explicit AudioChannelProbe(QObject *parent = nullptr);
    ~AudioChannelProbe() override;

    // Each forgets what was known or being found of the medium before.
    void probeFile(const QString &path);
    void probeContainer(const EncryptedDevice &playing);
    void forget();

    // The layout of each audio stream in the medium's order; empty until known.
    QList<audiochannels::Layout> layouts() const { return found; }

signals:
    void known();

private:
    struct Job;
    void start(std::shared_ptr<Job> job);

    std::shared_ptr<Job> running;
    QList<audiochannels::Layout> found;
};
