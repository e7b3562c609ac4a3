#include "serverlogin.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace serverlogin {

namespace {

// Marks a reply that has been given the login: asked again, it was refused.
constexpr char answeredProperty[] = "cinevaultLoginGiven";

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

QString serverOf(const QUrl &url)
{
    // Encoded, so that a host name in another script shows as what it is.
    QUrl server;
    server.setScheme(url.scheme());
    server.setHost(url.host());
    server.setPort(url.port(defaultPort(url.scheme())));
    return server.toString(QUrl::FullyEncoded);
}

void answerChallenges(QNetworkAccessManager *network, const QUrl &url, const ServerLogin &login)
{
    if (login.isEmpty())
        return;
    const QString server = serverOf(url);
    QObject::connect(network, &QNetworkAccessManager::authenticationRequired, network,
                     [server, login](QNetworkReply *reply, QAuthenticator *authenticator) {
                         // After a redirect the reply's URL is where it went.
                         if (serverOf(reply->url()) != server || reply->property(answeredProperty).toBool())
                             return;
                         reply->setProperty(answeredProperty, true);
                         authenticator->setUser(login.user);
                         authenticator->setPassword(login.password);
                     });
}

QUrl withLogin(QUrl url, const ServerLogin &login)
{
    if (login.isEmpty() || !url.userInfo().isEmpty())
        return url;
    url.setUserName(login.user, QUrl::DecodedMode);
    url.setPassword(login.password, QUrl::DecodedMode);
    return url;
}

} // namespace serverlogin
