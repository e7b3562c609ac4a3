// The video path: frames converted straight to the painted size keep the
// content, colours and aspect of the frame, and nothing is converted for a
// canvas that is not painted. Subtitles over it follow the picture's size
// and stay above what covers the canvas's bottom; a styled script repaints
// the canvas only when what it shows changes.
#include "asssubtitlepainter.h"
#include "framescaler.h"
#include "subtitlepainter.h"
#include "videocanvas.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using Yuv = std::array<int, 3>;
// One colour per quadrant: top left, top right, bottom left, bottom right.
const std::array<Yuv, 4> quadrantColours = {Yuv{128, 64, 192}, Yuv{128, 192, 64}, Yuv{100, 128, 128},
                                            Yuv{160, 100, 160}};

// Bit 0 stands for the right half and bit 1 for the lower one. The middle line belongs to the
// right or lower side: in a width of 96, x = 47 is left and x = 48 is right.
int quadrantOf(int x, int y, const QSize &size)
{
    return (x >= size.width() / 2 ? 1 : 0) + (y >= size.height() / 2 ? 2 : 0);
}

// A frame of the given layout whose four quadrants hold quadrantColours.
// Packed RGB layouts take the three values as they are.
QVideoFrame quadrantFrame(QVideoFrameFormat::PixelFormat pixelFormat, QSize size,
                          QVideoFrameFormat::ColorSpace colourSpace = QVideoFrameFormat::ColorSpace_BT709)
{
    QVideoFrameFormat format(size, pixelFormat);
    format.setColorSpace(colourSpace);
    // expectedQuadrants calculates with the video range, so the frame has to declare the same
    // range or the colours would not match.
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    // A frame that cannot be mapped comes back invalid instead of half written.
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    // The x here counts bytes within a plane, not pixels. Each layout below turns its pixel
    // position into a byte offset, while bytesPerLine takes care of padding at the end of a row.
    const auto at = [&](int plane, int x, int y) { return frame.bits(plane) + y * frame.bytesPerLine(plane) + x; };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const Yuv &c = quadrantColours[quadrantOf(x, y, size)];
            // In the subsampled layouts several pixels write the same chroma sample. They agree on
            // its value because the sizes used here put the quadrant borders on even coordinates,
            // such as 48 and 36 in a frame of 96x72.
            switch (pixelFormat) {
            case QVideoFrameFormat::Format_YUV420P:
            case QVideoFrameFormat::Format_YV12: {
                *at(0, x, y) = c[0];
                // YV12 stores the V plane before the U plane, so planes 1 and 2 change places
                // compared with YUV420P.
                const bool yv12 = pixelFormat == QVideoFrameFormat::Format_YV12;
                *at(yv12 ? 2 : 1, x / 2, y / 2) = c[1];
                *at(yv12 ? 1 : 2, x / 2, y / 2) = c[2];
                break;
            }
            // The second plane holds U and V in turn, one pair for two pixels. Dividing and
            // multiplying by 2 rounds down to the pair: x = 5 writes U at byte 4 and V at byte 5.
            case QVideoFrameFormat::Format_NV12:
                *at(0, x, y) = c[0];
                *at(1, x / 2 * 2, y / 2) = c[1];
                *at(1, x / 2 * 2 + 1, y / 2) = c[2];
                break;
            // Four bytes carry two pixels in the order U, Y, V, Y. For x = 5 the pair starts at
            // byte 8, so U goes to 8, V to 10 and this pixel's Y to 11.
            case QVideoFrameFormat::Format_UYVY:
                *at(0, x / 2 * 4, y) = c[1];
                *at(0, x / 2 * 4 + 2, y) = c[2];
                *at(0, x * 2 + 1, y) = c[0];
                break;
            default:
                // Four bytes a pixel: the three values go in unchanged and the fourth, alpha, is
                // opaque.
                for (int byte = 0; byte < 3; ++byte)
                    *at(0, x * 4 + byte, y) = c[byte];
                *at(0, x * 4 + 3, y) = 255;
                break;
            }
        }
    }
    // The written data must be unmapped before the frame is handed on, since the receiver maps it
    // again for reading.
    frame.unmap();
    return frame;
}

// The colour at the middle of each quadrant of an image.
std::array<QColor, 4> quadrantCentres(const QImage &image, const QRect &area)
{
    std::array<QColor, 4> colours;
    for (int q = 0; q < 4; ++q) {
        // Samples lie a quarter and three quarters of the way across, far from the blurred borders
        // between quadrants. An area 320 wide starting at 0 is read at x = 80 and x = 240. The
        // order of the results is that of quadrantOf.
        const int x = area.x() + area.width() / 4 + (q % 2) * area.width() / 2;
        const int y = area.y() + area.height() / 4 + (q / 2) * area.height() / 2;
        colours[q] = image.pixelColor(x, y);
    }
    return colours;
}

// What each quadrant must look like: the standard matrix of the colour space
// over the video range for YUV frames, Qt's own conversion for RGB ones.
std::array<QColor, 4> expectedQuadrants(const QVideoFrame &frame)
{
    const QVideoFrameFormat::PixelFormat pixelFormat = frame.surfaceFormat().pixelFormat();
    // Packed RGB frames hold the values directly, so the YUV formula below does not apply to them
    // and Qt's own image serves as the reference.
    if (pixelFormat == QVideoFrameFormat::Format_XBGR8888) {
        const QImage reference = frame.toImage();
        return quadrantCentres(reference, reference.rect());
    }
    const bool bt601 = frame.surfaceFormat().colorSpace() == QVideoFrameFormat::ColorSpace_BT601;
    // The weights of red and blue in luma for the two standards. Green has the rest, 1 - kr - kb.
    const double kr = bt601 ? 0.299 : 0.2126, kb = bt601 ? 0.114 : 0.0722;
    std::array<QColor, 4> colours;
    for (int q = 0; q < 4; ++q) {
        const Yuv &c = quadrantColours[q];
        // Luma from 16 to 235 is stretched to 0 to 255, and chroma is centred on 128 and spread
        // over 224 steps. For the top left colour {128, 64, 192} this gives y = 130.4, u = -72.9
        // and v = 72.9.
        const double y = (c[0] - 16) * 255.0 / 219, u = (c[1] - 128) * 255.0 / 224, v = (c[2] - 128) * 255.0 / 224;
        const double r = y + 2 * (1 - kr) * v, b = y + 2 * (1 - kb) * u;
        // Green is what remains of luma once red and blue are taken out, so it needs their values
        // before clamping. In BT.709 the top left colour gives r = 245.1, b = -4.8 and g = 110.0.
        const double g = (y - kr * r - kb * b) / (1 - kr - kb);
        // Legal YUV triples can fall outside RGB. The blue of -4.8 in the example becomes 0.
        const auto channel = [](double value) { return std::clamp(qRound(value), 0, 255); };
        colours[q] = QColor(channel(r), channel(g), channel(b));
    }
    return colours;
}

// Each channel may differ by up to 8 levels, which leaves room for rounding and scaling. A swap of
// U and V in the upper quadrants shifts the colours by far more.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

QString describe(const QColor &a, const QColor &b)
{
    return QStringLiteral("%1 against %2").arg(a.name(), b.name());
}

// The bands and the cleared canvas are compared with this colour exactly, without the tolerance of
// near.
const QColor background(QStringLiteral("#03060b"));

// Counts the events of one type that reach the object it filters.
class EventCounter : public QObject
{
public:
    // The counter is not owned and must outlive the filter, which writes through the pointer.
    EventCounter(QEvent::Type type, int *count)
        : type(type), count(count)
    {
    }

protected:
    // Adds one when the type matches. Returning false passes the event on, so the watched object
    // still paints as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        *count += event->type() == type;
        return false;
    }

private:
    QEvent::Type type;
    int *count;
};


// The bounds of the pixels of shot that isColour accepts.
template <typename Predicate>
QRect boxOf(const QImage &shot, Predicate isColour)
{
    // Starts as a null rectangle, which a union with a pixel simply replaces. If no pixel is
    // accepted it stays empty, and callers use that to tell that nothing is shown.
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (isColour(shot.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A script of 640x360 with the given style lines, events and fonts section.
QByteArray styledScript(const QByteArray &styles, const QByteArray &events, const QByteArray &fonts = {})
{
    // The fonts section goes between the styles and the events and may be left out. Callers supply
    // complete lines with their own line ends, because the parts are joined as they are.
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
           "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
           "Alignment, MarginL, MarginR, MarginV, Encoding\n"
        + styles + fonts + "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        + events;
}

// Bytes as a script's [Fonts] section carries them: six bits a character
// from 33 up, 80 characters a line.
QByteArray ssaEncoded(const QByteArray &bytes)
{
    QByteArray out;
    int onLine = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype n = qMin<qsizetype>(3, bytes.size() - i);
        quint32 group = 0;
        // Three bytes form a group of 24 bits. Missing bytes at the end count as zero, so the bits
        // present keep their place at the top.
        for (qsizetype k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? quint8(bytes[i + k]) : 0);
        // A full group gives four characters, and a rest of one or two bytes gives two or three.
        // "Man" splits into 19, 22, 5 and 46 and becomes "47&O", while a lone "M" gives 19 and 16,
        // which is "41".
        for (qsizetype k = 0; k < n + 1; ++k) {
            out += char(((group >> (18 - 6 * k)) & 0x3f) + 33);
            // The count runs on from group to group. As 80 is a multiple of four, a line break
            // never splits a full group.
            if (++onLine == 80) {
                out += '\n';
                onLine = 0;
            }
        }
    }
    return out + '\n';
}

} // namespace

// Some tests call FrameScaler or AssSubtitlePainter directly, the others go through a shown
// VideoCanvas. No state is shared between them. Canvas tests wait until the window is exposed,
// wait again with QTRY for the first conversion, and use grab to force a paint whose pixels they
// can read.
class VideoCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void scaledFrameKeepsContentAndColours_data()
    {
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("pixelFormat");
        QTest::addColumn<QVideoFrameFormat::ColorSpace>("colourSpace");
        QTest::addColumn<QSize>("target");
        // The source frame is 96x72, so both targets keep its 4:3 shape, one smaller and one
        // larger than the frame.
        const QSize down(40, 30), up(200, 150);
        QTest::newRow("I420 down") << QVideoFrameFormat::Format_YUV420P << QVideoFrameFormat::ColorSpace_BT709 << down;
        QTest::newRow("I420 up, BT.601")
            << QVideoFrameFormat::Format_YUV420P << QVideoFrameFormat::ColorSpace_BT601 << up;
        // The two upper quadrants have each other's U and V values. A scaler that took the planes
        // in the YUV420P order would show their colours exchanged, which is easy to detect.
        QTest::newRow("YV12, chroma planes swapped")
            << QVideoFrameFormat::Format_YV12 << QVideoFrameFormat::ColorSpace_BT709 << down;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12 << QVideoFrameFormat::ColorSpace_BT709 << up;
        // Chroma is stored for pairs of pixels, so an odd width and height test the rounding at
        // the edges of the target.
        QTest::newRow("NV12, odd size")
            << QVideoFrameFormat::Format_NV12 << QVideoFrameFormat::ColorSpace_BT709 << QSize(41, 31);
        QTest::newRow("UYVY packed") << QVideoFrameFormat::Format_UYVY << QVideoFrameFormat::ColorSpace_BT709 << down;
        QTest::newRow("RGB, Qt's conversion")
            << QVideoFrameFormat::Format_XBGR8888 << QVideoFrameFormat::ColorSpace_BT709 << down;
    }

    void scaledFrameKeepsContentAndColours()
    {
        QFETCH(QVideoFrameFormat::PixelFormat, pixelFormat);
        QFETCH(QVideoFrameFormat::ColorSpace, colourSpace);
        QFETCH(QSize, target);
        const QVideoFrame frame = quadrantFrame(pixelFormat, QSize(96, 72), colourSpace);
        QVERIFY(frame.isValid());

        // The target size is taken literally: the scaler fills it and leaves no bands. Keeping the
        // aspect is up to the caller.
        const QImage image = FrameScaler().scaled(frame, target);
        QCOMPARE(image.size(), target);
        QVERIFY(!image.hasAlphaChannel());
        const auto got = quadrantCentres(image, image.rect());
        const auto expected = expectedQuadrants(frame);
        for (int q = 0; q < 4; ++q)
            QVERIFY2(near(got[q], expected[q]), qPrintable(describe(got[q], expected[q])));
    }

    void unreadableFramesGiveNoImage()
    {
        // Two inputs that cannot give a picture, a frame without data and an empty target size,
        // must both end in a null image.
        FrameScaler scaler;
        QVERIFY(scaler.scaled(QVideoFrame(), QSize(40, 30)).isNull());
        QVERIFY(scaler.scaled(quadrantFrame(QVideoFrameFormat::Format_YUV420P, QSize(96, 72)), QSize()).isNull());
    }

    void canvasPaintsAtItsSizeWithBands_data()
    {
        QTest::addColumn<QSize>("canvasSize");
        QTest::addColumn<QRect>("picture");
        // A 16:9 frame: bands above and below in a tall canvas, beside it in a wide one.
        QTest::newRow("tall canvas") << QSize(320, 300) << QRect(0, 60, 320, 180);
        // At a height of 180 the picture is 320 wide. The 180 columns left over are split into 90
        // on each side.
        QTest::newRow("wide canvas") << QSize(500, 180) << QRect(90, 0, 320, 180);
        QTest::newRow("larger than the frame") << QSize(800, 450) << QRect(0, 0, 800, 450);
        // 875 * 9 / 16 is 492.19, cut to 492 rows, and (600 - 492) / 2 puts 54 rows above the
        // picture.
        QTest::newRow("odd width, the default window's area") << QSize(875, 600) << QRect(0, 54, 875, 492);
    }

    void canvasPaintsAtItsSizeWithBands()
    {
        QFETCH(QSize, canvasSize);
        QFETCH(QRect, picture);
        VideoCanvas canvas;
        canvas.resize(canvasSize);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        const QVideoFrame frame = quadrantFrame(QVideoFrameFormat::Format_YUV420P, QSize(640, 360));
        canvas.videoSink()->setVideoFrame(frame);

        // Converted once at the painted size, not at the frame's.
        QTRY_COMPARE(canvas.paintedImage().size(), picture.size());
        // grab paints the whole widget again, so the shot holds the bands and the picture
        // together. The next check also makes sure that one image pixel stands for one widget
        // pixel, which the coordinates below rely on.
        const QImage shot = canvas.grab().toImage();
        QCOMPARE(shot.size(), canvasSize);
        const auto got = quadrantCentres(shot, picture);
        const auto expected = expectedQuadrants(frame);
        for (int q = 0; q < 4; ++q)
            QVERIFY2(near(got[q], expected[q]), qPrintable(describe(got[q], expected[q])));
        // The bands stay the background colour, right up to the picture.
        if (picture.top() > 0) {
            // These are the rows directly outside the picture. QRect::bottom is the last row
            // inside, so bottom + 1 is the first row of the lower band. With the picture at 60 and
            // 180 high, the rows read are 59 and 240.
            QCOMPARE(shot.pixelColor(canvasSize.width() / 2, picture.top() - 1), background);
            QCOMPARE(shot.pixelColor(canvasSize.width() / 2, picture.bottom() + 1), background);
        }
        if (picture.left() > 0) {
            QCOMPARE(shot.pixelColor(picture.left() - 1, canvasSize.height() / 2), background);
            QCOMPARE(shot.pixelColor(picture.right() + 1, canvasSize.height() / 2), background);
        }
        QVERIFY(shot.pixelColor(picture.center()) != background);
        // The last column is picture too, not an artefact of the conversion.
        const QColor edge = shot.pixelColor(picture.right(), picture.top() + picture.height() * 3 / 4);
        // Three quarters of the way down the right edge lies in the bottom right quadrant, hence
        // colour 3.
        QVERIFY2(near(edge, expected[3]), qPrintable(describe(edge, expected[3])));
    }

    // A frame whose stream says to turn it (a phone clip) is shown turned,
    // with the aspect it has once turned.
    void canvasShowsTheFrameUpright_data()
    {
        QTest::addColumn<int>("turn");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<QList<int>>("shownQuadrants"); // the frame's quadrant now at each place
        // 400 wide gives 225 high, and half of the remaining 175 rows, cut to 87, lies above the
        // picture.
        QTest::newRow("none") << 0 << QRect(0, 87, 400, 225) << QList<int>{0, 1, 2, 3};
        // Turned clockwise by a quarter, the bottom left quadrant comes to the top left and the
        // top left one to the top right, so the list begins 2, 0. Width and height trade places as
        // well.
        QTest::newRow("quarter turn") << 90 << QRect(87, 0, 225, 400) << QList<int>{2, 0, 3, 1};
        QTest::newRow("half turn") << 180 << QRect(0, 87, 400, 225) << QList<int>{3, 2, 1, 0};
        QTest::newRow("three quarters") << 270 << QRect(87, 0, 225, 400) << QList<int>{1, 3, 0, 2};
    }

    void canvasShowsTheFrameUpright()
    {
        QFETCH(int, turn);
        QFETCH(QRect, picture);
        QFETCH(QList<int>, shownQuadrants);
        VideoCanvas canvas;
        canvas.resize(400, 400);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QVideoFrame frame = quadrantFrame(QVideoFrameFormat::Format_YUV420P, QSize(640, 360));
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        // The enum values of both Qt interfaces are the angles in degrees, so the number from the
        // table can be cast directly.
        frame.setRotation(QtVideo::Rotation(turn));
#else
        frame.setRotationAngle(QVideoFrame::RotationAngle(turn));
#endif
        canvas.videoSink()->setVideoFrame(frame);

        QTRY_COMPARE(canvas.paintedImage().size(), picture.size());
        const auto got = quadrantCentres(canvas.grab().toImage(), picture);
        const auto expected = expectedQuadrants(frame);
        for (int q = 0; q < 4; ++q) {
            // The expected colours follow the frame's stored layout, which the rotation does not
            // change. The list tells which of them should be seen at each place on screen.
            const QColor &wanted = expected[size_t(shownQuadrants[q])];
            QVERIFY2(near(got[q], wanted), qPrintable(describe(got[q], wanted)));
        }
    }

    void resizeConvertsAgainAtTheNewSize()
    {
        VideoCanvas canvas;
        canvas.resize(640, 360);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.videoSink()->setVideoFrame(quadrantFrame(QVideoFrameFormat::Format_NV12, QSize(320, 180)));
        QTRY_COMPARE(canvas.paintedImage().size(), QSize(640, 360));
        // No new frame is sent after this, so the second size can only come from the frame the
        // canvas kept. The height is 200 * 9 / 16 = 112.5, cut to 112.
        canvas.resize(200, 300);
        QTRY_COMPARE(canvas.paintedImage().size(), QSize(200, 112));
    }

    void nextFrameWritesOverOnlyAPictureNobodyHolds()
    {
        VideoCanvas canvas;
        canvas.resize(320, 180);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        const QSize size(640, 360);
        canvas.videoSink()->setVideoFrame(quadrantFrame(QVideoFrameFormat::Format_YUV420P, size));
        QTRY_COMPARE(canvas.paintedImage().size(), QSize(320, 180));

        // Frame after frame, the same buffer is written over.
        const uchar *buffer = canvas.paintedImage().constBits();
        // Only the address of the pixels was kept. An address holds no reference to the image
        // data, so the canvas may still reuse the buffer.
        canvas.videoSink()->setVideoFrame(quadrantFrame(QVideoFrameFormat::Format_YUV420P, size));
        // Forces the paint, and with it the conversion, to happen now rather than at some later
        // turn of the event loop.
        canvas.grab();
        QCOMPARE(canvas.paintedImage().constBits(), buffer);

        // A picture someone still holds keeps its pixels: the next frame, a
        // brighter one, goes to a buffer of its own.
        const QImage held = canvas.paintedImage();
        // The point is the middle of the top left quadrant in a picture of 320x180, well away from
        // the borders between colours.
        const QColor before = held.pixelColor(80, 45);
        QVideoFrame brighter = quadrantFrame(QVideoFrameFormat::Format_YUV420P, size);
        QVERIFY(brighter.map(QVideoFrame::WriteOnly));
        // Luma 235 is the brightest value of the video range. Stride times height covers the full
        // plane, padding included.
        std::fill_n(brighter.bits(0), brighter.bytesPerLine(0) * size.height(), uchar(235));
        brighter.unmap();
        canvas.videoSink()->setVideoFrame(brighter);
        canvas.grab();
        // QImage shares its data between copies. Writing into the shared buffer would have changed
        // the held copy too, so a different address and unchanged pixels belong together.
        QVERIFY(canvas.paintedImage().constBits() != held.constBits());
        QCOMPARE(held.pixelColor(80, 45), before);
        QVERIFY(canvas.paintedImage().pixelColor(80, 45).lightness() > before.lightness());
    }

    void hiddenCanvasConvertsNothingUntilShown()
    {
        VideoCanvas canvas;
        canvas.resize(320, 180);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        // The canvas has been exposed before it is hidden, so the test covers one that stopped
        // being visible and not one that was never shown.
        canvas.hide();

        // Frames keep arriving while hidden (minimised, or full screen
        // elsewhere): they are kept, never converted.
        for (const auto pixelFormat : {QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_NV12})
            canvas.videoSink()->setVideoFrame(quadrantFrame(pixelFormat, QSize(320, 180)));
        QCoreApplication::processEvents();
        // That nothing happens can only be seen by waiting. The pause gives a conversion queued by
        // the frames time to run and be noticed.
        QTest::qWait(100);
        QVERIFY(canvas.currentFrame().isValid());
        QVERIFY(canvas.paintedImage().isNull());

        // Shown again, only the latest frame is converted and painted.
        canvas.show();
        QTRY_COMPARE(canvas.paintedImage().size(), QSize(320, 180));
        // NV12 was sent second, so the format shows that the later frame replaced the earlier one.
        QCOMPARE(canvas.currentFrame().surfaceFormat().pixelFormat(), QVideoFrameFormat::Format_NV12);

        // Unloading drops both: no stale picture.
        canvas.clearFrame();
        QVERIFY(!canvas.currentFrame().isValid());
        QVERIFY(canvas.paintedImage().isNull());
        // The centre would lie inside the picture if one were still painted.
        QCOMPARE(canvas.grab().toImage().pixelColor(160, 90), background);
    }
    void subtitleFollowsThePictureAboveTheInset_data()
    {
        QTest::addColumn<QSize>("canvasSize");
        QTest::addColumn<int>("inset");
        QTest::newRow("small window") << QSize(320, 180) << 0;
        QTest::newRow("large window") << QSize(1280, 720) << 0;
        // The picture is 1280x720 with bands of 90 rows. An inset of 240 therefore covers the
        // lower band and 150 rows of the picture, and the text has to rise for it.
        QTest::newRow("bands, floating controls") << QSize(1280, 900) << 240;
    }

    void subtitleFollowsThePictureAboveTheInset()
    {
        QFETCH(QSize, canvasSize);
        QFETCH(int, inset);
        VideoCanvas canvas;
        canvas.resize(canvasSize);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.videoSink()->setVideoFrame(quadrantFrame(QVideoFrameFormat::Format_YUV420P, QSize(640, 360)));
        canvas.setSubtitleBottomInset(inset);
        canvas.setSubtitleText(QStringLiteral("Hello HELLO"));
        QTRY_VERIFY(!canvas.paintedImage().isNull());

        // Where the white text is: the frame has no white of its own.
        const auto whiteBox = [&] {
            // Each call paints and searches again, so the box is always that of the current state.
            // The threshold of 235 leaves out the darker pixels at the smoothed edges of the
            // letters.
            return boxOf(canvas.grab().toImage(),
                         [](QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; });
        };
        // The picture's place is worked out here independently: the largest 16:9 area that fits,
        // centred in the canvas.
        const QSize pictureSize = QSize(640, 360).scaled(canvasSize, Qt::KeepAspectRatio);
        const QRect picture(QPoint((canvasSize.width() - pictureSize.width()) / 2,
                                   (canvasSize.height() - pictureSize.height()) / 2), pictureSize);
        // The size depends on the height of the picture and not of the canvas, so bands do not
        // make the text larger.
        const int size = SubtitlePainter::pixelSize(picture.height());
        const QRect box = whiteBox();
        QVERIFY(!box.isEmpty());
        // Capitals as tall as about two thirds of the size the picture asks for.
        QVERIFY2(box.height() > size / 2 && box.height() < size, qPrintable(QString::number(box.height())));
        QVERIFY(qAbs(box.center().x() - picture.center().x()) < size);
        // Inside the safe margin, and above the covered bottom.
        QVERIFY(box.bottom() < picture.bottom() - picture.height() / 20);
        // The inset counts from the bottom of the canvas, not of the picture. With 900 rows and an
        // inset of 240 the text must end above row 660.
        QVERIFY(box.bottom() < canvasSize.height() - inset);

        canvas.setSubtitleText(QString());
        QTRY_VERIFY(whiteBox().isEmpty());
    }

    void styledScriptRepaintsOnlyWhenItChanges()
    {
        VideoCanvas canvas;
        canvas.resize(640, 360);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.videoSink()->setVideoFrame(quadrantFrame(QVideoFrameFormat::Format_YUV420P, QSize(640, 360)));
        // One still line from one second to three.
        canvas.setAssScript("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                            "Format: Name, Fontname, Fontsize, PrimaryColour\nStyle: Default,DejaVu Sans,28,&H00FFFFFF\n\n"
                            "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                            "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,Still line\n");
        QVERIFY(canvas.hasAssScript());
        // The first picture must be painted before counting starts, or its paint would be taken
        // for one caused by the subtitle.
        QTRY_VERIFY(!canvas.paintedImage().isNull());

        int paints = 0;
        EventCounter counter(QEvent::Paint, &paints);
        // The frame stays the same from here on, so a paint counted below comes from a change of
        // subtitle time.
        canvas.installEventFilter(&counter);
        // The paints each new time asks for, once pending updates are done.
        const auto paintsAt = [&](qint64 ms) {
            paints = 0;
            canvas.setSubtitleTime(ms);
            // update() only posts a request. Delivering posted events and then processing the rest
            // makes the paint happen before the count is read.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return paints;
        };
        // Before the line starts there is nothing to show, and nothing was shown earlier either,
        // so the canvas has no reason to paint.
        QCOMPARE(paintsAt(500), 0);
        // The line appears between 500 and 1500, which takes one paint. The next two times fall
        // within the same still line and take none.
        QCOMPARE(paintsAt(1500), 1);
        QCOMPARE(paintsAt(1600), 0);
        QCOMPARE(paintsAt(2900), 0);
        // The line ended at 3000, so one paint removes it. At 4000 the screen is still without it.
        QCOMPARE(paintsAt(3100), 1);
        QCOMPARE(paintsAt(4000), 0);
        // A script of no events is none: the plain text shows again.
        canvas.setAssScript("[Script Info]\nScriptType: v4.00+\n");
        QVERIFY(!canvas.hasAssScript());
    }

    void styledBottomLinesRiseAboveTheInset()
    {
        // A picture of 1280x720 in a canvas of 1280x900: the floating
        // controls' 240 pixels cover its bottom 150.
        VideoCanvas canvas;
        canvas.resize(1280, 900);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.videoSink()->setVideoFrame(quadrantFrame(QVideoFrameFormat::Format_YUV420P, QSize(640, 360)));
        // Script colours are written as alpha, blue, green, red, so &H000000FF is opaque red.
        // Alignment 2 centres the first line at the bottom. The second line gets a fixed place ten
        // script rows above the lower edge, and turns green so that the two can be told apart by
        // colour.
        canvas.setAssScript(styledScript("Style: Red,DejaVu Sans,28,&H000000FF,&H000000FF,&H000000FF,&H00000000,"
                                         "0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n",
                                         "Dialogue: 0,0:00:00.00,0:00:09.00,Red,,0,0,0,,Bottom line\n"
                                         "Dialogue: 0,0:00:00.00,0:00:09.00,Red,,0,0,0,,"
                                         "{\\pos(320,350)\\c&H00FF00&\\3c&H00FF00&}Placed line\n"));
        canvas.setSubtitleTime(1000);
        const auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 50 && c.blue() < 50; };
        const auto isGreen = [](QColor c) { return c.green() > 200 && c.red() < 50 && c.blue() < 50; };
        const auto shown = [&](auto isColour) { return boxOf(canvas.grab().toImage(), isColour); };
        QTRY_VERIFY(!shown(isRed).isEmpty());
        const QRect bottomLine = shown(isRed), placedLine = shown(isGreen);
        // Proves that the line starts out inside the area to be covered, below row 660. Without
        // this the move checked later could pass for a line that never needed to rise.
        QVERIFY(bottomLine.bottom() > 900 - 240);
        QVERIFY(!placedLine.isEmpty());

        canvas.setSubtitleBottomInset(240);
        QTRY_VERIFY(shown(isRed).bottom() < 900 - 240);
        // The line is moved as it is: a change of size would mean it had been scaled or wrapped
        // anew.
        QCOMPARE(shown(isRed).size(), bottomLine.size());
        // Where the script put a line is its author's choice.
        QCOMPARE(shown(isGreen), placedLine);
    }

    void fontsEmbeddedInAScriptAreUsed_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("embedded") << true;
        // The counterpart: with the same script and no font in it, no text may appear. It shows
        // that the other row really draws with the embedded font and not with one of the system.
        QTest::newRow("not embedded") << false;
    }

    void fontsEmbeddedInAScriptAreUsed()
    {
        QFETCH(bool, embedded);
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (!font.open(QIODevice::ReadOnly))
            QSKIP("no DejaVu Sans file to embed");
        // libass reads the font configuration when it starts: one that
        // knows no fonts leaves it only what the script carries.
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
        // Closing writes the buffered text to disk, so the complete file is there when the font
        // configuration is read.
        config.close();
        // A null result means the variable was not set, which differs from set but empty. The
        // guard below needs this to restore the same state.
        const QByteArray previous = qgetenv("FONTCONFIG_FILE");
        // Has to come before the painter is created and loads its script, because the
        // configuration is read at the start.
        qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
        // Runs on every way out, including the early return of a failed QVERIFY, so the changed
        // variable does not reach later tests. Being declared after dir, it also restores the
        // variable before the directory is removed.
        const auto restore = qScopeGuard([&] {
            if (previous.isNull())
                qunsetenv("FONTCONFIG_FILE");
            else
                qputenv("FONTCONFIG_FILE", previous);
        });

        QByteArray fonts;
        if (embedded)
            fonts = "\n[Fonts]\nfontname: DejaVuSans_0.ttf\n" + ssaEncoded(font.readAll());
        AssSubtitlePainter painter;
        // White text without outline or shadow on a black image: the bright pixels counted below
        // can come only from the letters themselves.
        QVERIFY(painter.load(styledScript("Style: Default,DejaVu Sans,40,&H00FFFFFF,&H00FFFFFF,&H00000000,"
                                          "&H00000000,0,0,0,0,100,100,0,0,1,0,0,2,10,10,10,1\n",
                                          "Dialogue: 0,0:00:00.00,0:00:09.00,Default,,0,0,0,,Carried\n",
                                          fonts)));
        painter.seek(1000);
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter onImage(&image);
        painter.paint(onImage, image.rect(), 1.0, 0);
        // The painter has to finish before the image's pixels are read.
        onImage.end();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += qGray(image.pixel(x, y)) > 128;
        // The comparison works both ways: with the font more than 100 bright pixels are required,
        // and without it at most 100 are allowed.
        QCOMPARE(lit > 100, embedded);
    }
};

QTEST_MAIN(VideoCanvasTest)
#include "tst_videocanvas.moc"
