#pragma once

#include <QList>

#include <atomic>

class QIODevice;

// The channels of a medium's audio streams, read from its headers with
// libavformat: Qt Multimedia does not tell them.
namespace audiochannels {

struct Layout
{
    int count = 0;
    // Whether one of them is the low-frequency effects channel (5.1, 7.1).
    bool lowFrequency = false;
};

// The layout of each audio stream, in the order of the streams; empty when
// the bytes are no medium libavformat reads, or once cancelled turns true.
QList<Layout> probe(QIODevice &device, const std::atomic<bool> &cancelled);

} // namespace audiochannels
