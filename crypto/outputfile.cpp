#include "outputfile.h"

#include "diskpath.h"
#include "outputname.h"
#include "primitives.h"

namespace vcrypt {

namespace {

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

OutputFile::OutputFile(const QString &target, Readers readers)
    : target(absoluteOnDisk(target))
    , readers(readers)
{
}

OutputFile::~OutputFile()
{
    discardNewFile(file);
}

bool OutputFile::open()
{
    return createNewFile(folderOf(target), readers, file, error);
}

qint64 OutputFile::write(const char *data, qint64 size)
{
    return writeNewFile(file, data, size, error);
}

int OutputFile::handle() const
{
#ifdef Q_OS_WIN
    return -1;
#else
    return int(file.handle);
#endif
}

Result OutputFile::publish(WhenTaken whenTaken)
{
    // The data reaches the disk before the name appears.
    if (!syncNewFile(file, error))
        return fail(error::write, error);
    const QString folder = folderOf(target);
    const QString name = target.mid(folder.size());
    const int limit = fileNameLimit(folder);
    for (qint64 n = 0;; ++n) {
        // A name given to us is used as it is; one we chose may be cut and numbered.
        const QString candidate = n == 0 && whenTaken == WhenTaken::Refuse ? target
                                                                           : folder + numberedFileName(name, n, limit);
        switch (nameNewFile(file, candidate, error)) {
        case Naming::Named:
            target = candidate;
            return {};
        case Naming::Failed:
            return fail(error::write, error);
        case Naming::Taken:
            if (whenTaken == WhenTaken::Refuse)
                return fail(error::exists);
            break;
        }
    }
}

} // namespace vcrypt
