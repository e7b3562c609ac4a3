#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "httprangesource.h"
#include "openlocationdialog.h"
#include "playback.h"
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
    if (!source->firstBytes().startsWith(QByteArray(vcrypt::magic, vcrypt::magicSize))) {
        nowPlaying->playUrl(remotelocation::mediaUrl(location));
        return true;
    }
    const auto unlockRemote = [&source](EncryptedDevice &device, const vcrypt::Passphrase &passphrase) {
        return device.unlock(source->reopen(), passphrase);
    };
    return loadEncryptedEntry(remotelocation::shown(location), unlockRemote);
}

std::unique_ptr<vcrypt::ByteSource> PlayerWindow::openRemoteContainer(const QString &location)
{
    vcrypt::Result opened;
    std::unique_ptr<HttpRangeSource> source =
        HttpRangeSource::open(remotelocation::requestUrl(location), vcrypt::headerSize, opened);
    if (source && !source->firstBytes().startsWith(QByteArray(vcrypt::magic, vcrypt::magicSize))) {
        opened = {QString::fromLatin1(vcrypt::error::format), QString()};
        source.reset();
    }
    if (!source)
        showOperationError(text(errortext::operationTextKey(opened.errorKey)));
    return source;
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
