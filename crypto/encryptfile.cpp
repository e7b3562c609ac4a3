#include "bytesource.h"
#include "diskpath.h"
#include "outputfile.h"
#include "primitives.h"
#include "reader.h"
#include "writeback.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace vcrypt {

namespace {

// A name of our own choosing is numbered onto a free one when published, so
// only a target the caller named can be refused.
Result checkTarget(const QString &source, const QString &target, const QString *writtenPath)
{
    return writtenPath ? Result{} : checkPaths(source, target);
}

Result openOutput(OutputFile &output)
{
    if (!output.open())
        return fail(error::write, output.errorString());
    return {};
}

// Appends bytes to the output in full, keeping its dirty pages bounded.
Result writeOut(OutputFile &output, Writeback &writeback, const char *data, qint64 length)
{
    if (output.write(data, length) != length)
        return fail(error::write, output.errorString());
    return writeback.advance(length);
}

// Publishes the finished output under its name; it never replaces a file.
Result commitOutput(OutputFile &output, const QString &source, const QString &target,
                    const std::atomic<bool> *cancel, QString *writtenPath)
{
    if (cancelled(cancel))
        return fail(error::cancelled);
    if (Result result = checkTarget(source, target, writtenPath); !result.ok())
        return result;
    const Result published =
        output.publish(writtenPath ? OutputFile::WhenTaken::Renumber : OutputFile::WhenTaken::Refuse);
    if (published.ok() && writtenPath)
        *writtenPath = output.path();
    return published;
}

// A fresh header with the fixed constants, the sizes and the name; the rest is zero.
Result buildHeader(const QString &source, quint64 size, quint64 chunks, QByteArray &header)
{
    header = QByteArray(headerSize, '\0');
    std::memcpy(header.data(), magic, magicSize);
    setField<quint32>(header, versionOffset, formatVersion);
    setField<quint32>(header, headerSizeOffset, headerSize);
    setField<quint32>(header, chunkSizeOffset, chunkSize);
    setField<quint32>(header, iterationsOffset, iterationCount);
    if (!sizeFits(size, chunks))
        return fail(error::format);
    setField<quint64>(header, plaintextSizeOffset, size);
    setField<quint64>(header, chunkCountOffset, chunks);
    const QByteArray name = QFileInfo(source).fileName().toUtf8();
    if (name.size() > maxNameBytes)
        return fail(error::name);
    setField<quint32>(header, nameLengthOffset, quint32(name.size()));
    std::memcpy(header.data() + nameOffset, name.constData(), size_t(name.size()));
    return {};
}

// Writes the sealed header, then reads, seals and appends every chunk of
// the source, each record in one write.
Result writeContainer(QFile &input, OutputFile &output, const Key &key, const QByteArray &header,
                      const Progress &progress, const std::atomic<bool> *cancel)
{
    const QByteArray digest = headerDigestOf(header);
    const quint64 size = field64(header, plaintextSizeOffset);
    const quint64 chunks = field64(header, chunkCountOffset);
    Writeback writeback(output.handle());
    if (Result result = writeOut(output, writeback, header.constData(), headerSize); !result.ok())
        return result;

    // Every chunk is read into the same buffer and sealed there, its tag
    // placed right after it, so one erase of it when the job ends, however
    // it ends, wipes every plaintext byte it ever held.
    QByteArray record(qint64(std::min<quint64>(size, chunkSize)) + tagSize, Qt::Uninitialized);
    const auto eraseRecord = qScopeGuard([&record] { wipe(record); });
    quint64 done = 0;
    for (quint64 index = 0; index < chunks; ++index) {
        if (cancelled(cancel))
            return fail(error::cancelled);
        const qint64 length = chunkLength(size, index);
        if (input.read(record.data(), length) != length)
            return fail(error::read, readFailure(input));
        auto *recordTag = reinterpret_cast<unsigned char *>(record.data() + length);
        if (!chunkCrypt(true, key, header, digest, index, record.constData(), length, record.data(), recordTag))
            return fail(error::crypto);
        if (Result result = writeOut(output, writeback, record.constData(), length + tagSize); !result.ok())
            return result;
        done += quint64(length);
        reportProgress(progress, qint64(done), qint64(size));
    }
    return writeback.finish();
}

// Decrypts every chunk of the container and appends its plaintext.
Result writePlaintext(Reader &reader, OutputFile &output, const Progress &progress,
                      const std::atomic<bool> *cancel)
{
    const qint64 total = qint64(reader.size());
    reportProgress(progress, 0, total);
    Writeback writeback(output.handle());
    // Each chunk is decrypted over the one before; one erase when the job
    // ends wipes every plaintext byte the buffer ever held.
    QByteArray plaintext;
    const auto erasePlaintext = qScopeGuard([&plaintext] { wipe(plaintext); });
    qint64 done = 0;
    for (quint64 index = 0; index < reader.chunkCount(); ++index) {
        if (cancelled(cancel))
            return fail(error::cancelled);
        if (Result result = reader.readChunk(index, plaintext); !result.ok())
            return result;
        if (Result result = writeOut(output, writeback, plaintext.constData(), plaintext.size()); !result.ok())
            return result;
        done += plaintext.size();
        reportProgress(progress, done, total);
    }
    return writeback.finish();
}

} // namespace

Result checkPaths(const QString &source, const QString &target)
{
    const QString targetPath = absoluteOnDisk(target);
    const QFileInfo sourceInfo(source);
    if (targetPath == sourceInfo.absoluteFilePath())
        return fail(error::samePath);
    const QString canonicalTarget = QFileInfo(targetPath).canonicalFilePath();
    if (!canonicalTarget.isEmpty() && canonicalTarget == sourceInfo.canonicalFilePath())
        return fail(error::samePath);
    if (pathTaken(targetPath))
        return fail(error::exists);
    return {};
}

Result encryptFile(const QString &source, const QString &target, const Passphrase &password,
                   const Progress &progress, const std::atomic<bool> *cancel, QString *writtenPath)
{
    if (const QString refused = passwordErrorKey(password.text()); !refused.isEmpty())
        return {refused, QString()};
    if (Result result = checkTarget(source, target, writtenPath); !result.ok())
        return result;
    if (cancelled(cancel))
        return fail(error::cancelled);
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(error::read, input.errorString());

    const quint64 size = quint64(input.size());
    const quint64 chunks = chunkCountFor(size);
    QByteArray header;
    if (Result result = buildHeader(source, size, chunks, header); !result.ok())
        return result;
    if (RAND_bytes(reinterpret_cast<unsigned char *>(header.data() + saltOffset), saltSize + noncePrefixSize) != 1)
        return fail(error::crypto);

    Key key;
    reportProgress(progress, 0, qint64(size));
    derive(password, header.mid(saltOffset, saltSize), key);
    QByteArray tag;
    if (!headerTag(true, key, header, tag))
        return fail(error::crypto);
    std::memcpy(header.data() + headerTagOffset, tag.constData(), tagSize);

    OutputFile output(target, Readers::Usual);
    if (Result result = openOutput(output); !result.ok())
        return result;
    if (Result result = writeContainer(input, output, key, header, progress, cancel); !result.ok())
        return result;
    if (quint64(input.size()) != size)
        return fail(error::changed);
    return commitOutput(output, source, target, cancel, writtenPath);
}

namespace {

// Decrypts what openReader opens into target; source is the container's
// local path, empty for one read from elsewhere.
Result decryptOpened(const QString &source, const std::function<Result(Reader &)> &openReader,
                     const QString &target, const Progress &progress, const std::atomic<bool> *cancel,
                     QString *writtenPath)
{
    if (Result result = checkTarget(source, target, writtenPath); !result.ok())
        return result;
    if (cancelled(cancel))
        return fail(error::cancelled);
    Reader reader;
    if (Result result = openReader(reader); !result.ok())
        return result;
    OutputFile output(target, Readers::OwnerOnly);
    if (Result result = openOutput(output); !result.ok())
        return result;

    if (Result result = writePlaintext(reader, output, progress, cancel); !result.ok())
        return result;
    return commitOutput(output, source, target, cancel, writtenPath);
}

} // namespace

Result decryptFile(const QString &source, const QString &target, const Passphrase &password,
                   const Progress &progress, const std::atomic<bool> *cancel, QString *writtenPath)
{
    const auto openFile = [&](Reader &reader) { return reader.open(source, password); };
    return decryptOpened(source, openFile, target, progress, cancel, writtenPath);
}

Result decryptFile(ByteSource &source, const QString &target, const Passphrase &password,
                   const Progress &progress, const std::atomic<bool> *cancel, QString *writtenPath)
{
    const auto openBorrowed = [&](Reader &reader) { return reader.open(borrowSource(source), password); };
    return decryptOpened(QString(), openBorrowed, target, progress, cancel, writtenPath);
}

} // namespace vcrypt
