#include "verify.h"

#include "primitives.h"
#include "reader.h"

namespace vcrypt {

namespace {

// Authenticates every chunk of what reader opened.
Result verifyOpened(Reader &reader, const Result &opened, const Progress &progress, const std::atomic<bool> *cancel,
                    const ChunkFailure &failed, VerifyReport &report)
{
    report = {};
    if (!opened.ok())
        return opened;
    report.size = reader.size();
    report.chunkCount = reader.chunkCount();

    const qint64 total = qint64(report.size);
    reportProgress(progress, 0, total);
    Result firstFailure;
    QByteArray plaintext;
    for (quint64 index = 0; index < report.chunkCount; ++index) {
        if (cancelled(cancel)) {
            wipe(plaintext);
            return fail(error::cancelled);
        }
        const Result chunk = reader.readChunk(index, plaintext);
        // A key of the source's own (a server's) says the source failed, not
        // the chunk: nothing after it can be read either.
        if (!chunk.ok() && !chunk.errorKey.startsWith(QLatin1String("error."))) {
            wipe(plaintext);
            return chunk;
        }
        if (!chunk.ok()) {
            ++report.damaged;
            if (firstFailure.ok())
                firstFailure = chunk;
            if (failed)
                failed(index, chunk);
        }
        reportProgress(progress, qMin(total, qint64(index + 1) * chunkSize), total);
    }
    wipe(plaintext);
    return firstFailure;
}

} // namespace

Result verifyFile(const QString &path, const Passphrase &password, const Progress &progress,
                  const std::atomic<bool> *cancel, const ChunkFailure &failed, VerifyReport &report)
{
    Reader reader;
    const Result opened = reader.open(path, password);
    return verifyOpened(reader, opened, progress, cancel, failed, report);
}

Result verifyFile(ByteSource &source, const Passphrase &password, const Progress &progress,
                  const std::atomic<bool> *cancel, const ChunkFailure &failed, VerifyReport &report)
{
    Reader reader;
    const Result opened = reader.open(borrowSource(source), password);
    return verifyOpened(reader, opened, progress, cancel, failed, report);
}

} // namespace vcrypt
