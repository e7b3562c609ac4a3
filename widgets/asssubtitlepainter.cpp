/*
 * Turns a subtitle script into one premultiplied image and draws it over the video. load keeps the
 * parsed track; seek and paint both go through render, which asks libass for the frame at the
 * stored time and has compose rebuild the image only when the frame or its size changed. An
 * invalid frameSize means that nothing usable is rendered yet: seek then just stores the time, and
 * the next paint, which knows the size, renders.
 */
#include "asssubtitlepainter.h"

#include <QPainter>
#include <QRect>

extern "C" {
#include <ass/ass.h>
}

namespace {

// libass speaks of fonts it substitutes and tags it skips; a script's
// faults are no concern of the user's terminal.
void quiet(int, const char *, va_list, void *) {}

} // namespace

AssSubtitlePainter::AssSubtitlePainter() = default;

AssSubtitlePainter::~AssSubtitlePainter()
{
    // The track has to go before the renderer and the library it was made with; an empty script
    // frees it.
    load(QByteArray());
    if (renderer)
        ass_renderer_done(renderer);
    if (library)
        ass_library_done(library);
}

bool AssSubtitlePainter::load(const QByteArray &script)
{
    if (track) {
        ass_free_track(track);
        track = nullptr;
    }
    composed = QImage();
    frameSize = QSize();
    lift = 0;
    if (script.isEmpty())
        return false;
    // The library and fontconfig's font list only once a script needs them.
    if (!library) {
        library = ass_library_init();
        if (!library)
            return false;
        ass_set_message_cb(library, quiet, nullptr);
        // Fonts a script carries are kept in memory, never written out.
        ass_set_extract_fonts(library, 1);
    }
    if (!renderer) {
        renderer = ass_renderer_init(library);
        if (!renderer)
            return false;
        ass_set_fonts(renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    }
    // libass reads from a buffer of its own.
    QByteArray copy = script;
    track = ass_read_memory(library, copy.data(), size_t(copy.size()), nullptr);
    if (track && track->n_events > 0)
        return true;
    // A track without events is freed by this call, which stops after its reset because the script
    // is empty; library and renderer stay for the next script.
    load(QByteArray());
    return false;
}

bool AssSubtitlePainter::seek(qint64 timeMs)
{
    time = timeMs;
    return track && frameSize.isValid() && render(frameSize);
}

void AssSubtitlePainter::paint(QPainter &painter, const QRect &picture, qreal ratio, int covered)
{
    if (!track || picture.isEmpty())
        return;
    const QSize frame = (QSizeF(picture.size()) * ratio).toSize();
    // A percentage, as libass wants it: 54 covered pixels of a picture 360 high give 15.
    const double wantedLift = 100.0 * qBound(0, covered, picture.height()) / picture.height();
    if (wantedLift != lift) {
        lift = wantedLift;
        ass_set_line_position(renderer, lift);
        // Makes render count this as a new size, so the image is composed again whatever libass
        // says of the change.
        frameSize = QSize();
    }
    if (frame != frameSize)
        render(frame);
    if (composed.isNull())
        return;
    // The image is in device pixels: at ratio 2, one 400 wide that starts at 100 is drawn 200
    // wide, 50 from the picture's left.
    composed.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(picture.topLeft()) + QPointF(composedAt) / ratio, composed);
}

bool AssSubtitlePainter::render(QSize frame)
{
    bool resized = frame != frameSize;
    if (resized) {
        frameSize = frame;
        ass_set_frame_size(renderer, frame.width(), frame.height());
        ass_set_storage_size(renderer, frame.width(), frame.height());
    }
    int change = 0;
    const ASS_Image *images = ass_render_frame(renderer, track, time, &change);
    if (change == 0 && !resized)
        return false;
    compose(images);
    return true;
}

void AssSubtitlePainter::compose(const ASS_Image *images)
{
    QRect bounds;
    for (const ASS_Image *image = images; image; image = image->next)
        bounds |= QRect(image->dst_x, image->dst_y, image->w, image->h);
    // Nothing shows at this time; the null image makes paint draw nothing.
    if (bounds.isEmpty()) {
        composed = QImage();
        return;
    }
    composedAt = bounds.topLeft();
    composed = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    // Each image is one colour (RGBA, A being transparency) through an
    // 8-bit coverage mask, blended in libass's order: shadow, outline, fill.
    for (const ASS_Image *image = images; image; image = image->next) {
        const quint32 red = image->color >> 24, green = (image->color >> 16) & 0xff,
                      blue = (image->color >> 8) & 0xff, opacity = 255 - (image->color & 0xff);
        for (int y = 0; y < image->h; ++y) {
            const unsigned char *mask = image->bitmap + qsizetype(y) * image->stride;
            auto *out = reinterpret_cast<quint32 *>(composed.scanLine(image->dst_y - bounds.top() + y))
                + (image->dst_x - bounds.left());
            for (int x = 0; x < image->w; ++x) {
                const quint32 alpha = mask[x] * opacity / 255;
                if (alpha == 0)
                    continue;
                const quint32 keep = 255 - alpha;
                const quint32 below = out[x];
                // Source-over on premultiplied pixels: white at alpha 128 gives 0x80808080 on a
                // transparent pixel and 0xff808080 on opaque black.
                out[x] = ((alpha + (below >> 24) * keep / 255) << 24)
                    | ((red * alpha + ((below >> 16) & 0xff) * keep) / 255) << 16
                    | ((green * alpha + ((below >> 8) & 0xff) * keep) / 255) << 8
                    | ((blue * alpha + (below & 0xff) * keep) / 255);
            }
        }
    }
}
