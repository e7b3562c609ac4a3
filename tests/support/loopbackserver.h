#pragma once

#include <QProcess>
#include <QString>

// nginx on 127.0.0.1 serving folder/www, one process in the foreground, for
// the tests that read from a server. Under /noranges/ it ignores ranges and
// answers every request with the whole file; serverLines adds directives
// (locations) of the test's own to the server block, mainLines to the top of
// the configuration (modules), httpLines to its http block (more servers).
class LoopbackServer
{
public:
    ~LoopbackServer();

    // nginx's path, or empty when it is not installed.
    static QString findBinary();
    // A port nothing listens on, free when asked.
    static quint16 freePort();

    // Empty on success, else why the server could not start.
    QString start(const QString &binary, const QString &folder, const QString &serverLines = QString(),
                  const QString &mainLines = QString(), const QString &httpLines = QString());
    void stop();

    QString url(const QString &name) const;
    // scheme://host:port of the server, as logins are kept under.
    QString origin() const;

    quint16 port = 0;

private:
    QProcess process;
};
