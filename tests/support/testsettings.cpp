/*
 * Starts from an empty INI file, writes the default language first so that the caller's values can
 * replace it, and syncs before returning the path.
 */
#include "testsettings.h"

#include <QDir>
#include <QSettings>

QString writeTestSettings(const QString &directory, const QVariantMap &values)
{
    const QString path = QDir(directory).filePath(QStringLiteral("settings.ini"));
    QFile::remove(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("view/language"), QStringLiteral("en_US"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    return path;
}
