#pragma once

#include <QRect>
#include <QString>

class QPainter;

// Draws a subtitle cue over the picture: white text with a dark outline,
// its size following the picture's height (with a floor, so it stays
// readable in a small window), centred at the bottom inside a safe margin
// and above whatever covers the lowest part of the canvas.
namespace subtitlepainter {

// The text's pixel size for a picture of that height.
int pixelSize(int pictureHeight);
// Where the text may go: the picture, less the safe margin, and ending
// above bottomInset pixels of the canvas.
QRect textArea(const QRect &picture, const QRect &canvas, int bottomInset);
// Draws text (lines split at '\n') at the bottom of the area; nothing when
// the text is empty.
void paint(QPainter &painter, const QRect &picture, const QRect &canvas, int bottomInset, const QString &text);

} // namespace subtitlepainter
