/*
 * Strokes a rounded outline just inside the widget's edges, on a path that bodyShape computes from
 * the size alone.
 */
#include "windowoutline.h"

#include <QPainter>
#include <QPainterPath>

WindowOutline::WindowOutline(QWidget *parent)
    : QWidget(parent)
{
}

WindowOutline::~WindowOutline() = default;

QPainterPath WindowOutline::bodyShape(const QSizeF &size)
{
    QPainterPath path;
    // Half the 1.5 pen reaches 0.75 outwards from the 1.25 inset, so the stroke stays 0.5 inside
    // the edge and is not cut off.
    path.addRoundedRect(QRectF(1.25, 1.25, size.width() - 2.5, size.height() - 2.5), 19, 19,
                        Qt::AbsoluteSize);
    return path;
}

void WindowOutline::paintEvent(QPaintEvent *)
{
    // A maximised or full-screen window has square edges and no outline.
    const QWidget *top = window();
    if (top->isFullScreen() || top->isMaximized())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x56, 0x8a, 0xa0), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(bodyShape(size()));
}
