/*
 * Paints a playlist row straight from its model index, keeping nothing between rows but the
 * caption texts. The fixed offsets in paint rely on the height that sizeHint reports. Drawing runs
 * from back to front: background, separator, icon, name, caption and last the watched line, which
 * lies over the separator.
 */
#include "playlistcarddelegate.h"

#include "playlistroles.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

PlaylistCardDelegate::PlaylistCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

PlaylistCardDelegate::~PlaylistCardDelegate() = default;

const QString &PlaylistCardDelegate::caption(bool encrypted, bool remote) const
{
    if (remote)
        return encrypted ? remoteEncryptedTypeText : remoteTypeText;
    return encrypted ? encryptedTypeText : normalTypeText;
}

QSize PlaylistCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 78);
}

void PlaylistCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QRect r = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Selection wins over hovering, so a selected row looks the same under the mouse.
    if (selected) {
        painter->fillRect(r, QColor(0x19, 0x44, 0x57));
        // Both corners are inclusive, which makes the strip 3 pixels wide.
        painter->fillRect(QRect(QPoint(r.left(), r.top()), QPoint(r.left() + 2, r.bottom())),
                          QColor(0x6f, 0xed, 0xeb));
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        painter->fillRect(r, QColor(0x14, 0x34, 0x45));
    } else {
        painter->fillRect(r, QColor(0x0c, 0x21, 0x31));
    }

    QColor separator(0x39, 0x62, 0x75);
    separator.setAlpha(105);
    painter->setPen(QPen(separator, 0, Qt::SolidLine));
    painter->drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));

    const bool encrypted = index.model() && index.data(PlaylistRole::Container).toBool();
    const qreal cx = r.left() + 20;
    const qreal cy = (r.top() + r.bottom()) / 2 - 2;
    const QColor accent(0x82, 0xea, 0xeb);
    painter->setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (encrypted) {
        const QPointF diamond[] = {{cx, cy - 9}, {cx + 9, cy}, {cx, cy + 9}, {cx - 9, cy}};
        painter->setBrush(accent);
        painter->drawPolygon(diamond, 4, Qt::OddEvenFill);
    } else {
        const QPointF triangle[] = {{cx - 5, cy - 9}, {cx + 8, cy}, {cx - 5, cy + 9}};
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(triangle, 3, Qt::OddEvenFill);
    }

    QFont font = option.font;
    font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    painter->setFont(font);
    painter->setPen(selected ? QColor(0xf1, 0xfd, 0xff) : QColor(0xbb, 0xd7, 0xe2));
    // Text starts 42 pixels in and ends 12 before the right edge: a row 300 wide leaves 299 - 53 =
    // 246. The floor keeps a very narrow row from giving a negative width.
    const int available = std::max(0, r.right() - r.left() - 53);
    // Measured with the weight set above, since the demi-bold name of a selected row may need
    // eliding sooner.
    const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideMiddle, available);
    painter->drawText(QRect(r.left() + 42, r.top() + 17, available, 23), Qt::AlignVCenter, name);

    // A pixel-sized font reports -1 points, which the lower bound turns into 8.
    font.setWeight(QFont::Normal);
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
    painter->setFont(font);
    painter->setPen(QColor(0x89, 0xb1, 0xbe));
    painter->drawText(QRect(r.left() + 42, r.top() + 43, available, 20), Qt::AlignVCenter,
                      caption(encrypted, index.data(PlaylistRole::Remote).toBool()));

    // What was already watched: a thin line along the card's foot.
    const QVariant watched = index.data(PlaylistRole::Watched);
    if (watched.isValid()) {
        // Clamping keeps the line inside the row: 0.5 of 300 pixels gives 150, and 1.2 gives 300.
        const int width = int(r.width() * std::clamp(watched.toReal(), 0.0, 1.0));
        painter->fillRect(QRect(r.left(), r.bottom() - 1, width, 2), accent);
    }

    painter->restore();
}
