#include "playerwindow.h"

#include "cinemabackdrop.h"
#include "dialoglook.h"
#include "encrypteddevice.h"
#include "mediafiledialog.h"
#include "playback.h"
#include "playlistmodel.h"
#include "remotelocation.h"
#include "resumepositions.h"
#include "serverfolders.h"
#include "subtitles.h"
#include "videocanvas.h"
#include "widgettext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QMenu>
#include <QTimer>
#include <QUrl>

void PlayerWindow::openFiles(const QStringList &paths, bool append)
{
    if (busy || paths.isEmpty())
        return;

    QStringList emptyFolders;
    QList<ServerFolders::Failure> unlisted;
    QStringList files;
    {
        // Listing a server folder waits for the server, and may ask for a login.
        const auto job = beginPlaylistJob();
        const auto list = [this](const QString &location, webdavlisting::Listing &listing) {
            return listServerFolder(location, listing);
        };
        files = PlaylistModel::expandFolders(ServerFolders::expand(paths, list, emptyFolders, unlisted),
                                             emptyFolders);
    }
    const PlaylistModel::Addition added = playlistModel->addFiles(files, append);
    if (!append && added.firstRow >= 0)
        playIndex(0, -1);
    else if (added.firstRow >= 0 && playlistModel->currentRow() == -1)
        playIndex(added.firstRow, -1);

    if (added.duplicate) {
        playlistNotice->setText(text(QStringLiteral("playlist.duplicate")));
        playlistNotice->show();
        layoutOverlays();
        noticeTimer.start();
    }
    // Said after any playback has started, which would hide it again.
    if (!unlisted.isEmpty()) {
        const ServerFolders::Failure &failure = unlisted.first();
        showStatusText(text(failure.textKey).arg(displayName(remotelocation::shown(failure.location))));
    } else if (!emptyFolders.isEmpty()) {
        const QString folder = emptyFolders.first();
        const QString shown = remotelocation::isRemote(folder) ? remotelocation::shown(folder)
                                                               : QDir::toNativeSeparators(folder);
        showStatusText(text(QStringLiteral("playlist.folderEmpty")).arg(displayName(shown)));
    }
}

void PlayerWindow::addAndPlay(const QStringList &paths)
{
    if (busy) {
        QTimer::singleShot(250, this, [this, paths] { addAndPlay(paths); });
        return;
    }
    const int count = playlistModel->rowCount();
    openFiles(paths, true);
    if (playlistModel->rowCount() > count) {
        if (playlistModel->currentRow() != count)
            playIndex(count, -1);
        return;
    }
    // Listed already: that entry plays.
    const int listed = playlistModel->rowOf(paths.value(0));
    if (listed >= 0 && listed != playlistModel->currentRow())
        playIndex(listed, -1);
}

bool PlayerWindow::isReadableFile(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

bool PlayerWindow::dropFiles(const QMimeData *mime, const QPoint &globalPos)
{
    const QStringList files = PlaylistModel::filesInDrop(mime);
    if (files.isEmpty())
        return false;

    if (playlistPanel->isVisible() && playlistPanel->rect().contains(playlistPanel->mapFromGlobal(globalPos))) {
        openFiles(files, true);
    } else if (files.size() == 1 && playlistModel->rowCount() > 0 && EncryptedDevice::hasMarker(files.first())) {
        // A single container dropped on the video joins the list and plays at
        // once; the rest of the playlist stays.
        addAndPlay(files);
    } else {
        openFiles(files, false);
    }
    return true;
}

void PlayerWindow::playIndex(int index, qint64 positionMs)
{
    if (busy || !playlistModel->contains(index))
        return;

    clickTimer.stop();
    const auto job = beginPlaylistJob();
    noticeTimer.stop();
    playlistNotice->hide();
    leaveCurrentEntry();

    // A position given (the session's, or where a job stopped the entry)
    // wins over the one kept for the entry.
    const QString path = playlistModel->path(index);
    playlistModel->setCurrentRow(index);
    resumePositionMs = positionMs >= 0 ? positionMs : positions->resumePoint(path);
    resumeNoticeDue = positionMs < 0 && resumePositionMs >= 0;

    resetPreview();
    nowPlaying->begin(playlistModel->currentName());
    subtitles->setMedium(QString());
    videoSurface->clearFrame();
    resetTimeDisplay();
    hideStatus();
    emptyState->hide();

    // Without a media backend (none installed, or QT_MEDIA_BACKEND names a
    // missing one) the player stays silent; the backend's own words for a
    // file that has gone mean little to a user.
    const bool remote = remotelocation::isRemote(path);
    const QString unplayable = !nowPlaying->isAvailable()   ? QStringLiteral("status.noMediaBackend")
        : !remote && !isReadableFile(path)                  ? QStringLiteral("status.fileUnavailable")
                                                            : QString();
    if (!unplayable.isEmpty()) {
        nowPlaying->fail(unplayable);
        return;
    }
    // Tested on the file as it is now: the row's flag may be stale.
    if (remote) {
        if (!loadRemoteEntry(path))
            return;
    } else if (EncryptedDevice::hasMarker(path)) {
        if (!loadEncryptedEntry(path, fileUnlock(path)))
            return;
    } else {
        nowPlaying->playFile(path);
    }
    subtitles->setMedium(path, nowPlaying->device() ? nowPlaying->device()->originalName() : QString());
    positions->follow(path);
    // A resume position is applied, and play started, once the medium has loaded.
    if (resumePositionMs < 0)
        nowPlaying->play();
}

void PlayerWindow::chooseFile()
{
    chooseFiles(false);
}

void PlayerWindow::addFiles()
{
    chooseFiles(true);
}

void PlayerWindow::chooseFiles(bool append)
{
    if (busy)
        return;
    const ModalHold hold(this, ModalHold::Resume);
    MediaFileDialog dialog(this, text(QStringLiteral("dialog.openTitle")));
    applyDialogLook(&dialog);
    dialog.setMediaFilters(text(QStringLiteral("dialog.mediaFiles")), text(QStringLiteral("dialog.allFiles")));
    if (dialog.exec() == QDialog::Accepted)
        openFiles(dialog.selectedFiles(), append);
}

void PlayerWindow::clearPlaylist()
{
    if (busy)
        return;
    playlistModel->clear();
    resetPlayback();
}

void PlayerWindow::removeEntry(int row)
{
    if (busy || !playlistModel->contains(row))
        return;
    const bool wasCurrent = row == playlistModel->currentRow();
    playlistModel->removeEntry(row);
    if (!wasCurrent) {
        showCurrentRow();
        return;
    }
    // The entry that moved into the row plays; none left means empty.
    if (playlistModel->currentRow() >= 0)
        playIndex(playlistModel->currentRow(), -1);
    else
        resetPlayback();
}

void PlayerWindow::showCurrentRow()
{
    // The selection, and with it the card accent, marks the current entry;
    // the keyboard focus starts there. Set through the view, the focus stays
    // where it is put, even on no row, when the list gets the focus back.
    const QModelIndex current = playlistModel->index(playlistModel->currentRow());
    playlistView->setCurrentIndex(current);
    playlistView->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

void PlayerWindow::showPlaylistMenu(const QPoint &pos)
{
    if (busy)
        return;
    const int row = playlistView->indexAt(pos).row();
    const bool isRow = row >= 0;
    // A server's entry is only read: it may be decrypted or checked, and
    // whether it is a container shows once it is read.
    const bool remote = isRow && remotelocation::isRemote(playlistModel->path(row));
    const bool local = isRow && !remote;
    const bool encrypted = local && EncryptedDevice::hasMarker(playlistModel->path(row));

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("playlistContextMenu"));
    QAction *remove = menu.addAction(text(QStringLiteral("playlist.remove")));
    QAction *clear = menu.addAction(text(QStringLiteral("playlist.clear")));
    menu.addSeparator();
    QAction *encrypt = menu.addAction(text(QStringLiteral("playlist.encrypt")));
    QAction *decrypt = menu.addAction(text(QStringLiteral("playlist.decrypt")));
    QAction *verify = menu.addAction(text(QStringLiteral("playlist.verify")));
    menu.addSeparator();
    menu.addAction(openLocationAction);
    menu.addAction(addToPlaylistAction);
    remove->setEnabled(isRow);
    clear->setEnabled(playlistModel->rowCount() > 0);
    encrypt->setEnabled(local && !encrypted);
    decrypt->setEnabled(encrypted || remote);
    verify->setEnabled(encrypted || remote);
    connect(remove, &QAction::triggered, this, [this, row] { removeEntry(row); });
    connect(clear, &QAction::triggered, this, &PlayerWindow::clearPlaylist);
    connect(encrypt, &QAction::triggered, this, [this, row] { processPlaylistFile(row, true); });
    connect(decrypt, &QAction::triggered, this, [this, row] { processPlaylistFile(row, false); });
    connect(verify, &QAction::triggered, this, [this, row] { verifyPlaylistFile(row); });

    const ModalHold hold(this);
    menu.exec(playlistView->viewport()->mapToGlobal(pos));
}
