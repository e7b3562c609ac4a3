/*
 * Runs nginx as a child process for a test. start picks a port, writes a configuration into the
 * test's folder, launches the binary and returns once a connection succeeds or the wait runs out.
 * url and origin are built from the port that start stored, so they are of use only after it. stop
 * ends the process, and the destructor calls it.
 */
#include "loopbackserver.h"

#include "testfiles.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

LoopbackServer::~LoopbackServer()
{
    stop();
}

QString LoopbackServer::findBinary()
{
    return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

quint16 LoopbackServer::freePort()
{
    QTcpServer probe;
    // The probe closes on return, which leaves the port for nginx to bind; 0 means that listening
    // failed.
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

QString LoopbackServer::start(const QString &binary, const QString &folder, const QString &serverLines,
                              const QString &mainLines, const QString &httpLines)
{
    port = freePort();
    const QString config = QDir(folder).filePath(QStringLiteral("nginx.conf"));
    const QString root = QDir(folder).filePath(QStringLiteral("www"));
    // Keeps nginx's temporary files inside the test's folder instead of its built-in locations,
    // with lines such as "proxy_temp_path folder/proxy;".
    QString temp;
    for (const char *kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        temp += QStringLiteral("%1_temp_path %2/%1;\n").arg(QLatin1String(kind), folder);
    // Placeholders are numbered by the order of the arg calls, not by their place in the text:
    // mainLines is %5 yet comes first. The last four values go in through one call, so a percent
    // sign and digit in one of them is not replaced by another.
    const QByteArray text = QStringLiteral("%5"
                                           "master_process off;\n"
                                           "events { worker_connections 64; }\n"
                                           "http {\n"
                                           "access_log off;\n"
                                           "default_type application/octet-stream;\n"
                                           "%1"
                                           "server {\n"
                                           "listen 127.0.0.1:%2;\n"
                                           "root %3;\n"
                                           "location /noranges/ { max_ranges 0; }\n"
                                           "%4"
                                           "}\n"
                                           "%6"
                                           "}\n")
                                .arg(temp)
                                .arg(port)
                                .arg(root, serverLines, mainLines, httpLines)
                                .toUtf8();
    if (!QDir(folder).mkpath(QStringLiteral("www/noranges")) || !writeFile(config, text))
        return QStringLiteral("cannot write the server's configuration");
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binary, {QStringLiteral("-p"), folder, QStringLiteral("-c"), config, QStringLiteral("-g"),
                           QStringLiteral("daemon off; pid %1/nginx.pid; error_log stderr;").arg(folder)});
    // qWaitFor handles events between tries, and each try uses a new socket for up to 200 ms.
    const bool listening = QTest::qWaitFor(
        [this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return process.state() == QProcess::Running && socket.waitForConnected(200);
        },
        10000);
    return listening ? QString() : QStringLiteral("nginx did not start listening");
}

void LoopbackServer::stop()
{
    // Makes stop harmless after an earlier stop or a start that never launched.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    // Collects the process after a kill; after a normal end it returns at once.
    process.waitForFinished();
}

QString LoopbackServer::url(const QString &name) const
{
    return origin() + QLatin1Char('/') + name;
}

QString LoopbackServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
