#include "mediafiledialog.h"

#include <QFileInfo>

#include <algorithm>

MediaFileDialog::MediaFileDialog(QWidget *parent, const QString &caption)
    : QFileDialog(parent, caption)
{
    setFileMode(QFileDialog::ExistingFiles);
    // Only Qt's own dialog lets a folder be chosen among files, and only it
    // takes the window's look.
    setOption(QFileDialog::DontUseNativeDialog);
}

MediaFileDialog::~MediaFileDialog() = default;

void MediaFileDialog::accept()
{
    const QStringList chosen = selectedFiles();
    const bool hasFolder =
        std::any_of(chosen.cbegin(), chosen.cend(), [](const QString &path) { return QFileInfo(path).isDir(); });
    if (hasFolder) {
        // The base class would only enter the folder.
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}
