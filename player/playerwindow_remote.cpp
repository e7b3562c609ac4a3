/*
 * Handles entries that live on a server. Loading one fetches just enough bytes to tell a container
 * from plain media: plain media is handed to the backend as a URL, while a container is read
 * through its HTTP source and goes on to the encrypted loading path. Playing and folder listing
 * both pass their request as an attempt to one sign-in helper, which supplies the login to try.
 * Fetching a container's source for other uses makes a single request without that dialog.
 */
#include "playerwindow.h"

#include "encrypteddevice.h"
#include "errortext.h"
#include "httprangesource.h"
#include "openlocationdialog.h"
#include "playback.h"
#include "playlistmodel.h"
#include "remotefolder.h"
#include "remotelocation.h"
#include "serverlogindialog.h"

bool PlayerWindow::loadRemoteEntry(const QString &location)
{
    // The first answer holds a container's whole header.
    std::unique_ptr<HttpRangeSource> source;
    ServerLogin login;
    const vcrypt::Result opened = signInTo(location, [&](const ServerLogin &tried) {
        vcrypt::Result result;
        source = HttpRangeSource::open(remotelocation::requestUrl(location), vcrypt::headerSize, result,
                                       HttpRangeSource::defaultTimeoutMs, tried);
        login = tried;
        return result;
    });
    if (!source) {
        nowPlaying->fail(errortext::playbackTextKey(opened.errorKey));
        return false;
    }
    const bool container = source->firstBytes().startsWith(QByteArray(vcrypt::magic, vcrypt::magicSize));
    // The mark goes on the current row, so the location must be that row's entry when this runs.
    playlistModel->setContainer(playlistModel->currentRow(), container);
    if (!container) {
        // The backend makes its own requests: it takes the login as a URL's own.
        nowPlaying->playUrl(serverlogin::withLogin(remotelocation::mediaUrl(location), login));
        return true;
    }
    // While the passphrase is asked, the first chunk and the last (where
    // many files keep their index) are on their way.
    source->prefetch(vcrypt::headerSize, vcrypt::chunkRecordSize);
    // Rounded up so that a short last record counts: two full records and one byte after the
    // header give 3, and the last starts two records in. With a single record the prefetch above
    // already covers it.
    const qint64 records = (source->size() - vcrypt::headerSize + vcrypt::chunkRecordSize - 1) / vcrypt::chunkRecordSize;
    if (records > 1)
        source->prefetch(vcrypt::headerSize + (records - 1) * vcrypt::chunkRecordSize, vcrypt::chunkRecordSize);
    // Each unlock attempt gets a source of its own from reopen(). The original is captured by
    // reference, so this must not be called after the function returns.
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
    // The request itself succeeded here, so the format error is set by hand; dropping the source
    // lets the check below report both kinds of failure.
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

vcrypt::Result PlayerWindow::signInTo(const QString &location,
                                      const std::function<vcrypt::Result(const ServerLogin &login)> &attempt)
{
    // Held only while the dialog is open; a kept login leaves the controls be.
    std::optional<ModalHold> hold;
    // The hold is declared before the dialog and so outlives it: the dialog is destroyed first.
    ServerLoginDialog dialog(serverlogin::serverOf(remotelocation::requestUrl(location)),
                             [this](const QString &key) { return text(key); }, attempt, this);
    return dialog.signIn([&] { hold.emplace(this); });
}

vcrypt::Result PlayerWindow::listServerFolder(const QString &location, webdavlisting::Listing &listing)
{
    return signInTo(location, [&](const ServerLogin &login) {
        return remotefolder::list(remotelocation::requestUrl(location), login, listing);
    });
}
