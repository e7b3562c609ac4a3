/*
 * Holds the playlist as a list of entries plus one current row, and works out from these what
 * views show and what plays next. Input passes through filesInDrop and expandFolders, which only
 * produce path lists; addFiles then filters, sorts and appends them, with entryFor building each
 * entry. Edits are announced to views first, and the current row is corrected after the list has
 * changed, so that its range check sees the new size. The choice of a next or previous row changes
 * nothing: it takes effect when setCurrentRow is called.
 */
#include "playlistmodel.h"

#include "encrypteddevice.h"
#include "mediatypes.h"
#include "playlistroles.h"
#include "remotelocation.h"
#include "resumepositions.h"
#include "widgettext.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Two paths name the same file when their canonical paths are equal; a file
// that has disappeared has no canonical path and matches nothing. Two
// locations on a server are the same when they are equal but for credentials.
QString canonicalOf(const QString &path)
{
    return remotelocation::isRemote(path) ? remotelocation::shown(path) : QFileInfo(path).canonicalFilePath();
}

QSet<QString> canonicalPaths(const QStringList &paths)
{
    QSet<QString> canonical;
    for (const QString &path : paths)
        canonical.insert(canonicalOf(path));
    // Files that have disappeared all yield the empty string; left in the set, it would make any
    // path without a canonical form count as listed.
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
    // A location's name is compared decoded, as it is shown.
    const auto nameOf = [](const QString &path) {
        return remotelocation::isRemote(path) ? remotelocation::fileName(path) : QFileInfo(path).fileName();
    };
    // The tie-break makes the result independent of the input order: /a/clip.mp4 comes before
    // /b/clip.mp4 whichever was given first.
    std::sort(paths.begin(), paths.end(), [&collator, &nameOf](const QString &a, const QString &b) {
        const int order = collator.compare(nameOf(a), nameOf(b));
        return order != 0 ? order < 0 : a < b;
    });
}

// What a drop may carry: files, and folders whose media expandFolders adds.
QString fileOrFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isDir() ? path : QString();
}

// Media named as the open dialog lists them, and containers whatever their name.
bool isPlayable(const QFileInfo &file)
{
    return MediaTypes::hasMediaExtension(file.fileName()) || EncryptedDevice::hasMarker(file.filePath());
}

// The media files directly inside a folder; its subfolders are not entered.
QStringList playableFilesIn(const QString &folder)
{
    QStringList files;
    // Without QDir::Hidden in the filter, hidden files are left out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo &entry : entries) {
        if (isPlayable(entry))
            files.append(entry.absoluteFilePath());
    }
    return files;
}

} // namespace

PlaylistModel::PlaylistModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PlaylistModel::setPositions(ResumePositions *source)
{
    positions = source;
    connect(positions, &ResumePositions::changed, this, [this] {
        // An empty list has no last row to name, hence the guard. Only the Watched role is
        // announced, as nothing else depends on the kept positions.
        if (!entries.isEmpty())
            emit dataChanged(index(0), index(rowCount() - 1), {PlaylistRole::Watched});
    });
}

int PlaylistModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is always a row, has no children.
    return parent.isValid() ? 0 : int(entries.size());
}

QVariant PlaylistModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !contains(index.row()))
        return {};
    const Entry &entry = entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.name;
    case Qt::ToolTipRole:
        return displayName(remotelocation::isRemote(entry.path) ? remotelocation::shown(entry.path) : entry.path);
    case PlaylistRole::Container:
        return entry.container;
    case PlaylistRole::Remote:
        return remotelocation::isRemote(entry.path);
    case PlaylistRole::Watched: {
        // No position store and nothing kept both end as -1 and give views an invalid QVariant,
        // which they can tell from a real fraction.
        const qreal watched = positions ? positions->watchedFraction(entry.path) : -1;
        return watched < 0 ? QVariant() : QVariant(watched);
    }
    default:
        return {};
    }
}

void PlaylistModel::setContainer(int row, bool container)
{
    if (!contains(row) || entries.at(row).container == container)
        return;
    entries[row].container = container;
    emit dataChanged(index(row), index(row), {PlaylistRole::Container});
}

QString PlaylistModel::path(int row) const
{
    return contains(row) ? entries.at(row).path : QString();
}

QStringList PlaylistModel::paths() const
{
    QStringList all;
    all.reserve(entries.size());
    for (const Entry &entry : entries)
        all.append(entry.path);
    return all;
}

bool PlaylistModel::contains(int row) const
{
    return row >= 0 && row < entries.size();
}

int PlaylistModel::rowOf(const QString &path) const
{
    const QString canonical = canonicalOf(path);
    // Without this exit a missing file would match the first listed file that is missing too,
    // since both canonical forms are empty.
    if (canonical.isEmpty())
        return -1;
    for (int row = 0; row < entries.size(); ++row) {
        if (canonicalOf(entries.at(row).path) == canonical)
            return row;
    }
    return -1;
}

int PlaylistModel::currentRow() const
{
    return current;
}

void PlaylistModel::setCurrentRow(int row)
{
    // Setting the same row again emits nothing. removeEntry therefore cannot use this method when
    // a different entry moves into the current row.
    if ((row != -1 && !contains(row)) || row == current)
        return;
    current = row;
    emit currentRowChanged(current);
}

QString PlaylistModel::currentName() const
{
    return contains(current) ? entries.at(current).name : QString();
}

int PlaylistModel::nextRow() const
{
    if (entries.isEmpty())
        return -1;
    // Shuffling needs a current entry to start from. Without one, current is -1 and the next test
    // yields row 0, the top of the list.
    if (shuffling && contains(current))
        return shuffledNeighbour(true);
    if (contains(current + 1))
        return current + 1;
    return repeatMode == Repeat::All ? 0 : -1;
}

int PlaylistModel::previousRow() const
{
    if (!contains(current))
        return -1;
    if (shuffling)
        return shuffledNeighbour(false);
    if (current > 0)
        return current - 1;
    return repeatMode == Repeat::All ? int(entries.size()) - 1 : -1;
}

int PlaylistModel::rowAfterEnd() const
{
    return repeatMode == Repeat::One && contains(current) ? current : nextRow();
}

// Finds the neighbour in one scan without sorting. The caller must have checked that current is a
// row.
int PlaylistModel::shuffledNeighbour(bool forward) const
{
    // Swapping the comparison lets the same scan serve both directions. With keys 40, 10, 30 and
    // row 1 current, forward finds row 2 (30 is the smallest key above 10). Backward finds no key
    // below 10, so nearest stays -1 and wrap ends on row 0 (key 40), which is returned only under
    // Repeat::All.
    const auto before = [forward](quint32 a, quint32 b) { return forward ? a < b : a > b; };
    const quint32 key = entries.at(current).shuffleKey;
    int nearest = -1;
    int wrap = -1; // the first (or last) of the whole order
    for (int row = 0; row < entries.size(); ++row) {
        if (row == current)
            continue;
        const quint32 other = entries.at(row).shuffleKey;
        if (before(key, other) && (nearest < 0 || before(other, entries.at(nearest).shuffleKey)))
            nearest = row;
        if (wrap < 0 || before(other, entries.at(wrap).shuffleKey))
            wrap = row;
    }
    if (nearest >= 0)
        return nearest;
    if (repeatMode != Repeat::All)
        return -1;
    // A list of one repeats that one.
    return wrap >= 0 ? wrap : current;
}

void PlaylistModel::setRepeat(Repeat repeat)
{
    if (repeat == repeatMode)
        return;
    repeatMode = repeat;
    emit repeatChanged(repeat);
}

void PlaylistModel::setShuffle(bool shuffle)
{
    if (shuffle == shuffling)
        return;
    shuffling = shuffle;
    if (shuffling) {
        // bounded excludes its upper limit, so dealt keys run from 1 to 0xfffffffe. That keeps 0
        // free for the current entry, which thus comes before all others.
        for (Entry &entry : entries)
            entry.shuffleKey = QRandomGenerator::global()->bounded(1u, 0xffffffffu);
        // The order starts where the user is.
        if (contains(current))
            entries[current].shuffleKey = 0;
    }
    emit shuffleChanged(shuffle);
}

PlaylistModel::Addition PlaylistModel::addFiles(const QStringList &files, bool append)
{
    Addition addition;
    // When the list is being replaced, nothing counts as listed, so files already in it can be
    // taken again.
    const QSet<QString> listed = append ? canonicalPaths(paths()) : QSet<QString>();
    QSet<QString> batched;
    QStringList batch;
    for (const QString &file : files) {
        const bool remote = remotelocation::isRemote(file);
        const QFileInfo info(file);
        if (!remote && !info.isFile())
            continue;
        const QString canonical = canonicalOf(file);
        if (listed.contains(canonical)) {
            addition.duplicate = true;
            continue;
        }
        // A repeat within the batch is skipped without setting duplicate, which reports only files
        // the list already held.
        if (batched.contains(canonical))
            continue;
        // An empty canonical path identifies nothing; recording it would make the next such file
        // look like a repeat.
        if (!canonical.isEmpty())
            batched.insert(canonical);
        batch.append(remote ? file.trimmed() : info.absoluteFilePath());
    }
    // This has to stay ahead of clear(), or a batch with nothing usable would wipe the old list.
    // firstRow is still -1 here.
    if (batch.isEmpty())
        return addition;

    sortNaturally(batch);
    if (!append)
        clear();
    addition.firstRow = int(entries.size());
    // The last row is inclusive: two files added to three entries announce rows 3 to 4. Rows added
    // at the end leave the current row where it is.
    beginInsertRows(QModelIndex(), addition.firstRow, addition.firstRow + int(batch.size()) - 1);
    for (const QString &file : std::as_const(batch))
        entries.append(entryFor(file));
    endInsertRows();
    return addition;
}

void PlaylistModel::insertEntry(int row, const QString &path)
{
    // A row out of range is pulled in: -1 inserts at the top, and one past the end appends.
    row = std::clamp(row, 0, int(entries.size()));
    beginInsertRows(QModelIndex(), row, row);
    entries.insert(row, entryFor(path));
    endInsertRows();
    // Inserting at row 2 while row 2 is current makes 3 current, so the same entry stays current.
    // With none current, -1 is below any clamped row and stays.
    if (current >= row)
        setCurrentRow(current + 1);
}

void PlaylistModel::appendEntry(const QString &path)
{
    insertEntry(int(entries.size()), path);
}

void PlaylistModel::removeEntry(int row)
{
    if (!contains(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    entries.removeAt(row);
    endRemoveRows();
    // Removing row 1 while 4 is current makes 3 current. Removing the current row keeps its number
    // if an entry follows; with three entries and row 2 removed, contains(2) fails and current
    // becomes -1.
    if (row < current) {
        setCurrentRow(current - 1);
    } else if (row == current) {
        // Another entry, or none, is current now, even where the row stays.
        current = contains(row) ? row : -1;
        emit currentRowChanged(current);
    }
}

void PlaylistModel::clear()
{
    beginResetModel();
    entries.clear();
    endResetModel();
    // Comes after the reset, so slots of currentRowChanged find the list already empty.
    setCurrentRow(-1);
}

PlaylistModel::Entry PlaylistModel::entryFor(const QString &path)
{
    // A new entry takes a random place in the shuffled order, after the
    // current one.
    // A location on a server is not read before it plays.
    const bool remote = remotelocation::isRemote(path);
    // The values follow the order of Entry's fields. A remote entry starts with container false
    // until setContainer says otherwise, and the shuffle key is never 0, the value setShuffle
    // gives the current entry.
    return {path, !remote && EncryptedDevice::hasMarker(path),
            displayName(remote ? remotelocation::fileName(path) : QFileInfo(path).fileName()),
            QRandomGenerator::global()->bounded(1u, 0xffffffffu)};
}

QStringList PlaylistModel::expandFolders(const QStringList &paths, QStringList &emptyFolders)
{
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Whatever is not a folder passes through unchecked, remote locations and missing files
        // included; addFiles sorts those out.
        if (!info.isDir()) {
            files.append(path);
            continue;
        }
        const QStringList inside = playableFilesIn(info.absoluteFilePath());
        if (inside.isEmpty())
            emptyFolders.append(info.absoluteFilePath());
        files.append(inside);
    }
    return files;
}

QStringList PlaylistModel::filesInDrop(const QMimeData *mime)
{
    QStringList files;
    const auto urls = mime->urls();
    for (const QUrl &url : urls) {
        // toLocalFile gives an empty string for a URL that is not a local file, and fileOrFolder
        // then drops it.
        const QString file = remotelocation::isRemote(url.toString()) ? url.toString() : fileOrFolder(url.toLocalFile());
        if (!file.isEmpty())
            files.append(file);
    }
    if (!files.isEmpty())
        return files;

    // The fallbacks run only if no URL was usable, and each yields at most one path.
    const QString macFormat = QStringLiteral("public.file-url");
    if (mime->hasFormat(macFormat)) {
        const QUrl url = QUrl::fromEncoded(mime->data(macFormat).trimmed(), QUrl::TolerantMode);
        const QString file = fileOrFolder(url.toLocalFile());
        if (!file.isEmpty())
            return {file};
    }

    if (mime->hasText()) {
        const QString textValue = mime->text().trimmed();
        if (remotelocation::isRemote(textValue))
            return {textValue};
        const QString file = fileOrFolder(textValue.startsWith(QLatin1String("file:"))
                                             ? QUrl(textValue).toLocalFile()
                                             : textValue);
        if (!file.isEmpty())
            return {file};
    }
    return {};
}
