/*
 * Parses the CINEVAULT_MEDIA_KINDS string once into a list of kinds; the other functions flatten
 * that list or, in hasMediaExtension, turn it into a set for lookup.
 */
#include "mediatypes.h"

#include "identity.h"

#include <QFileInfo>
#include <QSet>

namespace MediaTypes {

const QList<Kind> &kinds()
{
    static const QList<Kind> parsed = [] {
        QList<Kind> all;
        const QStringList lines = QString::fromUtf8(CINEVAULT_MEDIA_KINDS).split(QLatin1Char('|'));
        for (const QString &line : lines) {
            Kind kind;
            // A slash tells a MIME type from an extension: "video/mp4 mp4 m4v" gives one MIME type
            // and two extensions, in their order.
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                (word.contains(QLatin1Char('/')) ? kind.mimeTypes : kind.extensions).append(word);
            all.append(kind);
        }
        return all;
    }();
    return parsed;
}

QStringList mimeTypes()
{
    QStringList all;
    for (const Kind &kind : kinds())
        all += kind.mimeTypes;
    return all;
}

QStringList extensions()
{
    QStringList all;
    for (const Kind &kind : kinds())
        all += kind.extensions;
    return all;
}

QStringList namePatterns()
{
    QStringList patterns = extensions();
    for (QString &pattern : patterns)
        pattern.prepend(QLatin1String("*."));
    return patterns;
}

bool hasMediaExtension(const QString &fileName)
{
    // Asked once a file while a folder is scanned.
    static const QSet<QString> lowerCase = [] {
        QSet<QString> all;
        for (const QString &extension : extensions())
            all.insert(extension.toLower());
        return all;
    }();
    // The suffix is what follows the last dot, so "clip.en.MKV" is looked up as "mkv"; a name
    // without a dot has none.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return !suffix.isEmpty() && lowerCase.contains(suffix);
}

} // namespace MediaTypes
