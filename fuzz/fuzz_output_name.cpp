// Fuzzes the rules that turn a container's untrusted stored name into the
// name of its decrypted output: a plain name inside the output folder, never
// "." or "..", never one that exists, within the folder's name limit.
//
// Input: the number byte and the limit byte for numberedFileName, the
// length of the container's path, that path, then the stored name. Nothing
// is written: the folder of taken names is made once, and a run only looks
// names up in it.
#include "diskpath.h"
#include "outputname.h"
#include "property.h"
#include "vcrypt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>

namespace {

using namespace fuzzing;
using namespace vcrypt;

// The fewest bytes a file system allows in a name (POSIX _POSIX_NAME_MAX).
constexpr int leastNameLimit = 14;

// A folder holding names an output must step around, a dangling link among them.
const QString &outputFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        for (const char *name : {"a", "a-1", "in.decrypted", ":x", "x.mp4"}) {
            QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
            require(file.open(QIODevice::WriteOnly), "a taken name can be made");
        }
        require(QFile::link(dir.path() + QStringLiteral("/nowhere"), dir.path() + QStringLiteral("/gone.mp4")),
                "a dangling link can be made");
        return dir.path();
    }();
    return folder;
}

bool hasControl(const QString &name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Splitting a surrogate pair would not survive the trip to bytes and back.
bool wholeCodePoints(const QString &name)
{
    return QString::fromUtf8(name.toUtf8()) == name;
}

// A name of one folder entry that is neither the folder nor its parent.
bool entryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

// What a stored name may become: an entry that no path separator, drive,
// control character, leading dot (hidden) or dash (an option) can bend.
void requireSafeName(const QString &name, const char *what)
{
    require(entryName(name) && !name.contains(QLatin1Char('\\')) && !hasControl(name) && wholeCodePoints(name)
                && !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1Char('-')),
            what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const qint64 n = data[0];
    const int limit = leastNameLimit + data[1];
    const size_t pathLength = std::min<size_t>(data[2], size - 3);
    const auto *text = reinterpret_cast<const char *>(data + 3);
    const QString containerPath = QString::fromUtf8(text, qsizetype(pathLength));
    const QString stored = QString::fromUtf8(text + pathLength, std::min<qsizetype>(qsizetype(size - 3 - pathLength), maxNameBytes));

    // With a plain container name, whatever the stored name holds.
    const QString name = decryptedFileName(QStringLiteral("/media/in.lockclip"), stored);
    requireSafeName(name, "a default name is a safe entry name");
    // With any container path: the stored name, or else the container's own name.
    const QString fallback = decryptedFileName(containerPath, stored);
    require(fallback == name || (name == QLatin1String("in.decrypted") && fallback.endsWith(QLatin1String(".decrypted"))
                                 && entryName(fallback)),
            "the container's path only names an output when the stored name gives none");

    const QString fitted = numberedFileName(name, 0, limit);
    requireSafeName(fitted, "a fitted name is a safe entry name");
    require(encodedNameLength(fitted) <= limit && (fitted == name || encodedNameLength(name) > limit),
            "a name is kept when it fits, else cut to fit");
    const QString numbered = numberedFileName(name, n, limit);
    require(entryName(numbered) && wholeCodePoints(numbered) && encodedNameLength(numbered) <= limit
                && (n == 0 || numbered.contains(QStringLiteral("-%1").arg(n))),
            "a numbered name fits and carries its number");

    const QString &folder = outputFolder();
    const QString path = uniqueOutputPath(folder, name);
    const QString chosen = path.mid(folder.size() + 1);
    require(path.startsWith(folder + QLatin1Char('/')) && !pathTaken(path)
                && encodedNameLength(chosen) <= fileNameLimit(folder),
            "the chosen path is a free name inside the folder, within its limit");
    requireSafeName(chosen, "the chosen name is a safe entry name");
    return 0;
}
