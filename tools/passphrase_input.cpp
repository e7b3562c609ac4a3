#include "passphrase_input.h"

#include "terminal_input.h"
#include "vcrypt.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
        outcome = promptLine("Passphrase: ", true, interrupted, bytes);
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
        outcome = promptLine("Repeat passphrase: ", true, interrupted, repeated);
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
