#pragma once

#include <QString>
#include <QVariantMap>

// Writes an INI settings file into the directory for PlayerWindow(settingsPath)
// and returns its path. The interface is English unless the values say
// otherwise; further keys ("group/name") come from the values.
QString writeTestSettings(const QString &directory, const QVariantMap &values = {});
