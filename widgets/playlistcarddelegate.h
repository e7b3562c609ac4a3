#pragma once

#include <QStyledItemDelegate>

// Draws each playlist row as a 78-pixel card: background by state, a
// separator, an icon (diamond for encrypted entries, play triangle for plain
// ones), the file name elided in the middle, a type caption and, along its
// foot, a line for the part already watched. It reads the name from
// Qt::DisplayRole, the container flag from PlaylistRole::Container and the
// watched part from PlaylistRole::Watched, whether it is on a server from
// PlaylistRole::Remote.
class PlaylistCardDelegate : public QStyledItemDelegate
{
public:
    explicit PlaylistCardDelegate(QObject *parent = nullptr);
    ~PlaylistCardDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Captions under the names; written by the window on each retranslation.
    QString encryptedTypeText;
    QString normalTypeText;
    QString remoteEncryptedTypeText;
    QString remoteTypeText;

private:
    const QString &caption(bool encrypted, bool remote) const;
};
