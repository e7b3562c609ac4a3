// Subtitles: reading their files, adding one, the video's context menu and
// the room the floating controls take.
#include "playerwindow.h"

#include "dialoglook.h"
#include "encrypteddevice.h"
#include "subtitlefile.h"
#include "subtitlemenu.h"
#include "subtitles.h"
#include "videocanvas.h"

#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>

#include <memory>

namespace {

// A film's subtitles are a few hundred kilobytes; anything far larger is
// no subtitle file, and is not read into memory.
constexpr qint64 largestSubtitleFile = 32 * 1024 * 1024;

// The stated size is checked first, to refuse a large file without reading it. The read then asks
// for one byte more than the limit, so data beyond what size() told is noticed too: exactly
// 33554432 bytes pass, 33554433 give nullopt.
std::optional<QByteArray> readAllBounded(QIODevice &device)
{
    if (device.size() > largestSubtitleFile)
        return std::nullopt;
    QByteArray bytes = device.read(largestSubtitleFile + 1);
    if (bytes.size() > largestSubtitleFile)
        return std::nullopt;
    return bytes;
}

} // namespace

// Gives nullopt when the file cannot be opened, is too large, or is a container that was not
// unlocked or holds something else. An empty file is no failure: it gives an empty array.
std::optional<QByteArray> PlayerWindow::readSubtitleFile(const QString &path)
{
    if (!EncryptedDevice::hasMarker(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return readAllBounded(file);
    }
    const std::unique_ptr<EncryptedDevice> device(askEncryptedPassword(path, fileUnlock(path)));
    // A container is a subtitle file only when its stored name says so.
    if (!device || !subtitlefile::hasSubtitleExtension(device->originalName()))
        return std::nullopt;
    return readAllBounded(*device);
}

void PlayerWindow::chooseSubtitleFile()
{
    const ModalHold hold(this, ModalHold::Resume);
    QFileDialog dialog(this, text(QStringLiteral("menu.addSubtitleFile")));
    applyDialogLook(&dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // Each extension is offered plain and as a container: srt would give *.srt and *.srt.lockclip.
    for (const QString &extension : subtitlefile::extensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.%1.lockclip").arg(extension);
    dialog.setNameFilters({text(QStringLiteral("dialog.subtitleFiles")) + QStringLiteral(" (")
                               + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
                           text(QStringLiteral("dialog.allFiles"))});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (subtitles->addFile(dialog.selectedFiles().constFirst()))
        flashStatus(text(QStringLiteral("status.subtitles")).arg(subtitleMenu->choiceName()));
    else
        flashStatus(text(QStringLiteral("status.subtitleUnreadable")));
}

void PlayerWindow::showVideoMenu(const QPoint &pos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("videoContextMenu"));
    // addMenu() does not take ownership, so the subtitle menu outlives this temporary one.
    menu.addMenu(subtitleMenu->menu());
    menu.exec(videoSurface->mapToGlobal(pos));
}

void PlayerWindow::updateSubtitleInset()
{
    const bool floating = isFullScreen() && controls->isVisible();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a surface covering rows
    // 0 to 1079 with controls at 1000 gives an inset of 80. Both positions must be in the same
    // parent's coordinates.
    videoSurface->setSubtitleBottomInset(floating ? videoSurface->geometry().bottom() - controls->y() + 1 : 0);
}
