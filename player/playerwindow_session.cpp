#include "playerwindow.h"

#include "playback.h"
#include "playlistmodel.h"
#include "remotelocation.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

void PlayerWindow::closeEvent(QCloseEvent *event)
{
    // A source switch or an encrypt/decrypt operation must finish first.
    if (busy) {
        event->ignore();
        return;
    }
    clickTimer.stop();
    restoreCursor();

    // Credentials in a location are for its requests only, never saved.
    QStringList files = playlistModel->paths();
    for (QString &path : files) {
        if (remotelocation::isRemote(path))
            path = remotelocation::shown(path);
    }
    settings->setValue(QStringLiteral("session/files"), files);
    settings->setValue(QStringLiteral("session/index"), playlistModel->currentRow());
    settings->setValue(QStringLiteral("session/positionMs"), nowPlaying->position());
    leaveCurrentEntry();
    settings->sync();

    // Each player gets an empty source before its device is deleted.
    resetPreview();
    unloadPlayback();
    QWidget::closeEvent(event);
}

void PlayerWindow::restoreSession()
{
    const QStringList saved = settings->value(QStringLiteral("session/files")).toStringList();
    QStringList kept;
    for (const QString &path : saved) {
        if ((remotelocation::isRemote(path) || QFileInfo(path).isFile()) && !kept.contains(path))
            kept.append(path);
    }
    if (kept.isEmpty())
        return;
    for (const QString &path : std::as_const(kept))
        playlistModel->appendEntry(path);

    const int index = settings->value(QStringLiteral("session/index"), 0).toInt();
    if (index < 0)
        return;
    // The index names an entry of the saved list; files before it may have
    // gone since, so it is resolved to its path and that path's new row.
    // When the entry itself is gone, nothing is opened.
    const int row = kept.indexOf(saved.at(std::min(index, int(saved.size()) - 1)));
    if (row < 0)
        return;
    const qint64 position = std::max<qint64>(0, settings->value(QStringLiteral("session/positionMs"), 0).toLongLong());
    playIndex(row, position);
}
