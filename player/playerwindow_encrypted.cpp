#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "formdialog.h"
#include "passwordstore.h"
#include "playback.h"
#include "videocanvas.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QVBoxLayout>


#include <memory>
#include <optional>

namespace {

// A device unlocked with the passphrase, or null.
std::unique_ptr<EncryptedDevice> unlockWith(const QString &path, const vcrypt::Passphrase &passphrase,
                                            vcrypt::Result &result)
{
    auto device = std::make_unique<EncryptedDevice>();
    result = device->unlock(path, passphrase);
    if (!result.ok())
        device.reset();
    return device;
}

// Why the saved default password did not open the container.
QString defaultFailureKey(const QString &errorKey)
{
    if (errorKey == QLatin1String(vcrypt::error::passwordCharacter))
        return QStringLiteral("encrypted.defaultUnusable");
    if (errorKey == QLatin1String(vcrypt::error::auth) || errorKey == QLatin1String(vcrypt::error::password))
        return QStringLiteral("encrypted.defaultFailed");
    return errortext::playbackTextKey(errorKey);
}

} // namespace

QString PlayerWindow::encryptedErrorKey(const QString &errorKey)
{
    return errortext::playbackTextKey(errorKey);
}

EncryptedDevice *PlayerWindow::askEncryptedPassword(const QString &path)
{
    QString message = text(QStringLiteral("encrypted.defaultEmpty"));
    const std::optional<vcrypt::Passphrase> defaultPassword = PasswordStore::load(settings);
    if (!defaultPassword) {
        message = text(QStringLiteral("encrypted.defaultUnusable"));
    } else if (!defaultPassword->isEmpty()) {
        vcrypt::Result result;
        if (auto device = unlockWith(path, *defaultPassword, result))
            return device.release();
        message = text(defaultFailureKey(result.errorKey));
    }

    std::unique_ptr<EncryptedDevice> unlocked;
    {
        const ModalHold hold(this);
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("encryptedPasswordDialog"));
        dialog.setLayoutDirection(Qt::LeftToRight);
        dialog.setWindowTitle(text(QStringLiteral("encrypted.title")));
        dialog.setMinimumWidth(400);
        applyDialogLook(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        auto *fileLabel = makeNameLabel(QFileInfo(path).fileName(), &dialog);
        fileLabel->setObjectName(QStringLiteral("encryptedFileName"));
        layout->addWidget(fileLabel);
        auto *prompt = new QLabel(text(QStringLiteral("encrypted.prompt")), &dialog);
        prompt->setWordWrap(true);
        layout->addWidget(prompt);
        auto *edit = makePasswordField(QStringLiteral("encryptedPassword"), &dialog);
        layout->addWidget(edit);
        auto *error = makeErrorLine(QStringLiteral("encryptedError"), message, &dialog);
        layout->addWidget(error);
        auto *buttons = makeOkCancel(&dialog, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
        layout->addWidget(buttons);

        // OK closes the dialog only once a passphrase opens the container.
        connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            vcrypt::Result result;
            auto device = unlockWith(path, takePassphrase(edit), result);
            if (!device) {
                showFormError(error, text(encryptedErrorKey(result.errorKey)));
                edit->setFocus(Qt::OtherFocusReason);
                return;
            }
            unlocked = std::move(device);
            dialog.accept();
        });
        edit->setFocus(Qt::OtherFocusReason);
        dialog.exec();
        // A passphrase typed but never tried does not outlive the dialog either.
        clearPasswordField(edit);
    }

    if (!unlocked) {
        // Shown as it is: a cancellation is no playback failure.
        noticeKey = QStringLiteral("encrypted.cancelled");
        showStatusText(text(noticeKey));
    }
    return unlocked.release();
}

bool PlayerWindow::loadEncryptedEntry(const QString &path)
{
    EncryptedDevice *device = askEncryptedPassword(path);
    if (!device)
        return false;
    // playIndex has unloaded the previous entry.
    nowPlaying->playDevice(device);
    return true;
}
