// Fuzzes chunk reads, verification and EncryptedDevice seeks and reads on
// sealed containers held in memory, against the plaintext sealed into them.
//
// Input: a flags byte, a damage position byte, a script length byte, the
// script (pairs of bytes driving the device), then the file image. The
// header is always made consistent and sealed; the flags seal the chunks,
// put one whole chunk in front (so that a read can cross a chunk boundary),
// flip one byte of the sealed body, and pick which surfaces read it.
#include "containerimage.h"
#include "encrypteddevice.h"
#include "encrypteddeviceprobe.h"
#include "memoryfile.h"
#include "primitives.h"
#include "property.h"
#include "reader.h"
#include "verify.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace fuzzing;
using namespace vcrypt;

enum Flag : quint8 {
    SealChunks = 1,         // chunk tags that verify
    Damage = 2,             // one byte of the sealed body flipped
    TwoChunks = 4 | 8 | 16, // one whole chunk record in front of the body (costly: all three bits)
    Surfaces = 32 | 64,     // which of the check, the reader and the device read it (0 for all)
};

// What a container holds: the plaintext sealed into it, and which of its
// chunks authenticate.
struct Expected
{
    QByteArray plaintext;
    std::vector<bool> intact;

    bool intactOver(qint64 from, qint64 to) const
    {
        for (qint64 index = from / chunkSize; index * chunkSize < to; ++index) {
            if (!intact[size_t(index)])
                return false;
        }
        return true;
    }
};

// The bytes of the body's chunk records before sealing, into a buffer kept
// from run to run: a megabyte fresh on every run costs more than the rest.
void takePlaintext(const ContainerImage &image, Expected &expected)
{
    const quint64 size = field64(image.header, plaintextSizeOffset);
    expected.plaintext.resize(qsizetype(size));
    for (quint64 index = 0; index < chunkCountFor(size); ++index)
        std::copy_n(image.body.constData() + index * chunkRecordSize, chunkLength(size, index),
                    expected.plaintext.data() + index * chunkSize);
}

// Every chunk is read by a check, which must find exactly those that fail.
void checkVerify(const QString &path, const Expected &expected)
{
    std::vector<quint64> failing;
    for (quint64 index = 0; index < expected.intact.size(); ++index) {
        if (!expected.intact[index])
            failing.push_back(index);
    }
    VerifyReport report;
    std::vector<quint64> reported;
    const Result verified = verifyFile(path, fuzzPassphrase(), [](qint64, qint64) {}, nullptr,
                                       [&reported](quint64 index, const Result &) { reported.push_back(index); }, report);
    require(verified.ok() == failing.empty() && report.chunkCount == expected.intact.size()
                && report.damaged == failing.size() && reported == failing,
            "a check finds every chunk that is damaged or unsealed, and only those");
}

// The reader itself reads the last chunk, the one that may be short.
void checkReader(const QString &path, const Expected &expected)
{
    Reader reader;
    require(reader.open(path, fuzzPassphrase()).ok(), "a sealed consistent header opens");
    static QByteArray chunk; // kept from run to run, as the plaintext
    const quint64 chunks = expected.intact.size();
    if (chunks > 0) {
        const quint64 last = chunks - 1;
        const bool read = reader.readChunk(last, chunk).ok();
        require(read == expected.intact[last]
                    && chunk == (read ? expected.plaintext.mid(qint64(last) * chunkSize) : QByteArray()),
                "a chunk reads as sealed, and a failed one leaves nothing");
    }
    require(!reader.readChunk(chunks, chunk).ok() && chunk.isEmpty(), "no chunk past the last");
    require(reader.cloneUnlocked() != nullptr, "an unlocked reader clones");
}

// Seeks and reads as the script says. A read succeeds only when every
// chunk it touches is intact, and then gives the plaintext sealed; after
// a failure the device refuses everything.
void driveDevice(EncryptedDevice &device, const QByteArray &script, const Expected &expected)
{
    const qint64 size = device.size();
    bool failed = false;
    for (qsizetype i = 0; i + 1 < script.size(); i += 2) {
        const quint8 op = quint8(script.at(i));
        const quint8 arg = quint8(script.at(i + 1));
        if (op & 1) {
            // Around both ends and the first chunk boundary, or anywhere.
            const qint64 pos = (op & 2) ? size - 2 + arg % 5 : (op & 4) ? chunkSize - 2 + arg % 5 : size * arg / 255;
            const bool inRange = pos >= 0 && pos <= size;
            require(device.seek(pos) == (inRange && !failed), "every seek inside 0 ... size, none after a failure");
            continue;
        }
        const qint64 wanted = qint64(arg) * ((op & 2) ? 257 : 1);
        const qint64 start = device.pos();
        const qint64 end = std::min(start + wanted, size);
        const QByteArray got = device.read(wanted);
        if (!failed && start < end && !expected.intactOver(start, end))
            failed = true;
        require(got == (failed ? QByteArray() : expected.plaintext.mid(start, wanted)),
                "the device reads what was sealed, and nothing of a chunk that fails");
        require(failed || device.pos() == start + got.size(), "a read moves the position by what it gave");
    }
    require(EncryptedDeviceProbe::cachedBytes(device) <= 4 * chunkSize, "at most four chunks cached");
    require((device.cloneUnlocked() != nullptr) == !failed, "an unlocked device clones until a read fails");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const quint8 flags = data[0];
    const quint8 damageAt = data[1];
    const size_t scriptLength = std::min<size_t>(data[2], size - 3);
    const QByteArray script(reinterpret_cast<const char *>(data + 3), qsizetype(scriptLength));
    static MemoryFile file;

    static ContainerImage image;
    image.assign(QByteArrayView(data + 3 + scriptLength, qsizetype(size - 3 - scriptLength)),
                 (flags & TwoChunks) == TwoChunks ? chunkRecordSize : 0);
    fixConstants(image.header);
    fixSizes(image);
    static Expected expected;
    takePlaintext(image, expected);
    seal(image, flags & SealChunks);
    qint64 damagedChunk = -1;
    if ((flags & Damage) && !image.body.isEmpty()) {
        const qint64 at = qint64(damageAt) * (image.body.size() - 1) / 255;
        image.body[at] = char(image.body.at(at) ^ 0x80);
        damagedChunk = at / chunkRecordSize;
    }
    file.assign({image.header, image.body});
    expected.intact.assign(field64(image.header, chunkCountOffset), flags & SealChunks);
    if (damagedChunk >= 0)
        expected.intact[size_t(damagedChunk)] = false;

    // Each surface reads every chunk it touches in full; one of them a run
    // keeps a run of a megabyte chunk cheap.
    const int surfaces = (flags & Surfaces) / 32;
    if (surfaces == 0 || surfaces == 1)
        checkVerify(file.path(), expected);
    if (surfaces == 0 || surfaces == 2)
        checkReader(file.path(), expected);
    if (surfaces == 0 || surfaces == 3) {
        EncryptedDevice device;
        require(device.unlock(file.path(), fuzzPassphrase()).ok(), "the device opens as the reader does");
        driveDevice(device, script, expected);
    }
    return 0;
}
