#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Draws a subtitle cue over the picture: white text with a dark outline,
// its size following the picture's height (with a floor, so it stays
// readable in a small window), centred at the bottom inside a safe margin
// and above whatever covers the lowest part of the canvas. The outlined
// text is drawn once per cue and size, then only copied with each frame.
class SubtitlePainter
{
public:
    // The text's pixel size for a picture of that height.
    static int pixelSize(int pictureHeight);
    // Where the text may go: the picture, less the safe margin, and ending
    // above bottomInset pixels of the canvas.
    static QRect textArea(const QRect &picture, const QRect &canvas, int bottomInset);

    // Draws text (lines split at '\n', long ones wrapped) at the bottom of
    // the area; nothing when the text is empty.
    void paint(QPainter &painter, const QRect &picture, const QRect &canvas, int bottomInset, const QString &text);

private:
    // The text as drawn last, for a width and pixel size, at a pixel ratio.
    void render(const QString &text, int width, int size, qreal ratio);

    QImage rendered;
    // Where the image starts, from the left of the area.
    int renderedLeft = 0;
    QString renderedText;
    int renderedWidth = 0;
    int renderedSize = 0;
};
