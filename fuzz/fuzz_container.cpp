// Fuzzes the container code with crafted files: the header checks and
// Reader::open, chunk reads, EncryptedDevice seeks and reads, and the rules
// that turn a stored name into an output file.
//
// Input: a flags byte, a script length byte, the script (pairs of bytes
// driving the device), then the file image. The flags can make the image
// consistent and sealed, so that mutated names, sizes and chunks get past
// the checks a random file never passes.
#include "diskpath.h"
#include "encrypteddevice.h"
#include "encrypteddeviceprobe.h"
#include "outputfile.h"
#include "outputname.h"
#include "primitives.h"
#include "reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace vcrypt;

enum Flag : quint8 {
    FixConstants = 1, // magic, fixed constants, a name length within 512
    FixSizes = 2,     // plaintext size and chunk count that fit the file
    SealHeader = 4,   // a header tag that verifies
    SealChunks = 8,   // chunk tags that verify
    TwoChunks = 16 | 32, // one whole chunk record in front of the body (costly: both bits)
};

const Passphrase password(QStringLiteral("fuzz pass"));

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

struct Workspace
{
    QTemporaryDir dir;
    QString container;
    QString outputs; // holds names an output must step around
};

Workspace &workspace()
{
    static Workspace space = [] {
        Workspace w;
        w.container = w.dir.path() + QStringLiteral("/in.lockclip");
        w.outputs = w.dir.path() + QStringLiteral("/out");
        QDir().mkdir(w.outputs);
        for (const char *name : {"a", "a-1", "in.decrypted", ":x", "x.mp4"}) {
            QFile file(w.outputs + QLatin1Char('/') + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
        }
        return w;
    }();
    return space;
}

void fixConstants(QByteArray &header)
{
    std::memcpy(header.data(), magic, magicSize);
    setField<quint32>(header, versionOffset, formatVersion);
    setField<quint32>(header, headerSizeOffset, headerSize);
    setField<quint32>(header, chunkSizeOffset, quint32(chunkSize));
    setField<quint32>(header, iterationsOffset, iterationCount);
    setField<quint32>(header, nameLengthOffset, field32(header, nameLengthOffset) % (maxNameBytes + 1));
}

void fixSizes(QByteArray &header, QByteArray &body)
{
    const qint64 whole = body.size() / chunkRecordSize;
    const qint64 rest = body.size() % chunkRecordSize;
    quint64 chunks = quint64(whole);
    quint64 size = quint64(whole) * quint64(chunkSize);
    if (rest > tagSize) {
        ++chunks;
        size += quint64(rest - tagSize);
    } else {
        body.truncate(whole * chunkRecordSize);
    }
    setField<quint64>(header, plaintextSizeOffset, size);
    setField<quint64>(header, chunkCountOffset, chunks);
}

void seal(QByteArray &header, QByteArray &body, bool chunksToo)
{
    Key key;
    QByteArray tag;
    derive(password, header.mid(saltOffset, saltSize), key);
    if (!headerTag(true, key, header, tag))
        return;
    std::memcpy(header.data() + headerTagOffset, tag.constData(), tagSize);
    if (!chunksToo)
        return;
    const QByteArray digest = headerDigestOf(header);
    const quint64 size = field64(header, plaintextSizeOffset);
    for (quint64 index = 0; qint64(index) * chunkRecordSize < body.size(); ++index) {
        const qint64 at = qint64(index) * chunkRecordSize;
        if (index * quint64(chunkSize) >= size)
            break;
        const qint64 length = std::min<qint64>(chunkLength(size, index), body.size() - at - tagSize);
        if (length <= 0)
            break;
        // Sealed in place: the record's tag follows its bytes.
        char *record = body.data() + at;
        if (!chunkCrypt(true, key, header, digest, index, record, length, record,
                        reinterpret_cast<unsigned char *>(record + length)))
            return;
    }
}

// The plaintext as the reader gives it, chunk by chunk; false once a chunk fails.
bool readAll(Reader &reader, QByteArray &plaintext)
{
    QByteArray chunk;
    for (quint64 index = 0; index < reader.chunkCount(); ++index) {
        const Result result = reader.readChunk(index, chunk);
        if (!result.ok()) {
            require(chunk.isEmpty(), "a failed chunk leaves no plaintext");
            return false;
        }
        require(chunk.size() == chunkLength(reader.size(), index), "a chunk has its length");
        plaintext += chunk;
    }
    require(!reader.readChunk(reader.chunkCount(), chunk).ok(), "no chunk past the last");
    return true;
}

// Seeks and reads as the script says; with the plaintext known, every
// answer must match it.
void driveDevice(const QString &path, const Result &opened, const QByteArray &script, const QByteArray *plaintext)
{
    EncryptedDevice device;
    const Result unlocked = device.unlock(path, password);
    require(unlocked.errorKey == opened.errorKey, "the device opens as the reader does");
    if (!unlocked.ok())
        return;
    const qint64 size = device.size();
    for (qsizetype i = 0; i + 1 < script.size(); i += 2) {
        const quint8 op = quint8(script.at(i));
        const quint8 arg = quint8(script.at(i + 1));
        if (op & 1) {
            // Around both ends and the first chunk boundary, or anywhere.
            const qint64 pos = (op & 2) ? size - 2 + arg % 5 : (op & 4) ? chunkSize - 2 + arg % 5 : size * arg / 255;
            const bool inRange = pos >= 0 && pos <= size;
            const bool moved = device.seek(pos);
            require(!moved || inRange, "no seek outside 0 ... size");
            require(!plaintext || moved == inRange, "every seek inside 0 ... size");
            continue;
        }
        const qint64 wanted = qint64(arg) * ((op & 2) ? 257 : 1);
        const qint64 start = device.pos();
        const QByteArray got = device.read(wanted);
        require(!plaintext || got == plaintext->mid(start, wanted), "the device reads what the reader decrypts");
    }
    require(EncryptedDeviceProbe::cachedBytes(device) <= 4 * chunkSize, "at most four chunks cached");
}

// The output-name rules: whatever was stored, the output is a new file
// on disk, inside its folder.
void checkOutputName(const QString &storedName)
{
    const Workspace &space = workspace();
    const QString fileName = decryptedFileName(space.container, storedName);
    require(!fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) && fileName != QLatin1String(".")
                && fileName != QLatin1String(".."),
            "a default name is a plain file name");
    const int limit = fileNameLimit(space.outputs);
    const QString folder = space.outputs + QLatin1Char('/');
    const QString path = uniqueOutputPath(space.outputs, fileName);
    const QString chosen = path.mid(folder.size());
    require(path.startsWith(folder) && !chosen.isEmpty() && !chosen.contains(QLatin1Char('/'))
                && chosen != QLatin1String(".") && chosen != QLatin1String("..") && !pathTaken(path)
                && encodedNameLength(chosen) <= limit,
            "the chosen path is a free name inside the folder");
    for (qint64 n = 1; n < 3; ++n)
        require(encodedNameLength(numberedFileName(fileName, n, limit)) <= limit, "numbered names fit");

    OutputFile output(folder + fileName);
    require(output.open(), "an output opens in the folder");
    output.write("x", 1);
    const Result published = output.publish(OutputFile::WhenTaken::Renumber);
    require(published.ok(), "a default name is always published");
    require(output.path().startsWith(folder) && !output.path().mid(folder.size()).contains(QLatin1Char('/')),
            "the output lands inside the folder");
    require(QFile::remove(output.path()), "the output is a file of its own");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 flags = data[0];
    const size_t scriptLength = std::min<size_t>(data[1], size - 2);
    const QByteArray script(reinterpret_cast<const char *>(data + 2), qsizetype(scriptLength));
    QByteArray image(reinterpret_cast<const char *>(data + 2 + scriptLength), qsizetype(size - 2 - scriptLength));

    if (flags & (FixConstants | FixSizes | SealHeader | SealChunks | TwoChunks)) {
        if (image.size() < headerSize)
            image.append(QByteArray(headerSize - image.size(), '\0'));
        QByteArray header = image.left(headerSize);
        QByteArray body = image.mid(headerSize);
        if ((flags & TwoChunks) == TwoChunks)
            body.prepend(QByteArray(chunkRecordSize, body.isEmpty() ? '\0' : body.at(0)));
        if (flags & FixConstants)
            fixConstants(header);
        if (flags & FixSizes)
            fixSizes(header, body);
        if (flags & (SealHeader | SealChunks))
            seal(header, body, flags & SealChunks);
        image = header + body;
    }

    const Workspace &space = workspace();
    QFile file(space.container);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image) != image.size())
        return 0;
    file.close();

    Reader reader;
    const Result opened = reader.open(space.container, password);
    const bool consistent = headerConsistent(image.left(headerSize), quint64(image.size()));
    require(!opened.ok() || consistent, "only a consistent header opens");
    QByteArray plaintext;
    const bool intact = opened.ok() && readAll(reader, plaintext);
    if (opened.ok()) {
        require(reader.cloneUnlocked() != nullptr, "an unlocked reader clones");
        require(plaintext.size() == qint64(reader.size()) || !intact, "the plaintext has its size");
    }
    driveDevice(space.container, opened, script, intact ? &plaintext : nullptr);

    if (image.size() >= nameOffset)
        checkOutputName(opened.ok() ? reader.originalName()
                                    : QString::fromUtf8(image.mid(nameOffset, field32(image, nameLengthOffset) % (maxNameBytes + 1))));
    return 0;
}
