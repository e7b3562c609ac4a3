#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

class QMimeData;
class ResumePositions;

// The playlist: its entries in order and the row that is current (the one
// playing or loaded), or -1. It decides the order new files take, which of
// them are already listed, and which entry plays next (repeat and shuffle);
// starting it is the window's business.
class PlaylistModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Repeat { Off, One, All };
    Q_ENUM(Repeat)

    // What one batch of files did to the list.
    struct Addition
    {
        int firstRow = -1; // the first new row; -1 when nothing was added
        bool duplicate = false; // a file was left out because it was listed already
    };

    explicit PlaylistModel(QObject *parent = nullptr);
    // Where the watched parts come from; the rows follow its changes.
    void setPositions(ResumePositions *positions);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the file name; tool tip: the path, or the location without
    // credentials (both made safe to show);
    // PlaylistRole::Container: whether the file was a container when listed,
    // or a location on a server when it was opened;
    // PlaylistRole::Remote: whether it is a location on a server;
    // PlaylistRole::Watched: the part of it watched, as positions keeps it.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QString path(int row) const;
    QStringList paths() const;
    // Whether the row exists.
    bool contains(int row) const;
    // A location on a server is known to be a container once it is read.
    void setContainer(int row, bool container);
    // The row that lists the same file as path (by its canonical path), or -1.
    int rowOf(const QString &path) const;

    int currentRow() const;
    // -1, or a row of the list; anything else is ignored.
    void setCurrentRow(int row);
    // The current entry's file name as it is shown; empty when none is current.
    QString currentName() const;
    // The entries that play after and before the current one on Next and
    // Previous, in shuffled order when shuffling; -1 for none. The list wraps
    // around only when it repeats as a whole.
    int nextRow() const;
    int previousRow() const;
    // What plays when the current medium ends: itself again when repeating
    // one, otherwise the next row.
    int rowAfterEnd() const;

    Repeat repeat() const { return repeatMode; }
    void setRepeat(Repeat repeat);
    bool shuffle() const { return shuffling; }
    // Turning it on deals a new order that starts at the current entry.
    void setShuffle(bool shuffle);

    // The files of a batch, in natural order of their names (clip2 before
    // clip10, case ignored), as absolute paths, and locations on a server
    // (remotelocation) as given. Only existing files and such locations are
    // taken; a file already listed (when appending) or twice in the batch
    // is taken once. Replacing empties the list first, unless nothing of the
    // batch is taken.
    Addition addFiles(const QStringList &files, bool append);
    // One entry, as the list keeps it; a current row at or after it moves down.
    void insertEntry(int row, const QString &path);
    void appendEntry(const QString &path);
    // A current row after it moves up; the removed row itself, when current,
    // hands over to the entry that moves into it, or to none.
    void removeEntry(int row);
    void clear();

    // A folder stands for the media files directly inside it (by the
    // extensions of MediaTypes, and containers whatever their name); the
    // folders that hold none are added to emptyFolders.
    static QStringList expandFolders(const QStringList &paths, QStringList &emptyFolders);
    // The local files and folders a drop carries, and locations on a server:
    // its URLs, else a macOS file URL, else a path or a URL as text. Names of
    // nothing that exists are dropped.
    static QStringList filesInDrop(const QMimeData *mime);

signals:
    void currentRowChanged(int row);
    void repeatChanged(PlaylistModel::Repeat repeat);
    void shuffleChanged(bool shuffle);

private:
    // Per-entry state lives here.
    struct Entry
    {
        QString path;
        bool container = false;
        QString name;
        // The entry's place in the shuffled order: rows play by rising key.
        quint32 shuffleKey = 0;
    };
    static Entry entryFor(const QString &path);
    // The row whose shuffle key comes next after (or before) the current
    // one's, wrapping around when the whole list repeats.
    int shuffledNeighbour(bool forward) const;

    QList<Entry> entries;
    ResumePositions *positions = nullptr;
    int current = -1;
    Repeat repeatMode = Repeat::Off;
    bool shuffling = false;
};
