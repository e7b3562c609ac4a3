/*
 * Supplies container bytes through the ByteSource interface, from a local file or by forwarding to
 * a source the caller keeps. The two factory functions at the end hide the classes behind that
 * interface. openFileSource returns a FileSource only once its open has succeeded, so reads start
 * on an open file.
 */
#include "bytesource.h"

#include "primitives.h"

#include <QFile>

namespace vcrypt {

namespace {

// A container's bytes from a local file.
class FileSource : public ByteSource
{
public:
    Result open(const QString &path)
    {
        file.setFileName(path);
        // Read in whole chunk records, so Qt's read buffer would only copy.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return fail(error::read, file.errorString());
        return {};
    }

    qint64 size() const override { return file.size(); }

    Result readAt(qint64 offset, char *out, qint64 length) override
    {
        // Seek and read share one file position, so overlapping calls could read at each other's
        // offset.
        if (!file.seek(offset))
            return fail(error::read, file.errorString());
        if (file.read(out, length) != length)
            return fail(error::read, readFailure(file));
        return {};
    }

    std::unique_ptr<ByteSource> reopen() const override
    {
        Result ignored;
        // The new QFile has its own position; a failed open shows only as null, its reason
        // dropped.
        return openFileSource(file.fileName(), ignored);
    }

private:
    QFile file;
};

// Holds a plain reference: the lender must outlive this object, whose destruction leaves it
// untouched.
class BorrowedSource : public ByteSource
{
public:
    explicit BorrowedSource(ByteSource &lender)
        : source(lender)
    {
    }

    qint64 size() const override { return source.size(); }
    Result readAt(qint64 offset, char *out, qint64 length) override { return source.readAt(offset, out, length); }
    std::unique_ptr<ByteSource> reopen() const override { return source.reopen(); }
    void interrupt() override { source.interrupt(); }

private:
    ByteSource &source;
};

} // namespace

std::unique_ptr<ByteSource> openFileSource(const QString &path, Result &result)
{
    auto source = std::make_unique<FileSource>();
    result = source->open(path);
    if (!result.ok())
        return nullptr;
    return source;
}

std::unique_ptr<ByteSource> borrowSource(ByteSource &source)
{
    return std::make_unique<BorrowedSource>(source);
}

} // namespace vcrypt
