/*
 * Paints a still picture in layers, from the background up to the triangle, with positions and
 * radii taken from the widget's current size at each paint event. The only state is whether the
 * triangle shows; changing it schedules a repaint.
 */
#include "cinemabackdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

CinemaBackdrop::CinemaBackdrop(QWidget *parent)
    : QWidget(parent)
{
}

CinemaBackdrop::~CinemaBackdrop() = default;

void CinemaBackdrop::setPlaySymbolShown(bool shown)
{
    if (shown == playSymbolShown)
        return;
    playSymbolShown = shown;
    update();
}

namespace {

// QColor drops the alpha of a plain QRgb, so it is set separately.
QColor rgba(QRgb rgb, int alpha)
{
    QColor colour(rgb);
    colour.setAlpha(alpha);
    return colour;
}

void fillCircle(QPainter &painter, QPointF centre, qreal radius, const QColor &colour)
{
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

void CinemaBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    const QRectF all(0, 0, w, h);

    painter.fillRect(all, QColor(0x06, 0x1b, 0x2b));

    QLinearGradient diagonal(0, 0, w, h);
    diagonal.setColorAt(0, QColor(0x08, 0x20, 0x31));
    diagonal.setColorAt(0.5, QColor(0x18, 0x5f, 0x7a));
    diagonal.setColorAt(1, QColor(0x07, 0x25, 0x39));
    painter.fillRect(all, diagonal);

    const QPointF centre(0.5 * w, 0.48 * h);
    // The tighter side decides: 1600 by 900 gives min(414, 544) = 414.
    const qreal r = std::min(0.46 * h, 0.34 * w);
    QRadialGradient glow(centre, 1.8 * r, centre);
    glow.setColorAt(0, rgba(0x3ec2d7, 100));
    glow.setColorAt(0.58, rgba(0x309bb7, 30));
    // Fully transparent at the rim, and so beyond it, which leaves no visible edge.
    glow.setColorAt(1, rgba(0x031424, 0));
    painter.fillRect(all, glow);

    painter.setPen(Qt::NoPen);
    fillCircle(painter, centre, 1.35 * r, rgba(0x67e0e5, 12));
    fillCircle(painter, centre, 1.12 * r, rgba(0x79e8ec, 14));

    painter.setPen(QPen(rgba(0x8bebef, 76), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // fillCircle left its brush set; with it the ring would be filled.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 0.91 * r, 0.91 * r);

    if (!playSymbolShown)
        return;
    // Held within limits: a radius of 100 gives 38, one of 414 stops at 74.
    const qreal t = std::clamp(0.38 * r, 26.0, 74.0);
    // Reaches further right than left so that its centre of mass, not its box, lies nearly on the
    // centre.
    const QPointF triangle[] = {
        {centre.x() - 0.32 * t, centre.y() - 0.5 * t},
        {centre.x() + 0.62 * t, centre.y()},
        {centre.x() - 0.32 * t, centre.y() + 0.5 * t},
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc5, 0xfc, 0xfd));
    painter.drawPolygon(triangle, 3);
}
