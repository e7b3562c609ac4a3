#include "servercontainer.h"

#include "commands.h"
#include "httprangesource.h"
#include "messages.h"
#include "netrc.h"
#include "remotelocation.h"
#include "remotetext.h"
#include "terminal_input.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

namespace {

// How often a read that waits on the server looks at the interrupt flag.
constexpr int interruptPollMs = 100;

// Credentials from the netrc file, if any, into url. False, with the
// message printed, when the file cannot be used.
bool addNetrcCredentials(const Arguments &arguments, QUrl &url)
{
    const QString path = arguments.netrcFile.isEmpty() ? defaultNetrcPath() : arguments.netrcFile;
    if (path.isEmpty())
        return true;
    const NetrcCredentials credentials = readNetrc(path, url.host());
    switch (credentials.status) {
    case NetrcCredentials::Found:
        url.setUserName(credentials.login);
        url.setPassword(credentials.password);
        return true;
    case NetrcCredentials::NotListed:
        return true;
    case NetrcCredentials::Refused:
    case NetrcCredentials::Unreadable:
        printError(QStringLiteral("cannot use the netrc file %1: %2").arg(path, credentials.problem));
        return false;
    }
    return false;
}

// A user name and a password typed at the terminal for the server of url.
ReadOutcome askCredentials(QUrl &url, const std::atomic<bool> &interrupted)
{
    QByteArray user;
    QByteArray password;
    const QByteArray host = url.host().toUtf8();
    ReadOutcome outcome = promptLine(QByteArray("User for " + host + ": ").constData(), false, interrupted, user);
    if (outcome == ReadOutcome::Done)
        outcome = promptLine(QByteArray("Password for " + host + ": ").constData(), true, interrupted, password);
    url.setUserName(QString::fromUtf8(user));
    url.setPassword(QString::fromUtf8(password));
    vcrypt::wipeSecret(password);
    return outcome;
}

} // namespace

int runOnServer(const Arguments &arguments, const std::atomic<bool> &interrupted)
{
    QUrl url = remotelocation::requestUrl(arguments.input);
    if (!url.userInfo().isEmpty()) {
        printError(QStringLiteral("refusing credentials in the URL: other users can read the command line; "
                                  "put them in a netrc file (--netrc FILE) or type them when asked"));
        return exitUsage;
    }
    if (arguments.command == QLatin1String("encrypt")) {
        printError(QStringLiteral("encrypt reads local files only; download the file first"));
        return exitUsage;
    }
    if (!addNetrcCredentials(arguments, url))
        return exitUsage;

    // The network runs in Qt's event loops, which need the application object.
    int argc = 1;
    char name[] = "cinevault-crypt";
    char *argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    // Ctrl-C sets a flag the jobs look at between chunks; a read that waits
    // on the server, the first answer's too, is ended here, the wait
    // running the event loop.
    std::unique_ptr<HttpRangeSource> source;
    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, [&interrupted, &source] {
        if (interrupted.load() && source)
            source->interrupt();
    });
    interruptWatch.start(interruptPollMs);
    // The first answer holds a container's whole header.
    const auto openSource = [&source, &url] {
        source = HttpRangeSource::create(url);
        return source->readFirst(vcrypt::headerSize);
    };
    vcrypt::Result opened = openSource();
    if (opened.errorKey == QLatin1String(remotetext::credentials) && url.userName().isEmpty() && isatty(STDIN_FILENO)) {
        // The refused source goes, with its network, before the prompt.
        source.reset();
        const ReadOutcome typed = askCredentials(url, interrupted);
        if (typed == ReadOutcome::Interrupted)
            return reportFailure({QString::fromLatin1(vcrypt::error::cancelled), QString()});
        if (typed == ReadOutcome::Failed) {
            printError(QStringLiteral("cannot read the credentials from the terminal"));
            return exitUsage;
        }
        opened = openSource();
    }
    if (!opened.ok())
        return reportFailure(opened);
    return runOnContainer(arguments, {remotelocation::fileName(arguments.input), source.get()}, interrupted);
}
