#include "mediafiledialog.h"

#include "encrypteddevice.h"
#include "mediatypes.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace {

// The dialog's files as its name filter admits them, and besides them the
// containers that filter would leave out: a container is known by its magic,
// not its name. The source model only greys out what its filter does not
// admit, so that this proxy sees every file and decides.
class ContainerAwareFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // A greyed-out file that passes is a container: it can be chosen.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
        if (flags & Qt::ItemIsEnabled)
            return flags;
        return flags | Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // The file system model sorts folders first; keep its order.
    void sort(int column, Qt::SortOrder order) override { sourceModel()->sort(column, order); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (sourceModel()->flags(index) & Qt::ItemIsEnabled)
            return true;
        const auto *files = static_cast<const QFileSystemModel *>(sourceModel());
        return !files->isDir(index) && EncryptedDevice::hasMarker(files->filePath(index));
    }
};

} // namespace

MediaFileDialog::MediaFileDialog(QWidget *parent, const QString &caption)
    : QFileDialog(parent, caption)
{
    setFileMode(QFileDialog::ExistingFiles);
    // Only Qt's own dialog lets a folder be chosen among files, and only it
    // takes the window's look.
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new ContainerAwareFilter(this));
    if (auto *files = qobject_cast<QFileSystemModel *>(proxyModel()->sourceModel()))
        files->setNameFilterDisables(true);
}

MediaFileDialog::~MediaFileDialog() = default;

void MediaFileDialog::setMediaFilters(const QString &mediaLabel, const QString &allFilesLabel)
{
    const QString patterns = MediaTypes::namePatterns().join(QLatin1Char(' '));
    setNameFilters({QStringLiteral("%1 (%2)").arg(mediaLabel, patterns), allFilesLabel});
}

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
