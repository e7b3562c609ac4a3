// A clip whose stream asks to be turned (a phone held upright) plays upright,
// plain or encrypted, as ffmpeg itself shows it: portrait, with the same side
// up, in the window and in the seek preview.
#include "dialogdriver.h"
#include "passphrase.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Whether the left edge of an image is the white one, read half way down.
bool whiteOnTheLeft(const QImage &image)
{
    const int y = image.height() / 2;
    return image.pixelColor(image.width() / 8, y).lightness() > image.pixelColor(image.width() * 7 / 8, y).lightness();
}

} // namespace

class RotationTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Never the user's default playback password.
        PasswordStore::setService(QStringLiteral("CinevaultRotationTests"));
    }

    void turnedClipPlaysUpright_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("quarter turn") << 90 << false;
        QTest::newRow("three quarters") << 270 << false;
        QTest::newRow("quarter turn, encrypted") << 90 << true;
    }

    void turnedClipPlaysUpright()
    {
        QFETCH(int, degrees);
        QFETCH(bool, encrypted);
        const QString clip = makeTurnedClip(dir.path(), QStringLiteral("turned%1.mp4").arg(degrees), degrees);
        QVERIFY(!clip.isEmpty());
        const QImage reference(ffmpegFirstFrame(clip));
        QVERIFY(!reference.isNull());
        QVERIFY(reference.height() > reference.width());

        QString path = clip;
        DialogDriver driver;
        if (encrypted) {
            path = clip + QStringLiteral(".lockclip");
            const QString passphrase = QStringLiteral("turn-pass1");
            if (!QFile::exists(path))
                QVERIFY(vcrypt::encryptFile(clip, path, vcrypt::Passphrase(passphrase), {}, nullptr).ok());
            driver.expect(QStringLiteral("passphraseDialog"),
                          [&](QWidget *dialog) { typePassword(dialog, passphrase, QString()); });
        }
        PlayerWindow window(writeTestSettings(dir.path()));
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openFiles({path}, false);
        const VideoCanvas *canvas = parts(window).videoSurface();
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->paintedImage().isNull(), 20000);
        const QImage shown = canvas->paintedImage();
        QVERIFY2(shown.height() > shown.width(), qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        QCOMPARE(whiteOnTheLeft(shown), whiteOnTheLeft(reference));

        // The seek preview too.
        QSlider *slider = parts(window).positionSlider();
        QTRY_VERIFY_WITH_TIMEOUT(slider->maximum() > 0, 20000);
        QLabel *preview = parts(window).seekPreviewImage();
        // The pointer moves again now and then, as a hand would: a loaded
        // machine may not have the preview ready for the first move.
        bool ready = false;
        for (int attempt = 0; attempt < 15 && !ready; ++attempt) {
            QTest::mouseMove(slider, QPoint(slider->width() * (attempt % 2 ? 3 : 1) / 4, slider->height() / 2));
            QTest::mouseMove(slider, QPoint(slider->width() / 2, slider->height() / 2));
            ready = QTest::qWaitFor([&] { return preview->property("frameTimeMs").isValid(); }, 2000);
        }
        QVERIFY(ready);
        const QImage previewed = preview->pixmap().toImage();
        QVERIFY(previewed.height() > previewed.width());
        QCOMPARE(whiteOnTheLeft(previewed), whiteOnTheLeft(reference));
    }
};

QTEST_MAIN(RotationTest)
#include "tst_rotation.moc"
