#include "remotelocation.h"

#include <QStringList>

namespace remotelocation {

namespace {

QUrl parsed(const QString &text)
{
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

} // namespace

bool isRemote(const QString &text)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("webdav"),
                                        QStringLiteral("webdavs")};
    const QUrl url = parsed(text);
    return url.isValid() && !url.host().isEmpty() && schemes.contains(url.scheme());
}

QUrl requestUrl(const QString &location)
{
    QUrl url = parsed(location);
    if (url.scheme() == QLatin1String("webdav"))
        url.setScheme(QStringLiteral("http"));
    else if (url.scheme() == QLatin1String("webdavs"))
        url.setScheme(QStringLiteral("https"));
    return url;
}

QUrl mediaUrl(const QString &entry)
{
    return isRemote(entry) ? requestUrl(entry) : QUrl::fromLocalFile(entry);
}

QString shown(const QString &location)
{
    return parsed(location).adjusted(QUrl::RemoveUserInfo).toDisplayString();
}

QString withoutCredentials(QString text, const QUrl &url)
{
    for (const QUrl::ComponentFormattingOptions form : {QUrl::PrettyDecoded, QUrl::FullyEncoded}) {
        const QString userInfo = url.userInfo(form);
        if (!userInfo.isEmpty())
            text.replace(userInfo + QLatin1Char('@'), QString());
        const QString password = url.password(form);
        if (!password.isEmpty())
            text.replace(password, QString());
    }
    return text;
}

QString fileName(const QString &location)
{
    const QString name = parsed(location).fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? shown(location) : name;
}

} // namespace remotelocation
