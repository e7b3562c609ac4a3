// cinevault-crypt: encrypt, decrypt, verify and inspect containers from the
// command line, on the same library as the player.
#include "arguments.h"
#include "commands.h"
#include "identity.h"
#include "interrupt.h"
#include "messages.h"
#include "processprotection.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // Before any key or plaintext is in memory.
    vcrypt::protectProcessMemory();
    // Before anything can block, so that Ctrl-C always cancels cleanly.
    const std::atomic<bool> &interrupted = installInterruptHandler();

    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QFile::decodeName(argv[i]);
    Arguments arguments;
    QString problem;
    if (!parseArguments(words, arguments, problem)) {
        printError(problem);
        std::fputs(usageText, stderr);
        return exitUsage;
    }
    if (arguments.version) {
        std::fputs("cinevault-crypt " CINEVAULT_VERSION "\n", stdout);
        return exitSuccess;
    }
    if (arguments.help) {
        std::fputs(usageText, stdout);
        return exitSuccess;
    }
    return runCommand(arguments, interrupted);
}
