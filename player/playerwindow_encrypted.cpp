#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "passphrasedialog.h"
#include "videocanvas.h"

#include <QMediaPlayer>

#include <memory>
#include <optional>

QString PlayerWindow::encryptedErrorKey(const QString &errorKey)
{
    return errortext::playbackTextKey(errorKey);
}

EncryptedDevice *PlayerWindow::askEncryptedPassword(const QString &path)
{
    std::unique_ptr<EncryptedDevice> unlocked;
    const auto unlock = [&](const vcrypt::Passphrase &passphrase) {
        auto device = std::make_unique<EncryptedDevice>();
        const vcrypt::Result result = device->unlock(path, passphrase);
        if (result.ok())
            unlocked = std::move(device);
        return result;
    };
    {
        // Held while the dialog is open; a default password that opens the
        // container leaves the controls as they are.
        std::optional<ModalHold> hold;
        PassphraseDialog dialog(path, text(QStringLiteral("encrypted.title")),
                                [this](const QString &key) { return text(key); }, unlock, this);
        dialog.askUnlessDefaultPasses(settings, [&] { hold.emplace(this); });
    }

    if (!unlocked) {
        statusKey = QStringLiteral("encrypted.cancelled");
        statusDetail = text(statusKey);
        // Shown as it is: a cancellation is no playback failure.
        showStatusText(statusDetail);
    }
    return unlocked.release();
}

bool PlayerWindow::loadEncryptedEntry(const QString &path)
{
    EncryptedDevice *device = askEncryptedPassword(path);
    if (!device)
        return false;
    // playIndex has unloaded the previous entry.
    playbackDevice.attach(device, this, [this](const QString &errorKey) { encryptedPlaybackFailed(errorKey); });
    return true;
}

void PlayerWindow::encryptedPlaybackFailed(const QString &errorKey)
{
    // A chunk that fails its check while playing cannot be retried the way a
    // passphrase can: it has its own words.
    statusKey = errorKey == QLatin1String(vcrypt::error::auth) ? QStringLiteral("encrypted.damaged")
                                                               : encryptedErrorKey(errorKey);
    statusDetail = text(statusKey);
    // The player keeps the failed device, which refuses further reads.
    playbackPlayer->stop();
    videoSurface->clearFrame();
    showStatus();
}
