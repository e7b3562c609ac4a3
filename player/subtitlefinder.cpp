#include "subtitlefinder.h"

#include "subtitlefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString containerSuffix = QStringLiteral(".lockclip");

QString withoutContainerSuffix(const QString &name)
{
    return name.endsWith(containerSuffix, Qt::CaseInsensitive) ? name.chopped(containerSuffix.size()) : name;
}

// clip.mp4 -> clip; a name without an extension stays as it is.
QString baseOf(const QString &fileName)
{
    const QString name = withoutContainerSuffix(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

namespace subtitlefinder {

bool belongsTo(const QString &fileName, const QString &baseName)
{
    if (baseName.isEmpty())
        return false;
    const QString name = withoutContainerSuffix(fileName);
    if (!subtitlefile::hasSubtitleExtension(name) || !name.startsWith(baseName + QLatin1Char('.')))
        return false;
    // Between the base and the extension: nothing, or a language tag (en, pt-BR, fre).
    static const QRegularExpression language(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z0-9]{2,4})?$"));
    const QString middle = name.mid(baseName.size() + 1).section(QLatin1Char('.'), 0, -2);
    return middle.isEmpty() || language.match(middle).hasMatch();
}

QStringList beside(const QString &mediumPath, const QString &storedName)
{
    const QFileInfo medium(mediumPath);
    QStringList bases{baseOf(medium.fileName())};
    // Only the stored name's last part counts: it may carry any path.
    const QString stored = baseOf(storedName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1));
    if (!stored.isEmpty() && !bases.contains(stored))
        bases << stored;
    QStringList found;
    const QDir folder = medium.dir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (name == medium.fileName())
            continue;
        if (std::any_of(bases.cbegin(), bases.cend(), [&](const QString &base) { return belongsTo(name, base); }))
            found << folder.filePath(name);
    }
    return found;
}

} // namespace subtitlefinder
