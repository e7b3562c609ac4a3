#include "terminal_input.h"

#include "vcrypt.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Enough bytes to tell an acceptable passphrase plus its line break from an
// overlong one, without reading an unbounded input into memory.
constexpr int readLimit = vcrypt::maxPasswordBytes + 3;

// How long one wait for input lasts before the interrupt flag is looked at
// again, so that a signal landing just before the wait is not missed.
constexpr int pollMilliseconds = 200;

void writeToTerminal(const char *text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

} // namespace

ReadOutcome readBytes(int fd, bool stopAtLineBreak, const std::atomic<bool> &interrupted, QByteArray &out)
{
    while (out.size() < readLimit) {
        if (interrupted.load())
            return ReadOutcome::Interrupted;
        pollfd waiting = {fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, pollMilliseconds);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0)
            return ReadOutcome::Failed;
        char byte = 0;
        const ssize_t got = read(fd, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return ReadOutcome::Failed;
        if (got == 0)
            break;
        out.append(byte);
        OPENSSL_cleanse(&byte, 1);
        if (stopAtLineBreak && out.endsWith('\n'))
            break;
    }
    return interrupted.load() ? ReadOutcome::Interrupted : ReadOutcome::Done;
}

void chopLineBreak(QByteArray &bytes)
{
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n'))
        bytes.chop(1);
}

ReadOutcome promptLine(const char *prompt, bool hidden, const std::atomic<bool> &interrupted, QByteArray &bytes)
{
    writeToTerminal(prompt);
    termios saved = {};
    const bool haveTerminal = hidden && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const ReadOutcome outcome = readBytes(STDIN_FILENO, true, interrupted, bytes);
    if (haveTerminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (outcome != ReadOutcome::Done || !bytes.endsWith('\n'))
        writeToTerminal("\n");
    chopLineBreak(bytes);
    return outcome;
}
