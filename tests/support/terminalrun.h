#pragma once

// cinevault-crypt run on a pseudo-terminal, as a user at its prompts; the
// test defines CINEVAULT_CRYPT, the tool's path.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// Whether the tool waits at its prompt number answered (from 0) in what it
// wrote to the terminal.
inline bool waitsAtPrompt(const QByteArray &written, int terminal, int answered)
{
    const qsizetype hidden = written.count("assphrase: ") + written.count("assword for ");
    const qsizetype visible = written.count("User for ");
    if (hidden + visible <= answered)
        return false;
    const qsizetype lastVisible = written.lastIndexOf("User for ");
    if (lastVisible > written.lastIndexOf("assphrase: ") && lastVisible > written.lastIndexOf("assword for "))
        return written.endsWith(": ");
    termios mode = {};
    return tcgetattr(terminal, &mode) == 0 && !(mode.c_lflag & ECHO);
}

struct TerminalRun
{
    int code = -1;
    QByteArray terminal; // what the tool wrote to the terminal: prompts, standard error
    QByteArray out;      // standard output, a pipe
};

// Runs the tool with standard input and standard error on a pseudo-terminal,
// as a user at a prompt would. Each answer is typed once its prompt has
// appeared: a passphrase's or a server password's once the tool has
// switched echo off for it, a server user name's at once.
inline TerminalRun runOnTerminal(const QStringList &arguments, const QList<QByteArray> &answers)
{
    QList<QByteArray> words{QByteArray(CINEVAULT_CRYPT)};
    for (const QString &argument : arguments)
        words << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int outPipe[2];
    if (pipe(outPipe) != 0)
        return {};
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    TerminalRun run;
    if (pid < 0) {
        close(outPipe[0]);
        return run;
    }
    int answered = 0;
    bool terminalOpen = true;
    bool outOpen = true;
    QElapsedTimer clock;
    clock.start();
    while ((terminalOpen || outOpen) && clock.elapsed() < 120000) {
        pollfd waiting[2] = {{terminalOpen ? terminal : -1, POLLIN, 0}, {outOpen ? outPipe[0] : -1, POLLIN, 0}};
        if (poll(waiting, 2, 100) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        if (waiting[0].revents) {
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got > 0)
                run.terminal.append(buffer, got);
            else
                terminalOpen = false; // EIO: the tool has gone
        }
        if (waiting[1].revents) {
            const ssize_t got = read(outPipe[0], buffer, sizeof buffer);
            if (got > 0)
                run.out.append(buffer, got);
            else
                outOpen = false;
        }
        if (answered < answers.size() && waitsAtPrompt(run.terminal, terminal, answered)) {
            const QByteArray line = answers.at(answered++) + "\n";
            if (write(terminal, line.constData(), size_t(line.size())) != line.size())
                break;
        }
    }
    close(terminal);
    close(outPipe[0]);
    if (terminalOpen || outOpen)
        kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    return run;
}

