#include "memorysource.h"

#include <QFileInfo>
#include <QUrl>

QUrl MemorySource::deviceUrl(const QString &storedName)
{
    return QUrl::fromLocalFile(QStringLiteral("/cinevault-memory/") + QFileInfo(storedName).fileName());
}
