#pragma once

#include "passphrase.h"

#include <QByteArray>
#include <QByteArrayView>

// Container images made from fuzz input. Their header constants and sizes
// can be put right and their header and chunks sealed, so that mutated
// names, sizes and chunks get past the checks a random file never passes.
namespace fuzzing {

// The passphrase every crafted container is sealed with.
const vcrypt::Passphrase &fuzzPassphrase();

struct ContainerImage
{
    QByteArray header;
    QByteArray body; // the chunk records

    // bytes as the header, zero-padded to its full size, and the body, which
    // gets lead copies of its first byte in front. The buffers are reused,
    // so that a body of a megabyte costs no fresh memory on every run.
    void assign(QByteArrayView bytes, qint64 lead = 0);
};

// Magic, fixed constants, and a name length within the limit.
void fixConstants(QByteArray &header);
// The plaintext size and chunk count that fit the body, whose tail is
// dropped when too short to hold a tag.
void fixSizes(ContainerImage &image);
// A header tag that verifies and, with chunksToo, chunk tags that verify.
void seal(ContainerImage &image, bool chunksToo);

} // namespace fuzzing
