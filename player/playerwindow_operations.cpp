#include "playerwindow.h"

#include "cryptoprogressdialog.h"
#include "dialoglook.h"
#include "encrypteddevice.h"
#include "errortext.h"
#include "jobcontainer.h"
#include "newpassphrasedialog.h"
#include "outputname.h"
#include "playback.h"
#include "passphrasedialog.h"
#include "playlistmodel.h"
#include "remotelocation.h"
#include "vcrypt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <optional>

namespace {

// The worker's progress reports, throttled to whole-percent changes before
// anything crosses to the GUI thread.
vcrypt::Progress percentProgress(QObject *dialog, QProgressBar *const *bar)
{
    return [dialog, bar, lastPercent = -1](qint64 done, qint64 total) mutable {
        const int percent = total == 0 ? 100 : int(double(done) * 100.0 / double(total));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        QProgressBar *target = *bar;
        QMetaObject::invokeMethod(dialog, [target, percent] { target->setValue(percent); }, Qt::QueuedConnection);
    };
}

} // namespace

QString PlayerWindow::uniqueOutputPath(const QString &directory, const QString &fileName)
{
    return vcrypt::uniqueOutputPath(directory, fileName);
}

void PlayerWindow::showOperationError(const QString &message)
{
    showMessage(QMessageBox::Warning, text(QStringLiteral("operation.errorTitle")), message);
}

void PlayerWindow::showMessage(QMessageBox::Icon icon, const QString &title, const QString &message)
{
    QMessageBox box(icon, title, message, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    applyDialogLook(&box);
    box.addButton(text(QStringLiteral("common.ok")), QMessageBox::AcceptRole);
    box.exec();
}

bool PlayerWindow::askOperationPassword(const QString &path, bool encrypt, vcrypt::Passphrase &password,
                                        QString &originalName, vcrypt::ByteSource *source)
{
    const TextLookup lookup = [this](const QString &key) { return text(key); };
    std::optional<vcrypt::Passphrase> answer;
    if (encrypt) {
        NewPassphraseDialog dialog(lookup, this);
        answer = dialog.ask();
    } else {
        // Proving the passphrase here keeps a wrong one from choosing an
        // output or starting a job.
        const auto openReader = [&](const vcrypt::Passphrase &passphrase) {
            vcrypt::Reader reader;
            const vcrypt::Result result = openJobContainer(reader, path, source, passphrase);
            if (result.ok())
                originalName = reader.originalName();
            return result;
        };
        PassphraseDialog dialog(path, text(QStringLiteral("playlist.decrypt")), lookup, openReader, this);
        dialog.setMemory(&passphrases);
        answer = dialog.ask();
    }
    if (!answer)
        return false;
    password = std::move(*answer);
    return true;
}

QString PlayerWindow::chooseOutputPath(const QString &source, bool encrypt, const QString &originalName)
{
    // A container on a server has no folder here: the plaintext goes where
    // the save dialog says, starting in the downloads folder.
    const bool remote = remotelocation::isRemote(source);
    const QString localSource = remote ? QString() : source;
    const QString name = encrypt ? vcrypt::encryptedFileName(source)
                                 : vcrypt::decryptedFileName(remote ? remotelocation::fileName(source) : source,
                                                             originalName);
    const QString folder = remote ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                                  : QFileInfo(source).absolutePath();
    const QString unique = uniqueOutputPath(folder, name);
    if (saveBesideSource() && !remote)
        return unique;
    // A taken answer is refused here, before any work, and the dialog asks
    // again with a free name in the folder the user chose; the job still
    // refuses a path taken in the meantime.
    QString proposal = unique;
    for (;;) {
        const QString answer = askSavePath(proposal);
        if (answer.isEmpty() || vcrypt::checkPaths(localSource, answer).ok())
            return answer;
        showOperationError(text(QStringLiteral("operation.outputExists")));
        const QFileInfo taken(answer);
        proposal = uniqueOutputPath(taken.absolutePath(), taken.fileName());
    }
}

QString PlayerWindow::askSavePath(const QString &proposal)
{
    QFileDialog dialog(this, text(QStringLiteral("operation.saveTitle")), proposal,
                       text(QStringLiteral("dialog.allFiles")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    applyDialogLook(&dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

vcrypt::Result PlayerWindow::runOperation(const QString &source, vcrypt::ByteSource *remote, const QString &output,
                                          vcrypt::Passphrase password, bool encrypt)
{
    return runBehindProgress(
        text(encrypt ? QStringLiteral("playlist.encrypt") : QStringLiteral("playlist.decrypt")),
        text(encrypt ? QStringLiteral("operation.encrypting") : QStringLiteral("operation.decrypting")), output,
        std::move(password),
        [source, remote, output, encrypt](const vcrypt::Passphrase &passphrase, const vcrypt::Progress &progress,
                                          const std::atomic<bool> *cancel) {
            return encrypt ? vcrypt::encryptFile(source, output, passphrase, progress, cancel)
                : remote   ? vcrypt::decryptFile(*remote, output, passphrase, progress, cancel)
                           : vcrypt::decryptFile(source, output, passphrase, progress, cancel);
        },
        remote);
}

vcrypt::Result PlayerWindow::runBehindProgress(const QString &title, const QString &activity, const QString &file,
                                               vcrypt::Passphrase password, const ProgressJob &job,
                                               vcrypt::ByteSource *source)
{
    std::atomic<bool> cancel{false};
    const CryptoProgressDialog::Texts texts{title, activity, text(QStringLiteral("operation.cancelling")),
                                            text(QStringLiteral("common.cancel"))};
    CryptoProgressDialog dialog(&cancel, texts, file, this);
    applyDialogLook(&dialog);
    QProgressBar *bar = dialog.progressBar;
    if (source)
        dialog.cancelHook = [source] { source->interrupt(); };

    QFutureWatcher<vcrypt::Result> watcher;
    connect(&watcher, &QFutureWatcherBase::finished, &dialog, [&] {
        if (watcher.result().ok())
            bar->setValue(100);
        dialog.done(1);
    });
    // The job owns the passphrase, erased when the pool lets go of the job
    // once it has run. The dialog, the progress bar and the flag outlive it
    // because exec() returns only once it has finished.
    watcher.setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [job, secret = std::move(password), context = &dialog, barAddress = &bar, flag = &cancel] {
            return job(secret, percentProgress(context, barAddress), flag);
        }));
    dialog.exec();
    watcher.waitForFinished();
    return watcher.result();
}

void PlayerWindow::insertAfterSource(int index, const QString &output)
{
    const QString out = QFileInfo(output).absoluteFilePath();
    int row = index + 1;
    // A stale entry for the same path (its file had disappeared) gives way.
    const int stale = int(playlistModel->paths().indexOf(out));
    if (stale >= 0) {
        playlistModel->removeEntry(stale);
        if (stale < index)
            row = index;
    }
    playlistModel->insertEntry(row, out);
    showCurrentRow();
}

QScopeGuard<std::function<void()>> PlayerWindow::beginPlaylistJob()
{
    // The playlist stays as it is until the job is over, however it ends.
    busy = true;
    return QScopeGuard<std::function<void()>>([this] { busy = false; });
}

QScopeGuard<std::function<void()>> PlayerWindow::releaseForJob(int index)
{
    // Only the entry that plays (and is previewed) has devices open on the
    // job's file; any other entry goes on playing.
    const auto nothing = [] { return QScopeGuard<std::function<void()>>([] {}); };
    if (index != playlistModel->currentRow())
        return nothing();
    const bool wasPlaying = nowPlaying->isPlaying();
    const qint64 positionMs = nowPlaying->position();
    const QString path = playlistModel->path(index);
    resetPlayback();
    if (!wasPlaying)
        return nothing();
    // After the job or its cancellation, the entry plays on from where it was.
    return QScopeGuard<std::function<void()>>([this, path, positionMs] {
        const int row = int(playlistModel->paths().indexOf(path));
        if (row >= 0 && playlistModel->currentRow() < 0)
            playIndex(row, positionMs);
    });
}

void PlayerWindow::processPlaylistFile(int index, bool encrypt)
{
    if (busy || !playlistModel->contains(index))
        return;
    const QString path = playlistModel->path(index);
    // A server's file is only read: it is decrypted, never encrypted.
    const bool remote = remotelocation::isRemote(path);
    if (remote && encrypt)
        return;
    const bool readable = remote || isReadableFile(path);
    if (!remote && readable && EncryptedDevice::hasMarker(path) == encrypt)
        return;
    // Declared first so that it runs last, once the job is over.
    const auto resume = releaseForJob(index);
    const auto job = beginPlaylistJob();
    const ModalHold hold(this);
    // A source that has gone is reported before anything is asked.
    if (!readable) {
        showOperationError(text(QStringLiteral("operation.readError")));
        return;
    }

    // Read through one source that the job borrows, so that Cancel can end
    // a read that waits on the server.
    const std::unique_ptr<vcrypt::ByteSource> source = remote ? openRemoteContainer(path) : nullptr;
    if (remote && !source)
        return;

    vcrypt::Passphrase password;
    QString originalName;
    if (!askOperationPassword(remote ? remotelocation::shown(path) : path, encrypt, password, originalName,
                              source.get()))
        return;
    const QString output = chooseOutputPath(path, encrypt, originalName);
    if (output.isEmpty())
        return;

    const vcrypt::Result result = runOperation(path, source.get(), output, std::move(password), encrypt);
    if (result.ok()) {
        insertAfterSource(index, output);
    } else {
        const QString key = errortext::operationTextKey(result.errorKey);
        if (!key.isEmpty())
            showOperationError(text(key));
    }
}
