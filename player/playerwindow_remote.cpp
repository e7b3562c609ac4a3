#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "httprangesource.h"
#include "openlocationdialog.h"
#include "playback.h"
#include "playlistmodel.h"
#include "remotelocation.h"

bool PlayerWindow::loadRemoteEntry(const QString &location)
{
    // The first answer holds a container's whole header.
    vcrypt::Result opened;
    const std::unique_ptr<HttpRangeSource> source =
        HttpRangeSource::open(remotelocation::requestUrl(location), vcrypt::headerSize, opened);
    if (!source) {
        nowPlaying->fail(errortext::playbackTextKey(opened.errorKey));
        return false;
    }
    const bool container = source->firstBytes().startsWith(QByteArray(vcrypt::magic, vcrypt::magicSize));
    playlistModel->setContainer(playlistModel->currentRow(), container);
    if (!container) {
        nowPlaying->playUrl(remotelocation::mediaUrl(location));
        return true;
    }
    const auto unlockRemote = [&source](EncryptedDevice &device, const vcrypt::Passphrase &passphrase) {
        return device.unlock(source->reopen(), passphrase);
    };
    return loadEncryptedEntry(remotelocation::shown(location), unlockRemote);
}

void PlayerWindow::openLocation()
{
    if (busy)
        return;
    QString location;
    {
        const ModalHold hold(this, ModalHold::Resume);
        OpenLocationDialog dialog([this](const QString &key) { return text(key); }, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        location = dialog.location();
    }
    addAndPlay({location});
}
