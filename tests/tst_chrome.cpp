// The window chrome through the real widgets: overlay geometry, the caption,
// the style sheet, full screen with its auto-hiding controls and blank
// pointer, the keys and mouse rules of the event filter, and the painted
// surfaces.

#include "cinemabackdrop.h"
#include "modalwatcher.h"
#include "playerwindow.h"
#include "playlistcarddelegate.h"
#include "playlistmodel.h"
#include "playlistroles.h"
#include "testmedia.h"
#include "testsettings.h"
#include "videocanvas.h"
#include "windowaccess.h"
#include "windowoutline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

// The tests share only the temporary folder and the clip in it. Each builds its own window, mostly
// through shownWindow(), and drives it by real input events or by the window's own methods, then
// reads geometry, state or pixels through parts().
class ChromeTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString clip;

    // Gives a window that is exposed and laid out, or null if it did not appear in time, so
    // callers check the pointer first. The explicit layoutOverlays() lets them compare geometry at
    // once without waiting for pending events.
    std::unique_ptr<PlayerWindow> shownWindow(QSize size = QSize(1160, 720))
    {
        auto w = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
        w->resize(size);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        w->layoutOverlays();
        return w;
    }
    // In full screen with the controls revealed, the video area as a screen
    // of that size would give it.
    std::unique_ptr<PlayerWindow> fullScreenOver(QSize screen, bool panelWanted)
    {
        // The order matters: the wish for the panel is set before the controls are revealed,
        // because a panel wanted later comes only with the next reveal. The video surface is then
        // given the pretended screen size, and layoutOverlays() comes last to place the overlays
        // against it.
        auto w = shownWindow();
        if (!w)
            return nullptr;
        parts(*w).playlistAction()->setChecked(panelWanted);
        w->toggleFullScreen();
        if (!parts(*w).playlistFloating())
            return nullptr;
        w->revealControls();
        parts(*w).videoSurface()->setGeometry(QRect(QPoint(0, 0), screen));
        w->layoutOverlays();
        return w;
    }
    static bool pointerBlank()
    {
        // The override cursor belongs to the whole application and is null while none is set, so
        // the pointer is tested before its shape is read.
        return QGuiApplication::overrideCursor()
               && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
    }
    static bool loadPaused(PlayerWindow &w, const QString &file)
    {
        w.openFiles({file}, false);
        // openFiles() starts playback, so the clip has to be known well enough to seek before it
        // is paused. Either wait may run out, and then the result is false.
        QMediaPlayer *player = w.playback()->mediaPlayer();
        if (!QTest::qWaitFor([player] { return player->isSeekable() && player->duration() > 0; }, 10000))
            return false;
        player->pause();
        return QTest::qWaitFor([player] { return player->playbackState() == QMediaPlayer::PausedState; });
    }
    // Empty when the bar lies inside room and every control it shows lies
    // whole inside the bar, none squeezed below its least size; otherwise
    // the first part that does not.
    static QString notWhole(const QWidget *bar, const QRect &room)
    {
        const auto text = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // Both rectangles are in the coordinates of the bar's parent. The children below are
        // measured against bar->rect() instead, since their geometry is relative to the bar, which
        // is also why only direct children are looked at.
        if (!room.contains(bar->geometry()))
            return QStringLiteral("bar at %1 leaves %2").arg(text(bar->geometry()), text(room));
        for (const QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Asks whether the child would show if the bar did, so controls hidden on purpose,
            // such as the open button in full screen, are left out.
            if (!child->isVisibleTo(bar))
                continue;
            // The least size is the larger of the size hint and the set minimum, but no more than
            // the set maximum. A hint of 60 with a maximum of 38 asks for 38, so a control of
            // fixed size is not reported as squeezed.
            const QSize least = child->minimumSizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
            if (!bar->rect().contains(child->geometry()) || child->width() < least.width()
                || child->height() < least.height())
                return QStringLiteral("%1 at %2 in a bar of %3x%4")
                    .arg(child->objectName(), text(child->geometry()))
                    .arg(bar->width()).arg(bar->height());
        }
        return QString();
    }
    static QList<QWidget *> stackingTopDown(PlayerWindow &w)
    {
        QList<QWidget *> order;
        // Qt keeps child widgets in stacking order with the topmost last, so prepending each one
        // puts the topmost first.
        for (QObject *child : w.children())
            if (child->isWidgetType())
                order.prepend(static_cast<QWidget *>(child));
        return order;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        clip = makeClip(dir.path(), QStringLiteral("clip.mp4"), 20, QSize(160, 120));
        QVERIFY2(!clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void overlaysAtMinimumSize()
    {
        auto w = shownWindow(QSize(520, 320));
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(520, 320));
        const QRect v = parts(*w).videoSurface()->geometry();
        // The docked panel takes 282 pixels and the window's edges 2, which leaves 236 for the
        // video at this size.
        QCOMPARE(v.width(), 520 - 2 - 282);
        QCOMPARE(parts(*w).emptyState()->geometry(), v);
        QCOMPARE(parts(*w).controls()->geometry(), parts(*w).footerSlot()->geometry());
        // QRect::right() is the last pixel inside, so a button 38 wide that ends 12 pixels before
        // it starts at right - 12 - 37. The same reckoning returns in the full-screen checks with
        // a margin of 18.
        QCOMPARE(parts(*w).fullScreenButton()->geometry(), QRect(v.right() - 12 - 37, v.top() + 12, 38, 38));
        QCOMPARE(parts(*w).status()->pos(), QPoint(v.left() + 12, v.top() + 12));
        // The video is 236 wide here and the notice keeps 12 pixels free on either side: 236 - 24
        // = 212.
        QCOMPARE(parts(*w).playlistNotice()->width(), 212);
        QCOMPARE(parts(*w).playlistNotice()->y(), v.top() + 48);
        QCOMPARE(parts(*w).windowOutline()->geometry(), w->rect());
        QCOMPARE(stackingTopDown(*w).first(), parts(*w).windowOutline());

        // A wide video area caps the notice at 520 pixels, centred.
        w->resize(1400, 720);
        QTRY_COMPARE(parts(*w).playlistNotice()->width(), 520);
        // Read again after the resize, because the video area is now 1400 - 2 - 282 = 1116 wide
        // and the cap applies instead of the margins.
        const QRect wide = parts(*w).videoSurface()->geometry();
        QCOMPARE(parts(*w).playlistNotice()->x(), (wide.left() + wide.right()) / 2 - 260);
    }

    // The docked bar lies over the footer with every control whole, at any
    // size from the minimum up, whether the window manager sets the size at
    // once or a dragged corner passes through many on the way.
    void dockedBarLaysOutWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("steps");
        // The sizes run from the minimum, and one pixel above it, up to more than the default
        // size. Each is reached in one step and in nine, as a layout can settle differently after
        // many small changes.
        for (const QSize size : {QSize(520, 320), QSize(521, 321), QSize(600, 380), QSize(760, 470),
                                 QSize(900, 600), QSize(1160, 720), QSize(1500, 950)}) {
            QTest::addRow("%dx%d at once", size.width(), size.height()) << size << 1;
            QTest::addRow("%dx%d dragged", size.width(), size.height()) << size << 9;
        }
    }

    void dockedBarLaysOutWhole()
    {
        QFETCH(QSize, size);
        QFETCH(int, steps);
        auto w = shownWindow();
        QVERIFY(w);
        w->openFiles({clip}, false);
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 10000);
        // Through the native window, as the window manager resizes it.
        const QSize start = w->size();
        for (int step = 1; step <= steps; ++step) {
            // Moves evenly from the starting size and lands exactly on the wanted one at the last
            // step. From 1160x720 to 520x320 in nine steps, the first is 1089x676.
            const QSize next = start + (size - start) * step / steps;
            w->windowHandle()->resize(next);
            // Waits for each size to arrive before asking for the next, so the steps are laid out
            // one by one and not merged into a single resize.
            QTRY_COMPARE(w->size(), next);
        }
        QApplication::processEvents();
        QCOMPARE(parts(*w).controls()->geometry(), parts(*w).footerSlot()->geometry());
        // QRect::bottom() is the last row inside the footer. In a window 320 high the rows end at
        // 319 and the footer at 318, which leaves one row for the window's edge.
        QCOMPARE(parts(*w).footerSlot()->geometry().bottom(), w->height() - 2);
        const QString fault = notWhole(parts(*w).controls(), w->rect());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(parts(*w).openButton()->isVisible() && parts(*w).volumeSlider()->isVisible());
    }

    void fullScreenLayoutAndAutoHide()
    {
        auto w = shownWindow();
        QVERIFY(w);
        QVERIFY(!pointerBlank());
        // The corner pixel is transparent in a normal window. In full screen the same pixel must
        // be opaque, as checked further down, or the desktop would show through.
        QCOMPARE(qAlpha(w->grab().toImage().pixel(0, 0)), 0);

        QTest::keyClick(w.get(), Qt::Key_F);
        QVERIFY(w->isFullScreen());
        QTRY_COMPARE(parts(*w).videoSurface()->geometry(), w->rect());
        QVERIFY(parts(*w).playlistFloating());
        QVERIFY(!parts(*w).titleBar()->isVisible() && !parts(*w).footerSlot()->isVisible());
        QVERIFY(!parts(*w).controls()->isVisible() && !parts(*w).playlistPanel()->isVisible());
        QVERIFY(!parts(*w).fullScreenButton()->isVisible());
        QVERIFY(pointerBlank());
        QCOMPARE(parts(*w).fullScreenButton()->toolTip(), QStringLiteral("Exit full screen (Esc)"));

        // Pointer movement reveals the reduced controls and the floating panel.
        QTest::mouseMove(parts(*w).videoSurface(), QPoint(100, 100));
        QTRY_VERIFY(parts(*w).controls()->isVisible());
        QVERIFY(!pointerBlank());
        QVERIFY(parts(*w).playlistPanel()->isVisible() && parts(*w).fullScreenButton()->isVisible());
        QVERIFY(!parts(*w).openButton()->isVisible() && parts(*w).volumeSlider()->isVisible());
        QVERIFY(parts(*w).playButton()->isVisible() && parts(*w).positionSlider()->isVisible());
        const QRect v = parts(*w).videoSurface()->geometry();
        // The limits meet the middle rule without a jump: 542 / 3 is 180 in whole numbers and 840
        // / 3 is 280. A width of 700 gives 233.
        const int panelWidth = v.width() <= 542 ? 180 : v.width() >= 840 ? 280 : v.width() / 3;
        QCOMPARE(parts(*w).playlistPanel()->geometry(), QRect(v.right() - panelWidth + 1, v.top(), panelWidth, v.height()));
        // The bar is centred in the video the panel leaves free.
        const int barWidth = qMin(v.width() - panelWidth - 36, 1100);
        const QRect bar = parts(*w).controls()->geometry();
        // On a screen 1920 wide the panel takes 280 and the bar is capped at 1100, so it starts at
        // (1920 - 280 - 1100) / 2 = 270. At 1366 the bar is 1050 wide and starts at 18.
        QCOMPARE(bar.x(), v.left() + (v.width() - panelWidth - barWidth) / 2);
        QCOMPARE(bar.width(), barWidth);
        QCOMPARE(bar.bottom(), v.bottom() - 18);
        // One row is 64 pixels high; beside the panel on a small screen the
        // bar, with its volume, takes a second.
        QVERIFY(bar.height() >= 64);
        // The button keeps clear of the floating panel's header.
        QCOMPARE(parts(*w).fullScreenButton()->pos(), QPoint(v.right() - panelWidth - 18 - 37, v.top() + 18));
        QCOMPARE(qAlpha(w->grab().toImage().pixel(0, 0)), 255);

        // A held slider keeps the controls; otherwise they hide and the pointer blanks.
        parts(*w).controlsHideTimer().setInterval(30);
        // The slider is held before the countdown is started again, so the short interval cannot
        // hide the controls in between.
        parts(*w).positionSlider()->setSliderDown(true);
        w->revealControls();
        QSignalSpy hideAttempts(&parts(*w).controlsHideTimer(), &QTimer::timeout);
        // One timeout shows that the countdown ran out while the slider was held; the second shows
        // that it goes on trying. Without further tries the controls would stay up after the
        // slider is let go, since no new reveal follows below.
        QTRY_VERIFY(hideAttempts.count() >= 2);
        QVERIFY(parts(*w).controls()->isVisible());
        parts(*w).positionSlider()->setSliderDown(false);
        QTRY_VERIFY(!parts(*w).controls()->isVisible());
        QVERIFY(!parts(*w).playlistPanel()->isVisible() && !parts(*w).fullScreenButton()->isVisible());
        QVERIFY(pointerBlank());

        // Another application in front shows the pointer; coming back hides it.
        QEvent deactivate(QEvent::ApplicationDeactivate);
        // sendEvent() delivers before it returns, so the pointer can be checked on the next line
        // without waiting.
        QCoreApplication::sendEvent(qApp, &deactivate);
        QVERIFY(!pointerBlank() && !parts(*w).cursorHidden());
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &activate);
        QVERIFY(pointerBlank());

        // Escape returns to the normal window with the docked panel.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isFullScreen());
        // Not being blank is not enough: Qt stacks override cursors, and one left behind would go
        // on covering the cursors that widgets set for themselves.
        QVERIFY(!pointerBlank() && !QGuiApplication::overrideCursor());
        QVERIFY(!parts(*w).playlistFloating());
        // Leaving full screen changes the layout through events, so the widths and positions are
        // waited for, while the flags above are checked at once.
        QTRY_COMPARE(parts(*w).playlistPanel()->width(), 282);
        QVERIFY(parts(*w).controls()->isVisible() && parts(*w).openButton()->isVisible() && parts(*w).titleBar()->isVisible());
        QTRY_COMPARE(parts(*w).controls()->geometry(), parts(*w).footerSlot()->geometry());
        QCOMPARE(parts(*w).fullScreenButton()->toolTip(), QStringLiteral("Full screen (F)"));
    }

    void playlistToggle()
    {
        auto w = shownWindow();
        QVERIFY(w);
        parts(*w).playlistAction()->setChecked(false);
        QVERIFY(!parts(*w).playlistPanel()->isVisible());
        QTRY_COMPARE(parts(*w).videoSurface()->width(), w->width() - 2);
        // A second QSettings on the same file sees the change at once, because objects for one
        // file share their values within a process. The choice must therefore be stored when the
        // action is toggled, not when the window closes.
        QCOMPARE(QSettings(parts(*w).settings()->fileName(), QSettings::IniFormat)
                     .value(QStringLiteral("view/playlistVisible")), QVariant(false));

        // In full screen the unwanted panel stays away; the button takes the corner.
        w->toggleFullScreen();
        w->revealControls();
        QVERIFY(!parts(*w).playlistPanel()->isVisible());
        const QRect v = parts(*w).videoSurface()->geometry();
        QCOMPARE(parts(*w).fullScreenButton()->pos(), QPoint(v.right() - 18 - 37, v.top() + 18));
        // Wanted again, it comes with the next reveal.
        parts(*w).playlistAction()->setChecked(true);
        // Checking the action in full screen only records the wish. The panel stays away until
        // revealControls() runs again, even though the controls are already showing.
        QVERIFY(!parts(*w).playlistPanel()->isVisible());
        w->revealControls();
        QVERIFY(parts(*w).playlistPanel()->isVisible());
    }

    void fullScreenBarKeepsClearOfThePanel_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<bool>("panelWanted");
        QTest::addColumn<int>("barWidth");
        // Panel 180 up to 542, a third up to 839, then 280; the bar takes
        // what is left less 36, at most 1100.
        QTest::newRow("narrow") << 520 << true << 520 - 180 - 36;
        QTest::newRow("a third") << 700 << true << 700 - 233 - 36;
        QTest::newRow("1366") << 1366 << true << 1366 - 280 - 36;
        // Here 1600 - 280 - 36 would leave 1284, so the cap of 1100 takes over. At 1366 the bar
        // still gets what is left, 1050.
        QTest::newRow("1600") << 1600 << true << 1100;
        QTest::newRow("1920") << 1920 << true << 1100;
        QTest::newRow("3840") << 3840 << true << 1100;
        QTest::newRow("1600 without panel") << 1600 << false << 1100;
        // Without the panel only the two margins of 18 come off: 1000 - 36 = 964.
        QTest::newRow("1000 without panel") << 1000 << false << 964;
    }

    void fullScreenBarKeepsClearOfThePanel()
    {
        QFETCH(int, screenWidth);
        QFETCH(bool, panelWanted);
        QFETCH(int, barWidth);
        auto w = fullScreenOver(QSize(screenWidth, 900), panelWanted);
        QVERIFY(w);
        QCOMPARE(parts(*w).playlistPanel()->isVisible(), panelWanted);
        const QRect v = parts(*w).videoSurface()->geometry();
        const QRect bar = parts(*w).controls()->geometry();
        QCOMPARE(bar.width(), barWidth);
        QCOMPARE(bar.bottom(), v.bottom() - 18);
        QVERIFY(bar.left() >= v.left() + 18);
        // The gap to the panel needs the extra - 1 because bar.right() is the bar's last pixel. At
        // 1366 the bar covers 18 to 1067 and the panel starts at 1086: 1086 - 1067 - 1 = 18, the
        // same as on the left.
        if (panelWanted) {
            const QRect panel = parts(*w).playlistPanel()->geometry();
            QVERIFY2(!bar.intersects(panel), qPrintable(QStringLiteral("bar ends at %1, panel starts at %2")
                                                             .arg(bar.right()).arg(panel.left())));
            // Centred in the free part: equal margins left and right.
            QCOMPARE(bar.left() - v.left(), panel.left() - bar.right() - 1);
        } else {
            QCOMPARE(bar.left() - v.left(), v.right() - bar.right());
        }
    }

    // The floating bar holds the volume as the docked one does, every
    // control whole at every screen size, beside the panel or alone.
    void fullScreenBarHoldsTheVolume_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("panelWanted");
        for (const QSize screen : {QSize(520, 360), QSize(640, 480), QSize(700, 500), QSize(800, 600),
                                   QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
            QTest::addRow("%dx%d with the panel", screen.width(), screen.height()) << screen << true;
            QTest::addRow("%dx%d alone", screen.width(), screen.height()) << screen << false;
        }
    }

    void fullScreenBarHoldsTheVolume()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, panelWanted);
        auto w = fullScreenOver(screen, panelWanted);
        QVERIFY(w);
        // The casts give the list one element type, which the loop over a braced list needs. The
        // bar keeps these six controls at every size tested, and only the open button is dropped.
        for (QWidget *shown : {static_cast<QWidget *>(parts(*w).playButton()), static_cast<QWidget *>(parts(*w).stopButton()),
                               static_cast<QWidget *>(parts(*w).positionSlider()), static_cast<QWidget *>(parts(*w).timeLabel()),
                               static_cast<QWidget *>(parts(*w).volumeButton()), static_cast<QWidget *>(parts(*w).volumeSlider())})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
        QVERIFY(!parts(*w).openButton()->isVisible());
        const QRect v = parts(*w).videoSurface()->geometry();
        const QRect bar = parts(*w).controls()->geometry();
        // The room is the pretended video area and not the window, because fullScreenOver() may
        // have made that area larger or smaller than the real screen.
        const QString fault = notWhole(parts(*w).controls(), v);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(bar.bottom(), v.bottom() - 18);
        if (panelWanted)
            QVERIFY(!bar.intersects(parts(*w).playlistPanel()->geometry()));
    }

    // In full screen the bar's volume is the one volume of playback.
    void fullScreenVolumeIsThePlaybackVolume()
    {
        auto w = shownWindow();
        QVERIFY(w);
        w->toggleFullScreen();
        QTRY_VERIFY(w->isFullScreen());
        w->revealControls();
        QSlider *slider = parts(*w).volumeSlider();
        QVERIFY(slider->isVisible());
        // Tests both directions: first the slider follows the playback volume, then a click near
        // the slider's right end changes the playback volume. The value after the click depends on
        // how the style maps pixels, so it only has to be above 35.
        w->playback()->setVolume(35);
        QCOMPARE(slider->value(), 35);
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 2));
        QVERIFY(slider->value() > 35);
        QCOMPARE(w->playback()->volume(), slider->value());
        parts(*w).volumeButton()->click();
        QVERIFY(w->playback()->isMuted());
        QCOMPARE(parts(*w).volumeButton()->toolTip(), QStringLiteral("Unmute"));

        // Its held slider keeps the controls, as the position slider does.
        parts(*w).controlsHideTimer().setInterval(30);
        slider->setSliderDown(true);
        // Restarts the countdown with the short interval while the slider is already held, as in
        // fullScreenLayoutAndAutoHide().
        w->revealControls();
        QSignalSpy hideAttempts(&parts(*w).controlsHideTimer(), &QTimer::timeout);
        QTRY_VERIFY(hideAttempts.count() >= 2);
        QVERIFY(parts(*w).controls()->isVisible());
        slider->setSliderDown(false);
        QTRY_VERIFY(!parts(*w).controls()->isVisible());
    }

    void fullScreenKeys_data()
    {
        QTest::addColumn<bool>("startFull");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("expectFull");
        QTest::newRow("F enters") << false << int(Qt::Key_F) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+F enters") << false << int(Qt::Key_F) << int(Qt::ShiftModifier) << true;
        QTest::newRow("F leaves") << true << int(Qt::Key_F) << int(Qt::NoModifier) << false;
        QTest::newRow("Escape leaves") << true << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        // Escape only leaves full screen. In a normal window it must change nothing, neither
        // entering full screen nor hiding the pointer or the title bar.
        QTest::newRow("Escape in a window") << false << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    }

    void fullScreenKeys()
    {
        QFETCH(bool, startFull);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, expectFull);
        auto w = shownWindow();
        QVERIFY(w);
        if (startFull)
            w->toggleFullScreen();
        // The table carries key and modifiers as plain ints, so they are cast back to Qt's types
        // here.
        QTest::keyClick(w.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w->isFullScreen(), expectFull);
        QCOMPARE(parts(*w).cursorHidden(), expectFull);
        QCOMPARE(parts(*w).titleBar()->isHidden(), expectFull);
    }

    // After an entry is started by double-clicking it, the list has the
    // focus; the playback keys still act on playback, and the list keeps
    // its own navigation keys.
    void playbackKeysWithTheListFocused_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("startFull");
        QTest::newRow("Space pauses") << int(Qt::Key_Space) << false;
        QTest::newRow("F enters full screen") << int(Qt::Key_F) << false;
        QTest::newRow("Escape leaves full screen") << int(Qt::Key_Escape) << true;
        QTest::newRow("Right seeks forward") << int(Qt::Key_Right) << false;
        QTest::newRow("Left seeks back") << int(Qt::Key_Left) << false;
        QTest::newRow("Down stays with the list") << int(Qt::Key_Down) << false;
    }

    void playbackKeysWithTheListFocused()
    {
        QFETCH(int, key);
        QFETCH(bool, startFull);
        auto w = shownWindow();
        QVERIFY(w);
        // Keyboard focus exists only in the active window, and focusWidget() would be null without
        // this.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QString second = makeClip(dir.path(), QStringLiteral("second.mp4"), 20, QSize(160, 120));
        w->openFiles({clip, second}, false);
        // Stops the playback that openFiles() began, so that the playing state awaited below can
        // only come from the double click.
        w->playback()->stop();
        QWidget *viewport = parts(*w).playlistView()->viewport();
        const QPoint entry = parts(*w).playlistView()->visualRect(w->playlist()->index(0)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, entry);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, entry);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, entry);
        QMediaPlayer *player = w->playback()->mediaPlayer();
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->isSeekable() && player->duration() > 0, 10000);
        QCOMPARE(QApplication::focusWidget(), parts(*w).playlistView());
        if (startFull) {
            w->toggleFullScreen();
            QTRY_VERIFY(w->isFullScreen());
            // Gives the focus back to the list after the switch to full screen, as the row is
            // about Escape arriving there and not at the window.
            parts(*w).playlistView()->setFocus();
        }
        // The seek rows need a position that stands still, so the player is paused and placed at
        // 10000 first. The wait makes sure that this seek is done before the key asks for another.
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            player->pause();
            player->setPosition(10000);
            QTRY_COMPARE(player->position(), qint64(10000));
        }

        // Sent to the widget with the focus, as a real keyboard would. Sent to the window, the key
        // would pass the list by and the test would prove nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        switch (key) {
        case Qt::Key_Space:
            QTRY_COMPARE(player->playbackState(), QMediaPlayer::PausedState);
            break;
        case Qt::Key_F:
            QTRY_VERIFY(w->isFullScreen());
            break;
        case Qt::Key_Escape:
            QTRY_VERIFY(!w->isFullScreen());
            break;
        case Qt::Key_Right:
            // Measured from the end, so the clip's exact length does not matter. From 10000, Right
            // stops 5 seconds short of the end and Left goes back to the start.
            QTRY_COMPARE(player->position(), player->duration() - 5000);
            break;
        case Qt::Key_Left:
            QTRY_COMPARE(player->position(), qint64(0));
            break;
        default:
            // Two notions of current are kept apart: the list's highlighted row moves to 1, while
            // the playlist's playing row stays at 0 and playback goes on.
            QCOMPARE(parts(*w).playlistView()->currentIndex().row(), 1);
            QCOMPARE(w->playlist()->currentRow(), 0);
            QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
            QVERIFY(!w->isFullScreen());
            break;
        }
    }

    // Right after start, with no click anywhere, Space plays and pauses:
    // no button of the window holds the focus to take the key instead (the
    // close button would close the window).
    void spaceAtStartReachesPlayback()
    {
        auto w = shownWindow();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>())
            QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->objectName()));
        QVERIFY(loadPaused(*w, clip));
        // With no button taking the focus there may be no focused widget at all. The key then goes
        // to the window itself.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, Qt::Key_Space);
        QTRY_COMPARE(w->playback()->state(), QMediaPlayer::PlayingState);
        QVERIFY(w->isVisible());
    }

    // A long status message stays within the video area, left of the
    // full-screen button and clear of the playlist, docked or floating:
    // sentences wrap and a path too long for a line is elided.
    void statusBubbleStaysInTheVideoArea_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shortened"); // elided, not only wrapped
        // More than 300 characters without a space cannot wrap at any width tested, so the text
        // has to be elided.
        const QString path = QStringLiteral("/media/") + QString(300, QLatin1Char('x')) + QStringLiteral(".mp4");
        const QString sentence = QStringLiteral("Playback failed: %1").arg(QStringLiteral("could not decode it ").repeated(5));
        // Chinese has no spaces but may break between characters, so this long text has to wrap
        // and must not be shortened.
        const QString chinese = QStringLiteral("播放失败：") + QStringLiteral("文件已被移动或删除，或无法读取。").repeated(8);
        QTest::newRow("path, minimum size") << QSize(520, 320) << false << path << true;
        QTest::newRow("sentence, minimum size") << QSize(520, 320) << false << sentence << false;
        QTest::newRow("sentence, default size") << QSize(1160, 720) << false << sentence.repeated(3) << false;
        QTest::newRow("chinese, default size") << QSize(1160, 720) << false << chinese << false;
        QTest::newRow("path, full screen") << QSize(1160, 720) << true << path << true;
        QTest::newRow("short message") << QSize(1160, 720) << false << QStringLiteral("Playback failed: x") << false;
    }

    void statusBubbleStaysInTheVideoArea()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fullScreen);
        QFETCH(QString, message);
        QFETCH(bool, shortened);
        auto w = shownWindow(size);
        QVERIFY(w);
        if (fullScreen) {
            w->toggleFullScreen();
            QTRY_VERIFY(w->isFullScreen());
            w->revealControls();
            QTRY_VERIFY(parts(*w).playlistPanel()->isVisible());
        }
        w->showStatusText(message);
        // Handles what the new text has posted before the overlays are placed again, so that the
        // bubble is measured in its final size.
        QApplication::processEvents();
        w->layoutOverlays();
        const QRect bubble = parts(*w).status()->geometry();
        QVERIFY(parts(*w).videoSurface()->geometry().contains(bubble));
        QVERIFY(bubble.right() < parts(*w).fullScreenButton()->x());
        if (parts(*w).playlistPanel()->isVisible())
            QVERIFY(!bubble.intersects(parts(*w).playlistPanel()->geometry()));
        // All of it can be read: nothing is cut below or beside.
        const int needed = parts(*w).status()->wordWrap() ? parts(*w).status()->heightForWidth(bubble.width())
                                                 : parts(*w).status()->sizeHint().height();
        // A wrapping label is measured by the height it needs at the bubble's actual width, since
        // its plain size hint may assume another width.
        QVERIFY(bubble.height() >= needed);
        QVERIFY(bubble.width() >= parts(*w).status()->minimumSizeHint().width());
        // Only a run that cannot wrap is shortened.
        QCOMPARE(parts(*w).status()->text() != message, shortened);
        // The ellipsis must appear just when the text was shortened. Together with the line above,
        // this rules out a message cut without a sign of it.
        QCOMPARE(parts(*w).status()->text().contains(QChar(0x2026)), shortened);
    }

    // The open dialog holds the full-screen controls like every modal dialog:
    // no countdown runs out behind it; afterwards it runs again.
    void openDialogHoldsTheControls()
    {
        // chooseFile() does not return while its dialog is open, so the watcher is set up
        // beforehand and looks at the countdown from inside. Rejecting the dialog lets
        // chooseFile() return, and the countdown must then be running again.
        auto w = shownWindow();
        QVERIFY(w);
        w->toggleFullScreen();
        w->revealControls();
        QVERIFY(parts(*w).controlsHideTimer().isActive());
        bool held = false;
        ModalWatcher watcher([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            // Recorded here and checked after the dialog has closed. It stays false if no file
            // dialog ever came, so that case fails too.
            held = !parts(*w).controlsHideTimer().isActive() && !parts(*w).cursorHidden();
            dialog->reject();
            return true;
        });
        w->chooseFile();
        QVERIFY(held);
        QVERIFY(parts(*w).controls()->isVisible());
        QVERIFY(parts(*w).controlsHideTimer().isActive());
    }

    void clicksOnTheVideo()
    {
        auto w = shownWindow();
        QVERIFY(w);
        QMediaPlayer *player = w->playback()->mediaPlayer();
        // Nothing loaded: a click starts nothing.
        QTest::mouseClick(parts(*w).videoSurface(), Qt::LeftButton);
        QVERIFY(!parts(*w).clickTimer().isActive());

        QVERIFY(loadPaused(*w, clip));
        QTest::mouseClick(parts(*w).videoSurface(), Qt::LeftButton);
        // A single click does not act at once, because it could be the first half of a double
        // click. The player is still paused right after it and plays only when the click timer has
        // run out; Space below acts immediately.
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QTRY_COMPARE(player->playbackState(), QMediaPlayer::PlayingState);
        QTest::keyClick(w.get(), Qt::Key_Space);
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);

        // A double click switches full screen and leaves playback alone.
        QTest::mouseDClick(parts(*w).videoSurface(), Qt::LeftButton);
        QVERIFY(w->isFullScreen());
        // No single-click toggle is pending.
        QVERIFY(!parts(*w).clickTimer().isActive());
        // Still paused: the double click must cancel the toggle its first click prepared, or
        // playback would start shortly after the switch.
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QTest::mouseDClick(parts(*w).videoSurface(), Qt::LeftButton);
        QVERIFY(!w->isFullScreen());
    }

    void fileOpenRequestReplacesThePlaylist()
    {
        auto w = shownWindow();
        QVERIFY(w);
        const QString other = dir.filePath(QStringLiteral("other.mp4"));
        // QFile::copy() does not overwrite and fails if the target is there, so a copy that
        // already exists is accepted.
        QVERIFY(QFile::copy(clip, other) || QFile::exists(other));
        w->openFiles({other}, false);
        QFileOpenEvent request(clip);
        QVERIFY(QCoreApplication::sendEvent(qApp, &request));
        // The list must hold the requested clip alone. If the request were added to what is there,
        // other.mp4 would still come first.
        QCOMPARE(w->playlist()->paths(), QStringList{clip});
        QCOMPARE(w->playlist()->currentRow(), 0);
    }

    void sliderSeeksOnceOnRelease()
    {
        auto w = shownWindow();
        QVERIFY(w);
        QVERIFY(loadPaused(*w, clip));
        QSlider *slider = parts(*w).positionSlider();
        // The range is set once the duration is known. Before that the slider has no positions to
        // press on.
        QTRY_VERIFY(slider->maximum() > 0);
        const QPoint pressAt(slider->width() * 3 / 4, slider->height() / 2);
        const QPoint releaseAt(slider->width() / 2, slider->height() / 2);
        const qint64 before = w->playback()->position();

        QTest::mousePress(slider, Qt::LeftButton, {}, pressAt);
        QVERIFY(slider->isSliderDown());
        // The press jumps to the time under the pointer instead of stepping by a page.
        // hoverPosition() supplies the expected value, so slider and hover time must share one
        // mapping from pixels to time.
        QCOMPARE(slider->sliderPosition(), w->hoverPosition(pressAt.x()));
        QTest::mouseMove(slider, releaseAt);
        QTRY_COMPARE(slider->sliderPosition(), w->hoverPosition(releaseAt.x()));
        // While the slider is dragged only the handle moves. The clip is paused, so any change of
        // the playback position here would be a seek made too early.
        QCOMPARE(w->playback()->position(), before);

        QTest::mouseRelease(slider, Qt::LeftButton, {}, releaseAt);
        QVERIFY(!slider->isSliderDown() && !parts(*w).sliderPressed());
        QTRY_COMPARE(w->playback()->position(), qint64(w->hoverPosition(releaseAt.x())));
    }

    void caption_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("short name, centred") << 1160 << QStringLiteral("movie.mkv");
        QTest::newRow("long name, minimum width")
            << 520 << QStringLiteral("A very long recording of the harbour at dusk, take 12 (final cut).mkv");
        QTest::newRow("long name, wide window")
            << 1160 << QStringLiteral("A very long recording of the harbour at dusk, seen from the old lighthouse, "
                                      "with the ferries coming in one after another, take 12 (final cut).mkv");
    }

    void caption()
    {
        QFETCH(int, windowWidth);
        QFETCH(QString, fileName);
        auto w = shownWindow(QSize(windowWidth, 480));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Cinevault"));
        QCOMPARE(parts(*w).brandLabel()->text(), QStringLiteral("Cinevault"));

        w->playlist()->appendEntry(dir.filePath(fileName));
        // No such file is created in the folder. The caption comes from the name of the entry and
        // must not wait for the medium to load.
        w->playIndex(0, -1);
        QCOMPARE(w->windowTitle(), fileName + QStringLiteral(" \u2014 Cinevault"));
        QCOMPARE(parts(*w).brandLabel()->toolTip(), fileName);
        QVERIFY(parts(*w).brandLabel()->isVisible());

        // The caption may use the space from 12 pixels after the menu bar to 16 before the end of
        // the title bar. The checks below take these limits from the real geometry, as the menu's
        // width depends on the font.
        const int left = parts(*w).menuBar()->geometry().right() + 12;
        const int right = parts(*w).titleBar()->width() - 16;
        const QString shown = parts(*w).brandLabel()->text();
        const QRect label = parts(*w).brandLabel()->geometry();
        QVERIFY(label.left() >= left);
        QVERIFY(label.right() < right || label.left() == left);
        if (QFontMetrics(parts(*w).brandLabel()->font()).horizontalAdvance(fileName) <= right - left) {
            QCOMPARE(shown, fileName);
            // The label is centred in the whole title bar, not in the space beside the menu. If
            // that would overlap either limit, it is pushed against that limit instead, hence the
            // three accepted positions.
            const int centred = (parts(*w).titleBar()->width() - label.width()) / 2;
            QVERIFY(label.left() == centred || label.left() == left || label.left() == right - label.width());
        } else {
            // Elided in the middle: the start and the extension stay.
            QVERIFY(shown.contains(QChar(0x2026)));
            QVERIFY(shown.startsWith(fileName.left(3)));
            QVERIFY(shown.endsWith(QStringLiteral(".mkv")));
        }

        // A bar too narrow for any caption hides it with its text unelided.
        parts(*w).titleBar()->resize(left + 10, parts(*w).titleBar()->height());
        // At this width the right limit is left + 10 - 16, which lies 6 pixels before the left
        // one, so there is no room at all.
        w->layoutOverlays();
        QVERIFY(!parts(*w).brandLabel()->isVisible());
        QCOMPARE(parts(*w).brandLabel()->text(), fileName);

        w->resetPlayback();
        QCOMPARE(w->windowTitle(), QStringLiteral("Cinevault"));
        QVERIFY(parts(*w).brandLabel()->toolTip().isEmpty());
    }

    void styleSheetReachesNamedWidgets()
    {
        auto w = shownWindow();
        QVERIFY(w);
        struct FontRule
        {
            QWidget *widget;
            int pixelSize;
            int weight;
        };
        for (const FontRule &rule : {FontRule{parts(*w).brandLabel(), 15, 600}, FontRule{parts(*w).dropTitle(), 24, 700},
                                     FontRule{parts(*w).playlistCount(), 15, 600}, FontRule{parts(*w).timeLabel(), 12, 600},
                                     FontRule{parts(*w).playlistView(), 13, 400}}) {
            // The font is read from the shown widget, after the style sheet was applied. A renamed
            // object that its rule no longer matches would show up here as a wrong size or weight.
            QCOMPARE(rule.widget->font().pixelSize(), rule.pixelSize);
            QCOMPARE(int(rule.widget->font().weight()), rule.weight);
        }
        struct ColourRule
        {
            QWidget *widget;
            QPoint at;
            QRgb colour;
        };
        for (const ColourRule &rule : {ColourRule{parts(*w).windowCloseButton(), QPoint(7, 7), 0xf27d83},
                                       ColourRule{parts(*w).windowMaximizeButton(), QPoint(7, 7), 0x68cda7},
                                       ColourRule{parts(*w).controls(), QPoint(200, 30), 0x071e2d},
                                       ColourRule{parts(*w).playButton(), QPoint(4, 19), 0x167b8b},
                                       ColourRule{parts(*w).playlistPanel(), QPoint(140, 30), 0x102b3c}}) {
            const QRgb pixel = rule.widget->grab().toImage().pixel(rule.at);
            // pixel() returns the alpha in the top byte, so 0xff071e2d is masked to 0x071e2d
            // before it is compared.
            QCOMPARE(pixel & 0xffffff, rule.colour);
        }
    }

    void dialogsShareTheDarkLook_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("about") << "about";
        QTest::newRow("user guide") << "guide";
        QTest::newRow("warning box") << "warning";
        QTest::newRow("open dialog") << "open";
        QTest::newRow("add dialog") << "add";
        QTest::newRow("operation passphrase") << "operation";
    }

    void dialogsShareTheDarkLook()
    {
        QFETCH(QString, route);
        auto w = shownWindow();
        QVERIFY(w);
        QRgb background = 0;
        QColor textColour;
        // Despite its name this holds a pixel from the button's face, not the colour of its text.
        // It stays invalid if the dialog has no push button.
        QColor buttonText;
        bool seen = false;
        ModalWatcher watcher([&](QWidget *modal) {
            // The watcher may see a dialog before it is shown, when there is nothing to grab yet.
            // Returning false leaves it for a later look.
            if (!modal->isVisible())
                return false;
            seen = true;
            // A corner inside the frame, where no child widget lies.
            background = modal->grab().toImage().pixel(2, 2) & 0xffffff;
            textColour = modal->palette().color(QPalette::WindowText);
            // Two pixels from the left edge at half the height lies inside the button but clear of
            // its centred text.
            if (auto *button = modal->findChild<QPushButton *>())
                buttonText = button->grab().toImage().pixelColor(2, button->height() / 2);
            static_cast<QDialog *>(modal)->reject();
            return true;
        });
        if (route == QLatin1String("about")) {
            w->showHelp(true);
        } else if (route == QLatin1String("guide")) {
            w->showHelp(false);
        } else if (route == QLatin1String("warning")) {
            w->showOperationError(QStringLiteral("Something went wrong."));
        } else if (route == QLatin1String("open")) {
            w->chooseFile();
        } else if (route == QLatin1String("add")) {
            w->addFiles();
        } else {
            // Processing works on a playlist row, so the clip has to be opened first for row 0 to
            // exist.
            w->openFiles({clip}, false);
            w->processPlaylistFile(0, true);
        }
        QVERIFY(seen);
        QCOMPARE(background, 0x101d2bu);
        QCOMPARE(textColour, QColor(0xea, 0xf8, 0xff));
        // Buttons are dark too, never Qt's light grey.
        if (buttonText.isValid())
            QVERIFY2(buttonText.lightness() < 110, qPrintable(buttonText.name()));
    }

    void playlistCards_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("plain") << false << false << QRgb(0x0c2131);
        QTest::newRow("encrypted, selected") << true << true << QRgb(0x194457);
    }

    void playlistCards()
    {
        QFETCH(bool, encrypted);
        QFETCH(bool, selected);
        QFETCH(QRgb, background);
        QStandardItemModel model;
        // The model takes ownership of the item with appendRow() and deletes it.
        auto *item = new QStandardItem(QStringLiteral("holiday.mp4"));
        item->setData(encrypted, PlaylistRole::Container);
        model.appendRow(item);
        PlaylistCardDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 271, 78);
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(271, 78));

        QImage image(271, 78, QImage::Format_RGB32);
        // Starts from black, which is none of the colours expected below, so a part the delegate
        // leaves unpainted cannot pass by chance.
        image.fill(Qt::black);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        // Painting has to be finished before the image is read.
        painter.end();
        QCOMPARE(image.pixel(200, 8) & 0xffffff, background);
        // The accent bar marks the selected card only.
        QCOMPARE((image.pixel(1, 8) & 0xffffff) == 0x6fedeb, selected);
        // The diamond is filled; the play triangle is an outline.
        const QRgb iconCentre = image.pixel(20, 37) & 0xffffff;
        // The same pixel in the middle of the icon tells the two apart: it has the icon colour
        // inside the filled diamond, but shows something else inside the outlined triangle.
        QCOMPARE(iconCentre == 0x82eaeb, encrypted);
    }

    // A sound plays over the backdrop: its play symbol would say the entry
    // is paused, so it shows only while the entry does not play.
    void backdropTellsWhetherASoundPlays()
    {
        const QString tone = makeAudioClip(dir.path(), QStringLiteral("tone.m4a"), 20);
        QVERIFY2(!tone.isEmpty(), "ffmpeg could not make the audio clip");
        auto w = shownWindow();
        QVERIFY(w);
        QWidget *backdrop = parts(*w).emptyState();
        // Paints the backdrop afresh and looks for a single pixel in the exact colour of the play
        // symbol. It works wherever the symbol lies, but relies on nothing else in the backdrop
        // using that colour.
        const auto symbolShown = [backdrop] {
            const QImage image = backdrop->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((image.pixel(x, y) & 0xffffff) == 0xc5fcfd)
                        return true;
            return false;
        };
        // Nothing loaded: the symbol invites a drop.
        QVERIFY(symbolShown());

        w->openFiles({tone}, false);
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(backdrop->isVisible(), 10000);
        // Makes sure the clip really counts as sound only, as the backdrop stays in view during
        // playback for that reason.
        QVERIFY(!w->playback()->hasVideo());
        QVERIFY(!symbolShown());

        parts(*w).playButton()->click();
        QTRY_COMPARE(w->playback()->state(), QMediaPlayer::PausedState);
        QVERIFY(backdrop->isVisible());
        // The backdrop has to be repainted on a change of state alone, since neither the entry nor
        // the window's size has changed.
        QVERIFY(symbolShown());

        parts(*w).playButton()->click();
        QTRY_COMPARE(w->playback()->state(), QMediaPlayer::PlayingState);
        QVERIFY(!symbolShown());
    }

    void backdropPlaySymbolIsClamped_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("symbolHeight");
        // The two sizes lie at the ends of the range: the symbol must not shrink below 26 pixels
        // on a small backdrop nor grow beyond 74 on a huge one.
        QTest::newRow("small") << QSize(100, 60) << 26;
        QTest::newRow("large") << QSize(3000, 2000) << 74;
    }

    void backdropPlaySymbolIsClamped()
    {
        QFETCH(QSize, size);
        QFETCH(int, symbolHeight);
        CinemaBackdrop backdrop;
        backdrop.resize(size);
        const QImage image = backdrop.grab().toImage();
        // Count the symbol's rows in a column just inside its left edge.
        const int column = qRound(0.5 * size.width() - 0.32 * symbolHeight) + 1;
        // The triangle's left edge is its longest column, so the rows counted there come close to
        // its full height. For the 100 pixel backdrop the column is 50 - 8.32, rounded to 42, plus
        // 1, so 43.
        int rows = 0;
        for (int y = 0; y < size.height(); ++y)
            rows += (image.pixel(column, y) & 0xffffff) == 0xc5fcfd;
        // Three rows of difference are allowed, because the slanted sides already take a little
        // off one pixel in and smoothed edge pixels do not have the exact colour.
        QVERIFY2(qAbs(rows - symbolHeight) <= 3, qPrintable(QString::number(rows)));
    }
};

QTEST_MAIN(ChromeTest)
#include "tst_chrome.moc"
