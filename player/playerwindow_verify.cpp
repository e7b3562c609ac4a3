/*
 * Checks the encrypted container behind one playlist row and tells the user whether it is intact.
 * verifyPlaylistFile picks the entry and, for a remote one, opens a byte source; askVerifyPassword
 * then gets a passphrase that opens the container, and only after that does the full check run
 * behind a progress display. The worker writes into locals of verifyPlaylistFile, which turns them
 * into a message once the run has returned.
 */
#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "jobcontainer.h"
#include "outputname.h"
#include "passphrasedialog.h"
#include "playlistmodel.h"
#include "remotelocation.h"
#include "verify.h"

#include <QLocale>

#include <optional>

namespace {

// Damaged chunks named in the answer; the count says how many there are.
constexpr int namedDamagedChunks = 5;

} // namespace

bool PlayerWindow::askVerifyPassword(const QString &path, vcrypt::ByteSource *source, vcrypt::Passphrase &password)
{
    // Each passphrase is tried by opening the container with a new Reader, which is then thrown
    // away, so no try builds on an earlier one. For a local file source is null and path says what
    // to open.
    PassphraseDialog dialog(
        path, text(QStringLiteral("playlist.verify")), [this](const QString &key) { return text(key); },
        [&path, source](const vcrypt::Passphrase &passphrase) {
            vcrypt::Reader reader;
            return openJobContainer(reader, path, source, passphrase);
        },
        this);
    dialog.setMemory(&passphrases);
    std::optional<vcrypt::Passphrase> proven = dialog.askUnlessKnownPasses(settings);
    if (!proven)
        return false;
    password = std::move(*proven);
    return true;
}

void PlayerWindow::verifyPlaylistFile(int index)
{
    if (busy || !playlistModel->contains(index))
        return;
    const QString entry = playlistModel->path(index);
    const bool remote = remotelocation::isRemote(entry);
    // Only a local entry is turned away for lacking the marker; a remote one goes on to be opened.
    if (!remote && !EncryptedDevice::hasMarker(entry))
        return;
    // Playback may go on: the check reads the container through a handle of
    // its own and writes nothing.
    const auto job = beginPlaylistJob();
    const ModalHold hold(this);
    // Read through one source that the job borrows, so that Cancel can end
    // a read that waits on the server.
    const std::unique_ptr<vcrypt::ByteSource> source = remote ? openRemoteContainer(entry) : nullptr;
    if (remote && !source)
        return;
    const QString path = remote ? remotelocation::shown(entry) : entry;

    vcrypt::Passphrase password;
    if (!askVerifyPassword(path, source.get(), password))
        return;

    // Filled on the worker; read only after it has finished.
    vcrypt::VerifyReport report;
    QStringList damagedNames;
    // The lambda holds references to report and damagedNames and a bare pointer to the source, so
    // all three must outlive this call.
    const vcrypt::Result result = runBehindProgress(
        text(QStringLiteral("playlist.verify")), text(QStringLiteral("operation.verifying")), path, std::move(password),
        [path, reading = source.get(), &report, &damagedNames](const vcrypt::Passphrase &passphrase,
                                                               const vcrypt::Progress &progress,
                                                               const std::atomic<bool> *cancel) {
            // Chunk 0 is named "1". With seven damaged chunks the list stops at five names, while
            // report.damaged still gives seven.
            const vcrypt::ChunkFailure failed = [&damagedNames](quint64 chunk, const vcrypt::Result &) {
                if (damagedNames.size() < namedDamagedChunks)
                    damagedNames << QString::number(chunk + 1);
            };
            return reading ? vcrypt::verifyFile(*reading, passphrase, progress, cancel, failed, report)
                           : vcrypt::verifyFile(path, passphrase, progress, cancel, failed, report);
        },
        source.get());

    const QString title = text(QStringLiteral("playlist.verify"));
    if (result.ok()) {
        showMessage(QMessageBox::Information, title,
                    text(QStringLiteral("operation.verifyIntact"))
                        .arg(QLocale(languageCode).formattedDataSize(qint64(report.size)))
                        .arg(report.chunkCount));
        return;
    }
    // This comes before the damage test, so a cancelled run stays silent even if damaged chunks
    // had already turned up.
    const QString key = errortext::operationTextKey(result.errorKey);
    if (key.isEmpty())
        return; // cancelled: nothing to say, nothing was written
    if (report.damaged > 0) {
        // Seven damaged chunks against five names adds the ellipsis; exactly five does not.
        if (report.damaged > quint64(damagedNames.size()))
            damagedNames << QStringLiteral("…");
        showMessage(QMessageBox::Warning, title,
                    text(QStringLiteral("operation.verifyDamaged"))
                        .arg(report.damaged)
                        .arg(report.chunkCount)
                        .arg(damagedNames.join(QStringLiteral(", "))));
        return;
    }
    showOperationError(text(key));
}
