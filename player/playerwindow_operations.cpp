#include "playerwindow.h"

#include "cryptoprogressdialog.h"
#include "encrypteddevice.h"
#include "errortext.h"
#include "formdialog.h"
#include "outputname.h"
#include "playlistmodel.h"
#include "reader.h"
#include "strengthline.h"
#include "vcrypt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>


#include <atomic>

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
                                        QString &originalName, const QString &title)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("operationPasswordDialog"));
    dialog.setLayoutDirection(Qt::LeftToRight);
    dialog.setWindowTitle(!title.isEmpty() ? title
                                           : text(encrypt ? QStringLiteral("playlist.encrypt")
                                                          : QStringLiteral("playlist.decrypt")));
    dialog.setMinimumWidth(420);
    applyDialogLook(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    auto *prompt = new QLabel(
        text(encrypt ? QStringLiteral("operation.encryptPrompt") : QStringLiteral("encrypted.prompt")), &dialog);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto *field = makePasswordField(QStringLiteral("operationPassword"), &dialog);
    layout->addWidget(field);
    QLineEdit *confirm = nullptr;
    const TextLookup lookup = [this](const QString &key) { return text(key); };
    if (encrypt) {
        layout->addWidget(makeStrengthLine(field, lookup, &dialog));
        layout->addWidget(new QLabel(text(QStringLiteral("operation.confirmPassword")), &dialog));
        confirm = makePasswordField(QStringLiteral("operationConfirmPassword"), &dialog);
        layout->addWidget(confirm);
    }
    auto *error = makeErrorLine(QStringLiteral("operationPasswordError"), QString(), &dialog);
    layout->addWidget(error);
    auto *buttons = makeOkCancel(&dialog, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
    layout->addWidget(buttons);

    // OK closes the dialog only once the passphrase passed every check. The
    // checks read the field in place and keep no copy, so that a refused
    // passphrase stays there to be corrected and the one taken out is held
    // by its passphrase alone.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (const QString refused = vcrypt::passwordErrorKey(field->text()); !refused.isEmpty()) {
            showFormError(error, text(encryptedErrorKey(refused)));
            return;
        }
        if (confirm && confirm->text() != field->text()) {
            showFormError(error, text(QStringLiteral("operation.passwordMismatch")));
            return;
        }
        if (encrypt) {
            // Allowed, since the rule allows it, but not by accident.
            const PassphraseStrength strength = estimatePassphraseStrength(field->text());
            if (strength.seconds < weakBelowSeconds && !confirmWeakPassphrase(strength, lookup, &dialog))
                return;
        }
        vcrypt::Passphrase taken = takePassphrase(field);
        if (!encrypt) {
            // Proving the passphrase here keeps a wrong one from choosing an
            // output or starting a job. A wrong one is gone from the field.
            vcrypt::Reader reader;
            const vcrypt::Result result = reader.open(path, taken);
            if (!result.ok()) {
                showFormError(error, text(encryptedErrorKey(result.errorKey)));
                return;
            }
            originalName = reader.originalName();
        }
        password = std::move(taken);
        dialog.accept();
    });
    field->setFocus(Qt::OtherFocusReason);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Whatever ended the dialog, no typed passphrase outlives it.
    clearPasswordField(field);
    if (confirm)
        clearPasswordField(confirm);
    return accepted;
}

QString PlayerWindow::chooseOutputPath(const QString &source, bool encrypt, const QString &originalName)
{
    const QString name = encrypt ? vcrypt::encryptedFileName(source) : vcrypt::decryptedFileName(source, originalName);
    const QString unique = uniqueOutputPath(QFileInfo(source).absolutePath(), name);
    if (saveBesideSource())
        return unique;
    // A taken answer is refused here, before any work, and the dialog asks
    // again with a free name in the folder the user chose; the job still
    // refuses a path taken in the meantime.
    QString proposal = unique;
    for (;;) {
        const QString answer = askSavePath(proposal);
        if (answer.isEmpty() || vcrypt::checkPaths(source, answer).ok())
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

vcrypt::Result PlayerWindow::runOperation(const QString &source, const QString &output, vcrypt::Passphrase password,
                                          bool encrypt)
{
    return runBehindProgress(
        text(encrypt ? QStringLiteral("playlist.encrypt") : QStringLiteral("playlist.decrypt")),
        text(encrypt ? QStringLiteral("operation.encrypting") : QStringLiteral("operation.decrypting")), output,
        std::move(password),
        [source, output, encrypt](const vcrypt::Passphrase &passphrase, const vcrypt::Progress &progress,
                                  const std::atomic<bool> *cancel) {
            return encrypt ? vcrypt::encryptFile(source, output, passphrase, progress, cancel)
                           : vcrypt::decryptFile(source, output, passphrase, progress, cancel);
        });
}

vcrypt::Result PlayerWindow::runBehindProgress(const QString &title, const QString &activity, const QString &file,
                                               vcrypt::Passphrase password, const ProgressJob &job)
{
    std::atomic<bool> cancel{false};
    const CryptoProgressDialog::Texts texts{title, activity, text(QStringLiteral("operation.cancelling")),
                                            text(QStringLiteral("common.cancel"))};
    CryptoProgressDialog dialog(&cancel, texts, file, this);
    applyDialogLook(&dialog);
    QProgressBar *bar = dialog.progressBar;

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

void PlayerWindow::processPlaylistFile(int index, bool encrypt)
{
    if (busy || !playlistModel->contains(index))
        return;
    const QString path = playlistModel->path(index);
    const bool readable = isReadableFile(path);
    if (readable && EncryptedDevice::hasMarker(path) == encrypt)
        return;
    const auto job = beginPlaylistJob();
    const ModalHold hold(this);
    // A source that has gone is reported before anything is asked.
    if (!readable) {
        showOperationError(text(QStringLiteral("operation.readError")));
        return;
    }

    // No open device may read a file that is being processed.
    resetPlayback();

    vcrypt::Passphrase password;
    QString originalName;
    if (!askOperationPassword(path, encrypt, password, originalName))
        return;
    const QString output = chooseOutputPath(path, encrypt, originalName);
    if (output.isEmpty())
        return;

    const vcrypt::Result result = runOperation(path, output, std::move(password), encrypt);
    if (result.ok()) {
        insertAfterSource(index, output);
    } else {
        const QString key = errortext::operationTextKey(result.errorKey);
        if (!key.isEmpty())
            showOperationError(text(key));
    }
}
