/*
 * Turns a failed request into a catalogue key, from Qt's error code or from the HTTP status, so
 * that both ways agree: 401 and AuthenticationRequiredError both give credentials.
 */
#include "networkfailure.h"

#include "remotetext.h"

namespace networkfailure {

const char *keyOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return remotetext::tls;
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return remotetext::notFound;
    case QNetworkReply::ContentAccessDenied:
        return remotetext::denied;
    case QNetworkReply::AuthenticationRequiredError:
        return remotetext::credentials;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return remotetext::unreachable;
    default:
        // An abort (OperationCanceledError) ends here too, so a caller that aborts a reply for its
        // own reason must record that reason first.
        return remotetext::badAnswer;
    }
}

const char *keyOfStatus(int status, const char *otherwise)
{
    switch (status) {
    case 401:
        return remotetext::credentials;
    case 403:
        return remotetext::denied;
    case 404:
    case 410:
        return remotetext::notFound;
    default:
        // Handed back unchanged, so the caller decides what a 500 means.
        return otherwise;
    }
}

} // namespace networkfailure
