#include "subtitlepainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace subtitlepainter {

int pixelSize(int pictureHeight)
{
    // About 5.5 % of the picture, as a film's own subtitles are; a floor
    // keeps a thumbnail-sized window readable.
    return std::max(14, qRound(pictureHeight * 0.055));
}

QRect textArea(const QRect &picture, const QRect &canvas, int bottomInset)
{
    // A safe margin of 5 % of the height below, 5 % of the width at the
    // sides, as television titles keep; the inset wins when it reaches
    // higher (the floating controls).
    const int side = picture.width() / 20;
    const int bottom = std::min(picture.bottom() - picture.height() / 20, canvas.bottom() - bottomInset);
    return QRect(QPoint(picture.left() + side, picture.top()), QPoint(picture.right() - side, bottom));
}

void paint(QPainter &painter, const QRect &picture, const QRect &canvas, int bottomInset, const QString &text)
{
    if (text.isEmpty() || picture.isEmpty())
        return;
    const QRect area = textArea(picture, canvas, bottomInset);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QFont font = painter.font();
    font.setPixelSize(pixelSize(picture.height()));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);

    // Long lines wrap at word boundaries to the area's width; the last
    // line sits on the area's bottom.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString rest = line.trimmed();
        while (!rest.isEmpty()) {
            int cut = rest.size();
            while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > area.width()) {
                const int space = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
                cut = space > 0 ? space : cut - 1;
            }
            cut = std::max(cut, 1);
            lines << rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
    }
    QPainterPath path;
    const qreal lineHeight = metrics.lineSpacing();
    qreal baseline = area.bottom() - metrics.descent() - (lines.size() - 1) * lineHeight;
    for (const QString &line : std::as_const(lines)) {
        const qreal x = area.left() + (area.width() - metrics.horizontalAdvance(line)) / 2;
        path.addText(QPointF(x, baseline), font, line);
        baseline += lineHeight;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline keeps white text readable on a white picture.
    painter.strokePath(path, QPen(QColor(0, 0, 0, 230), std::max(2.0, font.pixelSize() / 8.0), Qt::SolidLine,
                                  Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
    painter.restore();
}

} // namespace subtitlepainter
