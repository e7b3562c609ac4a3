#pragma once

#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// A user name and password for one server, given to it only when it asks
// for them (HTTP Basic or Digest, through Qt's authenticator).
struct ServerLogin
{
    QString user;
    QString password;

    bool isEmpty() const { return user.isEmpty() && password.isEmpty(); }
};

namespace serverlogin {

// "scheme://host:port" of a request URL, the port always written: what a
// login belongs to, and all of a location that names its server.
QString serverOf(const QUrl &url);
// Answers the requests for credentials that network's replies meet with
// login, once a reply and only on the server of url: a server a request is
// redirected to never gets them. A reply whose login is refused, or that
// has none, ends with AuthenticationRequiredError.
void answerChallenges(QNetworkAccessManager *network, const QUrl &url, const ServerLogin &login);
// url for a media backend that makes its own requests: with login as its
// user name and password, unless it has its own or login is empty.
QUrl withLogin(QUrl url, const ServerLogin &login);

} // namespace serverlogin
