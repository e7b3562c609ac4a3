#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

struct ass_image;
struct ass_library;
struct ass_renderer;
struct ass_track;
class QPainter;
class QRect;

// Draws an ASS/SSA script over the picture with libass, as its author
// styled and placed it: the script's own embedded fonts, otherwise fonts
// through fontconfig, rendered at the size the picture is painted. Lines
// at the bottom in the script's default place rise above what covers the
// picture's bottom; lines the script positions stay where it put them. libass's alpha bitmaps are blended with their colours
// into one image covering only their bounds, and that is done again only
// when libass says the picture of the subtitles changed.
class AssSubtitlePainter
{
public:
    AssSubtitlePainter();
    ~AssSubtitlePainter();
    AssSubtitlePainter(const AssSubtitlePainter &) = delete;
    AssSubtitlePainter &operator=(const AssSubtitlePainter &) = delete;

    // Takes the script (UTF-8); false, and none kept, when libass finds no
    // events in it. An empty script forgets the one before.
    bool load(const QByteArray &script);
    bool isLoaded() const { return track != nullptr; }

    // Moves to timeMs; true when what shows differs from before.
    bool seek(qint64 timeMs);
    // Draws what shows at the time over picture, rendered at its size in
    // device pixels (picture's size times ratio), bottom lines above the
    // covered pixels of the picture's bottom.
    void paint(QPainter &painter, const QRect &picture, qreal ratio, int covered);

private:
    // Renders at the time and size; true when what shows changed.
    bool render(QSize frame);
    void compose(const ass_image *images);

    ass_library *library = nullptr;
    ass_renderer *renderer = nullptr;
    ass_track *track = nullptr;
    qint64 time = 0;
    // The size last rendered at, in device pixels, and how far up the
    // bottom lines were lifted, in percent of its height.
    QSize frameSize;
    double lift = 0;
    // Where the subtitles' bounds start in the frame, and their pixels.
    QPoint composedAt;
    QImage composed;
};
