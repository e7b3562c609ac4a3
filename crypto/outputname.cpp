#include "outputname.h"

#include "diskpath.h"
#include "printablename.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vcrypt {

namespace {

// The last component of a path; Qt's file-info classes would read a path
// starting with ':' as a resource.
QString lastComponent(const QString &path, bool backslashSeparates)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (backslashSeparates)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString localFileName(const QString &path)
{
#ifdef Q_OS_WIN
    return lastComponent(path, true);
#else
    return lastComponent(path, false);
#endif
}

// Everything before the last dot, as QFileInfo::completeBaseName.
QString completeBaseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Reserved in a Windows file name; ':' would name a data stream.
bool reservedOnWindows(QChar c)
{
#ifdef Q_OS_WIN
    return QStringView(u"<>:\"|?*").contains(c);
#else
    Q_UNUSED(c);
    return false;
#endif
}

// The stored name comes from an unauthenticated header: only a plain name
// in the output folder may come of it.
QString usableStoredName(const QString &storedName)
{
    QString name = lastComponent(storedName, true);
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 128)
        name.remove(0, 2);
    // A name that could lie about itself in a file manager (an override
    // showing "clip\u202E4pm.exe" as "clipexe.mp4") is not created.
    name = replaceDeceptive(name, QLatin1Char('_'));
    for (QChar &c : name) {
        if (reservedOnWindows(c))
            c = QLatin1Char('_');
    }
    qsizetype lead = 0;
    while (lead < name.size() && (name.at(lead) == QLatin1Char('.') || name.at(lead) == QLatin1Char('-')))
        ++lead;
    return name.mid(lead);
}

bool insideSurrogatePair(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

// The longest start of text that fits in budget, ending on a grapheme
// boundary when one fits, else on a code point boundary.
QString cutToFit(const QString &text, int budget)
{
    qsizetype best = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        // Qt reports boundaries inside surrogate pairs in a text that holds
        // some Khmer signs: a cut there would leave half a character.
        if (insideSurrogatePair(text, at))
            continue;
        if (encodedNameLength(text.left(at)) > budget)
            break;
        best = at;
    }
    if (best == 0) {
        for (qsizetype at = 1; at <= text.size(); ++at) {
            if (insideSurrogatePair(text, at))
                continue;
            if (encodedNameLength(text.left(at)) > budget)
                break;
            best = at;
        }
    }
    return text.left(best);
}

} // namespace

QString encryptedFileName(const QString &sourcePath)
{
    return localFileName(sourcePath) + QStringLiteral(".lockclip");
}

QString decryptedFileName(const QString &containerPath, const QString &storedName)
{
    const QString candidate = usableStoredName(storedName);
    if (candidate.isEmpty())
        return completeBaseName(localFileName(containerPath)) + QStringLiteral(".decrypted");
    return candidate;
}

QString numberedFileName(const QString &fileName, qint64 n, int limit)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? fileName : fileName.left(dot);
    QString ext = dot < 0 ? QString() : fileName.mid(dot);
    const QString number = n > 0 ? QStringLiteral("-%1").arg(n) : QString();
    if (encodedNameLength(base + number + ext) <= limit)
        return base + number + ext;
    // An extension that would crowd out the name is cut with it.
    if (encodedNameLength(ext) > limit / 2) {
        base = fileName;
        ext.clear();
    }
    return cutToFit(base, limit - encodedNameLength(number + ext)) + number + ext;
}

QString uniqueOutputPath(const QString &directory, const QString &fileName)
{
    const int limit = fileNameLimit(directory);
    for (qint64 n = 0;; ++n) {
        const QString path = joinOnDisk(directory, numberedFileName(fileName, n, limit));
        if (!pathTaken(path))
            return path;
    }
}

} // namespace vcrypt
