#pragma once

#include <QByteArray>
#include <QString>

// The credential store is reached over the session bus; ./build.sh test
// provides one with a private keyring.
bool hasSessionBus();
inline constexpr char noSessionBusReason[] =
    "No session bus: run through ./build.sh test, which provides a credential store";

// A probe is this test executable run again without a session bus, to see
// how the code under test behaves when the credential store is unreachable.
// main() hands a probe run (isNoBusProbe) to the test's probe function, which
// finds its argument in argv[2] and prints what it saw; runWithoutSessionBus
// starts one and waits for it.
bool isNoBusProbe(int argc, char **argv);

struct ProbeRun
{
    bool finished = false; // within a minute
    int exitCode = -1;
    QByteArray output;     // standard output, trimmed
};

ProbeRun runWithoutSessionBus(const QString &argument);
