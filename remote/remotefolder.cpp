#include "remotefolder.h"

#include "networkfailure.h"
#include "remotetext.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace remotefolder {

namespace {

// Redirects followed on the folder's server; more is taken for a loop.
constexpr int maxRedirects = 5;

struct Answer
{
    // Why the request was cut short, a "remote." key; else null.
    const char *failure = nullptr;
    QVariant status;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    // Where a redirect sends the request, resolved; else empty.
    QUrl movedTo;
};

bool isMove(const QVariant &status)
{
    // 303 names another resource to GET, not the folder elsewhere.
    return status.isValid() && QList<int>{301, 302, 307, 308}.contains(status.toInt());
}

Answer propfind(QNetworkAccessManager &network, const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setRawHeader("Depth", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    QNetworkReply *reply = network.sendCustomRequest(request, "PROPFIND", webdavlisting::propfindBody());

    Answer answer;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    const auto stop = [&](const char *key) {
        answer.failure = key;
        reply->abort();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { stop(remotetext::timeout); });
    // Any progress restarts the clock: only a stall times out.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [&] { timer.start(timeoutMs); });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (reply->bytesAvailable() > webdavlisting::maxBytes)
            stop(remotetext::badAnswer);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    answer.body = reply->readAll();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.error = reply->error();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (isMove(answer.status) && !target.isEmpty())
        answer.movedTo = url.resolved(target);
    delete reply;
    return answer;
}

} // namespace

vcrypt::Result list(const QUrl &url, const ServerLogin &login, webdavlisting::Listing &listing, int timeoutMs)
{
    QNetworkAccessManager network;
    // Redirects are followed here, asking again with PROPFIND: Qt would
    // turn it into a GET, and would go to another server too.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    serverlogin::answerChallenges(&network, url, login);
    QUrl asked = url;
    Answer answer = propfind(network, asked, timeoutMs);
    for (int redirects = 0; !answer.failure && !answer.movedTo.isEmpty(); ++redirects) {
        // Another server never gets the request, nor the login: its names are not the folder's.
        if (redirects == maxRedirects || serverlogin::serverOf(answer.movedTo) != serverlogin::serverOf(url))
            return {QLatin1String(remotetext::badAnswer), QString()};
        // One manager for all: a login written in the location stays in its
        // cache for the server, and goes on with the request.
        asked = answer.movedTo;
        answer = propfind(network, asked, timeoutMs);
    }
    if (answer.failure)
        return {QLatin1String(answer.failure), QString()};
    if (answer.status.isValid() && answer.status.toInt() != 207)
        return {QLatin1String(networkfailure::keyOfStatus(answer.status.toInt(), remotetext::notWebDav)), QString()};
    if (answer.error != QNetworkReply::NoError)
        return {QLatin1String(networkfailure::keyOf(answer.error)), QString()};
    // The listing's paths are those of where a redirect ended.
    std::optional<webdavlisting::Listing> parsed = webdavlisting::parse(answer.body, asked);
    if (!parsed)
        return {QLatin1String(remotetext::badAnswer), QString()};
    listing = std::move(*parsed);
    return {};
}

} // namespace remotefolder
