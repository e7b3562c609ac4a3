#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "passphrasedialog.h"
#include "playback.h"

#include <memory>
#include <optional>

QString PlayerWindow::encryptedErrorKey(const QString &errorKey)
{
    return errortext::playbackTextKey(errorKey);
}

PlayerWindow::DeviceUnlock PlayerWindow::fileUnlock(const QString &path)
{
    return [path](EncryptedDevice &device, const vcrypt::Passphrase &passphrase) {
        return device.unlock(path, passphrase);
    };
}

EncryptedDevice *PlayerWindow::askEncryptedPassword(const QString &path, const DeviceUnlock &unlockDevice)
{
    std::unique_ptr<EncryptedDevice> unlocked;
    const auto unlock = [&](const vcrypt::Passphrase &passphrase) {
        auto device = std::make_unique<EncryptedDevice>();
        const vcrypt::Result result = unlockDevice(*device, passphrase);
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
        dialog.setMemory(&passphrases);
        dialog.askUnlessKnownPasses(settings, [&] { hold.emplace(this); });
    }

    if (!unlocked) {
        // Shown as it is: a cancellation is no playback failure.
        noticeKey = QStringLiteral("encrypted.cancelled");
        showStatusText(text(noticeKey));
    }
    return unlocked.release();
}

bool PlayerWindow::loadEncryptedEntry(const QString &path, const DeviceUnlock &unlockDevice)
{
    EncryptedDevice *device = askEncryptedPassword(path, unlockDevice);
    if (!device)
        return false;
    // playIndex has unloaded the previous entry.
    nowPlaying->playDevice(device);
    return true;
}
