#include "subtitlepainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

int SubtitlePainter::pixelSize(int pictureHeight)
{
    // About 5.5 % of the picture, as a film's own subtitles are; a floor
    // keeps a thumbnail-sized window readable.
    return std::max(14, qRound(pictureHeight * 0.055));
}

QRect SubtitlePainter::textArea(const QRect &picture, const QRect &canvas, int bottomInset)
{
    // A safe margin of 5 % of the height below, 5 % of the width at the
    // sides, as television titles keep; the inset wins when it reaches
    // higher (the floating controls).
    const int side = picture.width() / 20;
    const int bottom = std::min(picture.bottom() - picture.height() / 20, canvas.bottom() - bottomInset);
    return QRect(QPoint(picture.left() + side, picture.top()), QPoint(picture.right() - side, bottom));
}

void SubtitlePainter::paint(QPainter &painter, const QRect &picture, const QRect &canvas, int bottomInset,
                            const QString &text)
{
    if (text.isEmpty() || picture.isEmpty())
        return;
    const QRect area = textArea(picture, canvas, bottomInset);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const int size = pixelSize(picture.height());
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (text != renderedText || area.width() != renderedWidth || size != renderedSize
        || rendered.devicePixelRatio() != ratio)
        render(text, area.width(), size, ratio);
    const QSizeF shown = rendered.deviceIndependentSize();
    // Lines that do not fit show their last ones, as the bottom is read first.
    painter.drawImage(QPointF(area.left() + renderedLeft, area.bottom() + 1 - shown.height()), rendered);
}

void SubtitlePainter::render(const QString &text, int width, int size, qreal ratio)
{
    renderedText = text;
    renderedWidth = width;
    renderedSize = size;
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);

    // Long lines wrap at word boundaries to the width.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString rest = line.trimmed();
        while (!rest.isEmpty()) {
            qsizetype cut = rest.size();
            while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > width) {
                const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
                cut = space > 0 ? space : cut - 1;
            }
            lines << rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
    }
    // The outline reaches beyond the glyphs by half its width.
    const qreal outline = std::max(2.0, size / 8.0);
    const qreal lineHeight = metrics.lineSpacing();
    QPainterPath path;
    qreal baseline = outline + metrics.ascent();
    for (const QString &line : std::as_const(lines)) {
        path.addText(QPointF((width - metrics.horizontalAdvance(line)) / 2, baseline), font, line);
        baseline += lineHeight;
    }
    const int height = qCeil(baseline - lineHeight + metrics.descent() + outline);
    // Only the text's own columns: each frame blends no more than these.
    const QRectF ink = path.boundingRect().adjusted(-outline, 0, outline, 0);
    renderedLeft = std::max(0, qFloor(ink.left()));
    const int inkWidth = std::min(width, qCeil(ink.right())) - renderedLeft;
    rendered = QImage((QSizeF(std::max(inkWidth, 1), height) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(ratio);
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-renderedLeft, 0);
    // The outline keeps white text readable on a white picture.
    painter.strokePath(path, QPen(QColor(0, 0, 0, 230), outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
}
