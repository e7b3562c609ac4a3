/*
 * Runs the current test executable again with the session bus variable removed, marks that run by
 * a flag on its command line, and collects its exit code and output.
 */
#include "sessionbus.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

const char busVariable[] = "DBUS_SESSION_BUS_ADDRESS";
const char probeFlag[] = "--no-bus-probe";

} // namespace

bool hasSessionBus()
{
    return !qEnvironmentVariableIsEmpty(busVariable);
}

bool isNoBusProbe(int argc, char **argv)
{
    // Three arguments: the program, the flag and the probe's own argument, as runWithoutSessionBus
    // passes them.
    return argc == 3 && qstrcmp(argv[1], probeFlag) == 0;
}

ProbeRun runWithoutSessionBus(const QString &argument)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(busVariable));
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(probeFlag), argument});
    ProbeRun run;
    run.finished = probe.waitForFinished(60000);
    run.exitCode = probe.exitCode();
    run.output = probe.readAllStandardOutput().trimmed();
    return run;
}
