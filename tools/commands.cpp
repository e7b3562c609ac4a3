#include "commands.h"

#include "bytesource.h"

#include "diskpath.h"
#include "errortext.h"
#include "messages.h"
#include "outputname.h"
#include "passphrase_input.h"
#include "passphrasestrength.h"
#include "printablename.h"
#include "progressbar.h"
#include "reader.h"
#include "remotelocation.h"
#include "servercontainer.h"
#include "vcrypt.h"
#include "verify.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

// A failure the tool finds itself, reported like the container code's.
int reportError(const char *errorKey, const QString &detail = QString())
{
    return reportFailure({QString::fromLatin1(errorKey), detail});
}

bool progressWanted(const Arguments &arguments)
{
    return !arguments.quiet && isatty(STDERR_FILENO);
}

vcrypt::Result readFields(const Container &container, vcrypt::HeaderFields &fields)
{
    return container.source ? vcrypt::readHeaderFields(*container.source, fields)
                            : vcrypt::readHeaderFields(container.path, fields);
}

// encrypt and decrypt: the output beside the input (in the current folder
// for a container on a server) unless -o names one; the written path goes
// to standard output for scripts, one per line.
int runFileJob(const Arguments &arguments, const Container &container, const vcrypt::Passphrase &passphrase,
               const std::atomic<bool> &interrupted)
{
    const bool encrypting = arguments.command == QLatin1String("encrypt");
    const bool named = !arguments.output.isEmpty();
    QString target = arguments.output;
    if (!named) {
        // The stored name is not authenticated yet; decryptFile checks the
        // header and fails before publishing anything if it was forged.
        vcrypt::HeaderFields fields;
        if (!encrypting)
            readFields(container, fields);
        const QString name = encrypting ? vcrypt::encryptedFileName(container.path)
                                        : vcrypt::decryptedFileName(container.path, fields.storedName);
        const QString folder = container.source ? QDir::currentPath() : QFileInfo(container.path).absolutePath();
        target = vcrypt::joinOnDisk(folder, name);
    }
    ProgressBar bar(encrypting ? QStringLiteral("Encrypting") : QStringLiteral("Decrypting"),
                    progressWanted(arguments));
    const vcrypt::Progress progress = [&bar](qint64 done, qint64 total) { bar.update(done, total); };
    // A name of our own choosing is numbered onto the first free one when
    // the output is published; the user's -o is refused if taken instead.
    QString written = target;
    QString *renumbered = named ? nullptr : &written;
    const vcrypt::Result result = encrypting
        ? vcrypt::encryptFile(container.path, target, passphrase, progress, &interrupted, renumbered)
        : container.source
        ? vcrypt::decryptFile(*container.source, target, passphrase, progress, &interrupted, renumbered)
        : vcrypt::decryptFile(container.path, target, passphrase, progress, &interrupted, renumbered);
    bar.finish();
    if (!result.ok())
        return reportFailure(result);
    printLine(vcrypt::printableName(written));
    return exitSuccess;
}

// Authenticates every chunk and writes nothing. Every damaged chunk is
// listed; the status is that of the first failure.
int runVerify(const Arguments &arguments, const Container &container, const vcrypt::Passphrase &passphrase,
              const std::atomic<bool> &interrupted)
{
    ProgressBar bar(QStringLiteral("Verifying"), progressWanted(arguments));
    const vcrypt::Progress progress = [&bar](qint64 done, qint64 total) { bar.update(done, total); };
    vcrypt::VerifyReport report;
    const vcrypt::ChunkFailure failed = [&bar, &report](quint64 index, const vcrypt::Result &failure) {
        bar.finish();
        printError(QStringLiteral("chunk %1 of %2: %3")
                       .arg(index + 1)
                       .arg(report.chunkCount)
                       .arg(englishText(errortext::operationTextKey(failure.errorKey))));
    };
    const vcrypt::Result result = container.source
        ? vcrypt::verifyFile(*container.source, passphrase, progress, &interrupted, failed, report)
        : vcrypt::verifyFile(container.path, passphrase, progress, &interrupted, failed, report);
    bar.finish();
    if (result.ok()) {
        printLine(QStringLiteral("intact: %1 chunks, %2 bytes authenticated").arg(report.chunkCount).arg(report.size));
        return exitSuccess;
    }
    if (report.damaged > 0 && result.errorKey != QLatin1String(vcrypt::error::cancelled)) {
        printError(QStringLiteral("%1 of %2 chunks failed to verify.").arg(report.damaged).arg(report.chunkCount));
        return exitCodeFor(result.errorKey);
    }
    return reportFailure(result);
}

void printStrength(const vcrypt::Passphrase &passphrase)
{
    const QString line = strengthText(estimatePassphraseStrength(passphrase.text()), englishText);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

void printInfo(const QString &storedName, quint64 size, quint64 chunkCount, const QString &authenticated)
{
    printLine(QStringLiteral("name: %1").arg(vcrypt::printableName(storedName)));
    printLine(QStringLiteral("size: %1").arg(size));
    printLine(QStringLiteral("chunks: %1").arg(chunkCount));
    printLine(QStringLiteral("authenticated: %1").arg(authenticated));
}

int runInfoWithoutPassphrase(const Container &container)
{
    vcrypt::HeaderFields fields;
    const vcrypt::Result result = readFields(container, fields);
    if (!result.ok())
        return reportFailure(result);
    printInfo(fields.storedName, fields.size, fields.chunkCount,
              QStringLiteral("no (read without a passphrase; these fields are not yet authenticated)"));
    return exitSuccess;
}

int runInfo(const Container &container, const vcrypt::Passphrase &passphrase)
{
    vcrypt::Reader reader;
    const vcrypt::Result result = container.source ? reader.open(vcrypt::borrowSource(*container.source), passphrase)
                                                   : reader.open(container.path, passphrase);
    if (!result.ok())
        return reportFailure(result);
    printInfo(reader.originalName(), reader.size(), reader.chunkCount(),
              QStringLiteral("yes (header verified with the passphrase; verify checks every chunk)"));
    return exitSuccess;
}

} // namespace

int runCommand(const Arguments &given, const std::atomic<bool> &interrupted)
{
    if (remotelocation::isRemote(given.input))
        return runOnServer(given, interrupted);
    // Files on disk, whatever their names look like: Qt would read ":name"
    // from its resources.
    Arguments arguments = given;
    arguments.input = vcrypt::absoluteOnDisk(given.input);
    // Only a regular file has a known size and can be read at any offset; a
    // FIFO would block its open where no Ctrl-C could reach it.
    if (const QFileInfo file(arguments.input); file.exists() && !file.isFile() && !file.isDir())
        return reportError(vcrypt::error::read, QStringLiteral("Not a regular file"));
    return runOnContainer(arguments, {arguments.input, nullptr}, interrupted);
}

int runOnContainer(const Arguments &arguments, const Container &container, const std::atomic<bool> &interrupted)
{
    if (arguments.command == QLatin1String("info") && !arguments.authenticate)
        return runInfoWithoutPassphrase(container);

    const PassphraseInput input(arguments.passphraseFile, arguments.command == QLatin1String("encrypt"),
                                interrupted);
    switch (input.status) {
    case PassphraseInput::Ok:
        break;
    case PassphraseInput::Interrupted:
        return reportError(vcrypt::error::cancelled);
    case PassphraseInput::NotUtf8:
        return reportError(vcrypt::error::passwordCharacter);
    case PassphraseInput::Mismatch:
        printError(englishText(QStringLiteral("operation.passwordMismatch")));
        return exitUsage;
    case PassphraseInput::Unreadable:
        printError(QStringLiteral("cannot read the passphrase: %1").arg(input.problem));
        return exitUsage;
    }
    if (const QString refused = vcrypt::passwordErrorKey(input.passphrase.text()); !refused.isEmpty())
        return reportFailure({refused, QString()});
    if (interrupted.load())
        return reportError(vcrypt::error::cancelled);

    // Only a passphrase just typed gets an opinion: one from a file or a
    // pipe was chosen elsewhere, and scripts read standard error too.
    if (arguments.command == QLatin1String("encrypt") && input.prompted && !arguments.quiet)
        printStrength(input.passphrase);

    if (arguments.command == QLatin1String("verify"))
        return runVerify(arguments, container, input.passphrase, interrupted);
    if (arguments.command == QLatin1String("info"))
        return runInfo(container, input.passphrase);
    return runFileJob(arguments, container, input.passphrase, interrupted);
}
