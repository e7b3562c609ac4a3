#include "remotefolder.h"

#include "networkfailure.h"
#include "remotetext.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace remotefolder {

vcrypt::Result list(const QUrl &url, const ServerLogin &login, webdavlisting::Listing &listing, int timeoutMs)
{
    QNetworkAccessManager network;
    serverlogin::answerChallenges(&network, url, login);
    QNetworkRequest request(url);
    request.setRawHeader("Depth", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    QNetworkReply *reply = network.sendCustomRequest(request, "PROPFIND", webdavlisting::propfindBody());

    const char *failure = nullptr;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    const auto stop = [&](const char *key) {
        failure = key;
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

    const QByteArray body = reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // The listing's paths are those of where a redirect ended, on the same server.
    const QUrl answered = reply->url();
    delete reply;
    if (failure)
        return {QLatin1String(failure), QString()};
    if (status.isValid() && status.toInt() != 207)
        return {QLatin1String(networkfailure::keyOfStatus(status.toInt(), remotetext::notWebDav)), QString()};
    if (error != QNetworkReply::NoError)
        return {QLatin1String(networkfailure::keyOf(error)), QString()};
    // Redirected to another server: its names are not the folder's.
    if (serverlogin::serverOf(answered) != serverlogin::serverOf(url))
        return {QLatin1String(remotetext::badAnswer), QString()};
    std::optional<webdavlisting::Listing> parsed = webdavlisting::parse(body, answered);
    if (!parsed)
        return {QLatin1String(remotetext::badAnswer), QString()};
    listing = std::move(*parsed);
    return {};
}

} // namespace remotefolder
