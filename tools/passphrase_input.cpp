#include "passphrase_input.h"

#include "vcrypt.h"

#include <QByteArray>
#include <QFile>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Enough bytes to tell an acceptable passphrase plus its line break from an
// overlong one, without reading an unbounded input into memory.
constexpr int readLimit = vcrypt::maxPasswordBytes + 3;

enum class ReadOutcome { Done, Failed, Interrupted };

// How long one wait for input lasts before the interrupt flag is looked at
// again, so that a signal landing just before the wait is not missed.
constexpr int pollMilliseconds = 200;

// Reads up to readLimit bytes, stopping after the first line break when
// asked to. Waits in poll() so that Ctrl-C ends the wait.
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

// One trailing "\n" or "\r\n" is not part of the passphrase.
void chopLineBreak(QByteArray &bytes)
{
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n'))
        bytes.chop(1);
}

void writeToTerminal(const char *text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// One line typed on the terminal with echo switched off, without its line break.
ReadOutcome promptHidden(const char *prompt, const std::atomic<bool> &interrupted, QByteArray &bytes)
{
    writeToTerminal(prompt);
    termios saved = {};
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        hidden.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    const ReadOutcome outcome = readBytes(STDIN_FILENO, true, interrupted, bytes);
    if (haveTerminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (outcome != ReadOutcome::Done || !bytes.endsWith('\n'))
        writeToTerminal("\n");
    chopLineBreak(bytes);
    return outcome;
}

} // namespace

PassphraseInput::PassphraseInput(const QString &passphraseFile, bool confirm,
                                 const std::atomic<bool> &interrupted)
{
    QByteArray bytes;
    ReadOutcome outcome = ReadOutcome::Done;
    if (!passphraseFile.isEmpty()) {
        // Non-blocking, so that a FIFO without a writer is waited for in
        // poll(), where Ctrl-C ends the wait, and not in open().
        const int fd = open(QFile::encodeName(passphraseFile).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            status = Unreadable;
            problem = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        outcome = readBytes(fd, false, interrupted, bytes);
        const int readError = errno;
        close(fd);
        if (outcome == ReadOutcome::Failed) {
            vcrypt::wipeSecret(bytes);
            status = Unreadable;
            problem = QString::fromLocal8Bit(std::strerror(readError));
            return;
        }
        chopLineBreak(bytes);
    } else if (isatty(STDIN_FILENO)) {
        prompted = true;
        outcome = promptHidden("Passphrase: ", interrupted, bytes);
    } else {
        outcome = readBytes(STDIN_FILENO, true, interrupted, bytes);
        chopLineBreak(bytes);
    }
    std::optional<vcrypt::Passphrase> decoded = vcrypt::decodePassphrase(bytes);
    if (!decoded)
        status = NotUtf8;
    // A passphrase the rule refuses is reported at once, not confirmed. The
    // two entries are compared as typed: bytes, not decoded characters.
    else if (outcome == ReadOutcome::Done && prompted && confirm && vcrypt::validPassword(decoded->text())) {
        QByteArray repeated;
        outcome = promptHidden("Repeat passphrase: ", interrupted, repeated);
        if (outcome == ReadOutcome::Done && repeated != bytes)
            status = Mismatch;
        vcrypt::wipeSecret(repeated);
    }
    vcrypt::wipeSecret(bytes);
    if (outcome == ReadOutcome::Interrupted)
        status = Interrupted;
    else if (outcome == ReadOutcome::Failed)
        status = Unreadable;
    if (status == Ok && decoded)
        passphrase = std::move(*decoded);
}
