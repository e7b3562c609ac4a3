#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class EncryptedDevice;
class QIODevice;

// Reads what plays a second time on a worker thread (a container through a
// clone of its device, in memory), so nobody waits on it; tells with
// known() when the reading's result is there.
class MediumProbe : public QObject
{
    Q_OBJECT

public:
    // What is found in the medium's bytes; a null result is nothing found.
    using Reading = std::function<QVariant(QIODevice &medium, const std::atomic<bool> &cancelled)>;

    explicit MediumProbe(Reading reading, QObject *parent = nullptr);
    ~MediumProbe() override;

    // Each forgets what was known or being found of the medium before.
    void probeFile(const QString &path);
    void probeContainer(const EncryptedDevice &playing);
    void forget();

    // Null until known.
    QVariant result() const { return found; }

signals:
    void known();

private:
    struct Job;
    void start(std::shared_ptr<Job> job);

    const Reading reading;
    std::shared_ptr<Job> running;
    QVariant found;
};
