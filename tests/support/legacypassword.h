#pragma once

// Header only, Qt Core only.

#include <QByteArray>
#include <QString>

// Where an earlier version kept the default playback password in the settings.
inline const QString legacyKey = QStringLiteral("crypto/defaultPlaybackPasswordEncoded");

// The form in which that version kept the password's bytes.
inline QByteArray legacyValue(const QByteArray &bytes)
{
    const char key[4] = {'V', 'E', 'I', 'L'};
    QByteArray scrambled = bytes;
    for (qsizetype i = 0; i < scrambled.size(); ++i)
        scrambled[i] = char(scrambled[i] ^ key[i % 4]);
    return QByteArrayLiteral("veil1:") + scrambled.toBase64();
}
