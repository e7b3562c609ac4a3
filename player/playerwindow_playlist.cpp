#include "playerwindow.h"

#include "cinemabackdrop.h"
#include "encrypteddevice.h"
#include "mediafiledialog.h"
#include "widgettext.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Two paths name the same file when their canonical paths are equal; a file
// that has disappeared has no canonical path and matches nothing.
QSet<QString> canonicalPaths(const QStringList &paths)
{
    QSet<QString> canonical;
    for (const QString &path : paths)
        canonical.insert(QFileInfo(path).canonicalFilePath());
    canonical.remove(QString());
    return canonical;
}

// File names in natural order (clip2 before clip10, case ignored); equal
// names fall back to the full paths, compared exactly.
void sortNaturally(QStringList &paths)
{
    // The C locale's collator ignores numeric mode; English rules keep the
    // natural order there too.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(paths.begin(), paths.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(QFileInfo(a).fileName(), QFileInfo(b).fileName());
        return order != 0 ? order < 0 : a < b;
    });
}

// What a drop may carry: files, and folders whose media openFiles adds.
QString fileOrFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isDir() ? path : QString();
}

// Media by the type its name announces, and containers whatever their name.
bool isPlayable(const QFileInfo &file)
{
    static const QMimeDatabase types;
    const QString type = types.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
    return type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("audio/"))
        || EncryptedDevice::hasMarker(file.filePath());
}

// The media files directly inside a folder; its subfolders are not entered.
QStringList playableFilesIn(const QString &folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo &entry : entries) {
        if (isPlayable(entry))
            files.append(entry.absoluteFilePath());
    }
    return files;
}

} // namespace

void PlayerWindow::openFiles(const QStringList &paths, bool append)
{
    if (busy || paths.isEmpty())
        return;

    // A folder stands for the media directly inside it.
    QStringList files;
    QStringList emptyFolders;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files.append(path);
            continue;
        }
        const QStringList inside = playableFilesIn(info.absoluteFilePath());
        if (inside.isEmpty())
            emptyFolders.append(info.absoluteFilePath());
        files.append(inside);
    }

    const QSet<QString> listed = append ? canonicalPaths(playlistPaths) : QSet<QString>();
    QSet<QString> batched;
    QStringList batch;
    bool duplicate = false;
    for (const QString &path : std::as_const(files)) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        const QString canonical = info.canonicalFilePath();
        if (listed.contains(canonical)) {
            duplicate = true;
            continue;
        }
        if (batched.contains(canonical))
            continue;
        if (!canonical.isEmpty())
            batched.insert(canonical);
        batch.append(info.absoluteFilePath());
    }

    if (!batch.isEmpty()) {
        sortNaturally(batch);
        if (!append)
            clearPlaylistRows();
        const int firstNew = playlistPaths.size();
        for (const QString &path : std::as_const(batch))
            appendPlaylistRow(path);
        if (!append)
            playIndex(0, -1);
        else if (currentIndex == -1)
            playIndex(firstNew, -1);
    }

    if (duplicate) {
        playlistNotice->setText(text(QStringLiteral("playlist.duplicate")));
        playlistNotice->show();
        layoutOverlays();
        noticeTimer.start();
    }
    // Said after any playback has started, which would hide it again.
    if (!emptyFolders.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(emptyFolders.first());
        showStatusText(text(QStringLiteral("playlist.folderEmpty")).arg(displayName(folder)));
    }
}

bool PlayerWindow::isReadableFile(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

void PlayerWindow::insertPlaylistRow(int row, const QString &path)
{
    playlistPaths.insert(row, path);
    auto *item = new QListWidgetItem(displayName(QFileInfo(path).fileName()));
    item->setData(Qt::ToolTipRole, displayName(path));
    item->setData(Qt::UserRole, EncryptedDevice::hasMarker(path));
    item->setData(Qt::SizeHintRole, QSize(0, 78));
    playlist->insertItem(row, item);
}

void PlayerWindow::removePlaylistRow(int row)
{
    playlistPaths.removeAt(row);
    delete playlist->takeItem(row);
}

void PlayerWindow::clearPlaylistRows()
{
    playlistPaths.clear();
    playlist->clear();
}

void PlayerWindow::appendPlaylistRow(const QString &path)
{
    insertPlaylistRow(int(playlistPaths.size()), path);
}

QStringList PlayerWindow::localFiles(const QMimeData *mime)
{
    QStringList files;
    const auto urls = mime->urls();
    for (const QUrl &url : urls) {
        const QString file = fileOrFolder(url.toLocalFile());
        if (!file.isEmpty())
            files.append(file);
    }
    if (!files.isEmpty())
        return files;

    const QString macFormat = QStringLiteral("public.file-url");
    if (mime->hasFormat(macFormat)) {
        const QUrl url = QUrl::fromEncoded(mime->data(macFormat).trimmed(), QUrl::TolerantMode);
        const QString file = fileOrFolder(url.toLocalFile());
        if (!file.isEmpty())
            return {file};
    }

    if (mime->hasText()) {
        const QString textValue = mime->text().trimmed();
        const QString file = fileOrFolder(textValue.startsWith(QLatin1String("file:"))
                                             ? QUrl(textValue).toLocalFile()
                                             : textValue);
        if (!file.isEmpty())
            return {file};
    }
    return {};
}

bool PlayerWindow::dropFiles(const QMimeData *mime, const QPoint &globalPos)
{
    const QStringList files = localFiles(mime);
    if (files.isEmpty())
        return false;

    if (playlistPanel->isVisible() && playlistPanel->rect().contains(playlistPanel->mapFromGlobal(globalPos))) {
        openFiles(files, true);
    } else if (files.size() == 1 && !playlistPaths.isEmpty() && EncryptedDevice::hasMarker(files.first())) {
        // A single container dropped on the video joins the list and plays at
        // once; the rest of the playlist stays.
        const int count = playlistPaths.size();
        const int previous = currentIndex;
        openFiles(files, true);
        if (previous != -1 && playlistPaths.size() > count)
            playIndex(count, -1);
    } else {
        openFiles(files, false);
    }
    return true;
}

void PlayerWindow::playIndex(int index, qint64 positionMs)
{
    if (index < 0 || busy || index >= playlistPaths.size())
        return;

    clickTimer.stop();
    const auto job = beginPlaylistJob();
    noticeTimer.stop();
    playlistNotice->hide();

    currentIndex = index;
    resumePositionMs = positionMs;
    playlist->setCurrentRow(index);

    resetPreview();
    unloadPlayback();
    resetTimeDisplay();
    hideStatus();
    emptyState->hide();
    updateWindowTitle();

    // Without a media backend (none installed, or QT_MEDIA_BACKEND names a
    // missing one) the player stays silent; the backend's own words for a
    // file that has gone mean little to a user.
    const QString path = playlistPaths.at(index);
    const QString unplayable = !playbackPlayer->isAvailable() ? QStringLiteral("status.noMediaBackend")
        : !isReadableFile(path)                               ? QStringLiteral("status.fileUnavailable")
                                                              : QString();
    if (!unplayable.isEmpty()) {
        statusKey = unplayable;
        statusDetail = text(statusKey);
        showStatus();
        return;
    }
    // Tested on the file as it is now: the row's flag may be stale.
    if (EncryptedDevice::hasMarker(path)) {
        if (!loadEncryptedEntry(path))
            return;
    } else {
        playbackPlayer->setSource(QUrl::fromLocalFile(path));
    }
    // A resume position is applied, and play started, once the medium has loaded.
    if (positionMs < 0)
        playbackPlayer->play();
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
    dialog.setNameFilters({text(QStringLiteral("dialog.mediaFiles")), text(QStringLiteral("dialog.allFiles"))});
    if (dialog.exec() == QDialog::Accepted)
        openFiles(dialog.selectedFiles(), append);
}

void PlayerWindow::clearPlaylist()
{
    if (busy)
        return;
    clearPlaylistRows();
    resetPlayback();
}

void PlayerWindow::removeEntry(int row)
{
    if (busy || row < 0 || row >= playlistPaths.size())
        return;
    const int current = currentIndex;
    removePlaylistRow(row);
    if (row == current) {
        // The entry that moved into the row plays; none left means empty.
        if (row < playlistPaths.size())
            playIndex(row, -1);
        else
            resetPlayback();
        return;
    }
    if (row < current)
        --currentIndex;
    playlist->setCurrentRow(currentIndex);
}

void PlayerWindow::showPlaylistMenu(const QPoint &pos)
{
    if (busy)
        return;
    const int row = playlist->row(playlist->itemAt(pos));
    const bool isRow = row >= 0;
    const bool encrypted = isRow && EncryptedDevice::hasMarker(playlistPaths.at(row));

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("playlistContextMenu"));
    QAction *remove = menu.addAction(text(QStringLiteral("playlist.remove")));
    QAction *clear = menu.addAction(text(QStringLiteral("playlist.clear")));
    menu.addSeparator();
    QAction *encrypt = menu.addAction(text(QStringLiteral("playlist.encrypt")));
    QAction *decrypt = menu.addAction(text(QStringLiteral("playlist.decrypt")));
    QAction *verify = menu.addAction(text(QStringLiteral("playlist.verify")));
    menu.addSeparator();
    menu.addAction(addToPlaylistAction);
    remove->setEnabled(isRow);
    clear->setEnabled(!playlistPaths.isEmpty());
    encrypt->setEnabled(isRow && !encrypted);
    decrypt->setEnabled(isRow && encrypted);
    verify->setEnabled(isRow && encrypted);
    connect(remove, &QAction::triggered, this, [this, row] { removeEntry(row); });
    connect(clear, &QAction::triggered, this, &PlayerWindow::clearPlaylist);
    connect(encrypt, &QAction::triggered, this, [this, row] { processPlaylistFile(row, true); });
    connect(decrypt, &QAction::triggered, this, [this, row] { processPlaylistFile(row, false); });
    connect(verify, &QAction::triggered, this, [this, row] { verifyPlaylistFile(row); });

    const ModalHold hold(this);
    menu.exec(playlist->viewport()->mapToGlobal(pos));
}
