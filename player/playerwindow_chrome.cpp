// The widget tree, its style sheet, the overlays over the video area, and the
// frameless window's own title bar and edge resizing.
#include "playerwindow.h"

#include "cinemabackdrop.h"
#include "controlbarlayout.h"
#include "playback.h"
#include "playlistcarddelegate.h"
#include "playlistmodel.h"
#include "audiotrackmenu.h"
#include "playordermenu.h"
#include "speedmenu.h"
#include "subtitlemenu.h"
#include "videocanvas.h"
#include "widgettext.h"
#include "windowoutline.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// Every size, weight and colour of the tree comes from these rules; no widget
// sets a font in code. Order matters where rules of equal weight compete.
const char windowStyle[] = R"(
QFrame#titleBar { background: transparent; border-bottom: 1px solid #527e91; }
QToolButton#windowCloseButton, QToolButton#windowMinimizeButton, QToolButton#windowMaximizeButton { border-radius: 7px; border: 1px solid rgba(255,255,255,45); }
QToolButton#windowCloseButton { background: #f27d83; }
QToolButton#windowMinimizeButton { background: #e7bc68; }
QToolButton#windowMaximizeButton { background: #68cda7; }
QToolButton#windowCloseButton:hover { background: #ff9da2; border-color: white; }
QToolButton#windowMinimizeButton:hover { background: #ffda8c; border-color: white; }
QToolButton#windowMaximizeButton:hover { background: #8cf0c8; border-color: white; }
QToolButton#windowCloseButton:pressed { background: #c84f59; }
QToolButton#windowMinimizeButton:pressed { background: #b68a3d; }
QToolButton#windowMaximizeButton:pressed { background: #419b77; }
QMenuBar { background: transparent; color: #abc6d6; padding: 4px 4px; }
QMenuBar::item { padding: 5px 11px; border-radius: 5px; }
QMenuBar::item:selected, QMenu::item:selected:enabled { background: #1b5c70; }
QMenu { background: #112b3b; color: #eaf8ff; border: 1px solid #4b7c8b; }
QMenu::item:disabled { color: #5d7a89; background: transparent; }
QMenu::separator { height: 1px; background: #2f5466; margin: 4px 8px; }
QLabel#brandLabel { color: #94b7c8; font-size: 15px; font-weight: 600; }
QFrame#playlistPanel { background: #0d2536; border-left: 1px solid #436e82; }
QWidget#playlistHeader { background: #102b3c; border-bottom: 1px solid #355f73; }
QLabel#playlistTitle { color: #e7f8fb; font-size: 15px; font-weight: 600; }
QLabel#playlistCount { color: #8ce8ed; font-size: 15px; font-weight: 600; }
QListView#playlist { background: #0c2131; color: #d0e3ec; border: 0; outline: 0; font-size: 13px; }
QScrollBar#playlistScrollBar:vertical { background: #0c2131; border: 0; width: 11px; margin: 3px 0; }
QScrollBar#playlistScrollBar::handle:vertical { background: #456f80; border: 1px solid #5b9aaa; border-radius: 5px; min-height: 32px; }
QScrollBar#playlistScrollBar::handle:vertical:hover { background: #5faeb9; border-color: #92e9e9; }
QScrollBar#playlistScrollBar::handle:vertical:pressed { background: #8ddfe0; border-color: #c4f8f6; }
QScrollBar#playlistScrollBar::add-line:vertical, QScrollBar#playlistScrollBar::sub-line:vertical { height: 0; border: 0; }
QScrollBar#playlistScrollBar::add-page:vertical, QScrollBar#playlistScrollBar::sub-page:vertical { background: transparent; }
QWidget#videoSurface { background: #061b2b; }
QWidget#emptyState { background: transparent; }
QLabel#dropTitle { color: #f0fcff; font-size: 24px; font-weight: 700; }
QLabel#dropHint { color: #b4d5df; font-size: 13px; }
QLabel#status { color: #ffe4e6; background: rgba(110,25,36,210); border-radius: 8px; padding: 8px 12px; }
QLabel#status[flash="true"] { color: #eaf8ff; background: rgba(26,48,68,220); }
QFrame#controls { background: #071e2d; border-top: 1px solid #477789; border-bottom: 0; border-bottom-left-radius: 18px; border-bottom-right-radius: 18px; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 8px; }
QToolButton:hover { background: rgba(83,213,221,56); border-color: rgba(131,236,240,130); }
QToolButton:pressed { background: rgba(83,213,221,100); border-color: #80eff0; }
QToolButton#playButton { background: #167b8b; border-color: #59d9dd; }
QToolButton#playButton:hover { background: #239bab; border-color: #9bf5f4; }
QToolButton#playButton:pressed { background: #126172; }
QToolButton#volumeButton { background: transparent; border-color: transparent; border-radius: 15px; }
QToolButton#volumeButton:hover { background: rgba(64,218,210,55); border-color: rgba(91,243,234,120); }
QToolButton#volumeButton:pressed { background: rgba(64,218,210,105); }
QLabel#timeLabel { color: #bbd9e3; font-size: 12px; font-weight: 600; }
QSlider::groove:horizontal { height: 5px; background: #3b6275; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #8aebed; border-radius: 2px; }
QSlider::handle:horizontal { background: #eaf8ff; width: 12px; margin: -5px 0; border-radius: 7px; border: 2px solid #8aebed; }
QSlider::handle:horizontal:hover { background: #8aebed; border-color: #eaf8ff; }
)";

// Set directly on playlistNotice, so the bare QLabel selector reaches that label and leaves the
// other labels of the window alone.
const char noticeStyle[] =
    "QLabel { background:#1a3044; color:#eaf8ff; border:1px solid #49d9dd; border-radius:8px; padding:10px; }";

// QLabel derives from QFrame, so the card's rule is narrowed by object name; a bare QFrame
// selector would match the picture and time labels inside the card as well.
const char previewCardStyle[] =
    "QFrame#seekPreviewCard { background: #0c2637; border: 1px solid #6bb9c5; border-radius: 9px; }"
    "QLabel { color: #e9fdff; border: 0; background: transparent; font-size: 14px; font-weight: 600; }";

// Sets the object name and hands back the same pointer with its own type, so a new expression can
// be wrapped in place. The selectors in windowStyle match these names: renaming a widget here
// without its rules leaves it unstyled.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The fixed 15 pixel square and the 7 pixel corner radius in windowStyle together make the round
// dot, so the two sizes have to change together.
QToolButton *windowDot(const char *name, QWidget *parent)
{
    auto *dot = named(new QToolButton(parent), name);
    dot->setFixedSize(15, 15);
    dot->setCursor(Qt::PointingHandCursor);
    // A focused button would take Space for itself: the close button first.
    dot->setFocusPolicy(Qt::NoFocus);
    return dot;
}

// The range starts at 0. With a maximum of 0, as the position slider is built, there is nothing to
// seek in, and filterSliderEvent ignores presses.
QSlider *horizontalSlider(const char *name, QWidget *parent, int maximum)
{
    auto *slider = named(new QSlider(Qt::Horizontal, parent), name);
    slider->setRange(0, maximum);
    return slider;
}

} // namespace

// Icon and tooltip go through setButtonState, which updateWindowStateButtons also uses to swap
// them later. The sizes are defaults that a caller may override afterwards, as buildUi does for
// the volume button.
QToolButton *PlayerWindow::makeButton(const QString &iconName, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    setButtonState(button, iconName, toolTip);
    button->setIconSize(QSize(21, 21));
    button->setFixedSize(38, 38);
    button->setCursor(Qt::PointingHandCursor);
    // Space and the other keys belong to playback, not to a focused button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Uses videoSurface, nowPlaying, subtitles and playlistVisible without setting them, so they have
// to be ready before this call. The tree has two kinds of widgets: those the nested layouts place,
// and direct children of the window that layoutOverlays positions by hand.
void PlayerWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    // syncFullScreenUi drops these margins in full screen and when maximized, and sets the same
    // four numbers again afterwards; a change here has to be made there too.
    root->setContentsMargins(1, 7, 1, 1);
    root->setSpacing(0);

    // Title bar: the three window dots, the menus and the centred caption.
    titleBar = named(new QFrame(this), "titleBar");
    titleBar->setFixedHeight(46);
    titleBarLayout = new QHBoxLayout(titleBar);
    titleBarLayout->setContentsMargins(22, 0, 22, 0);
    titleBarLayout->setSpacing(9);
    windowCloseButton = windowDot("windowCloseButton", titleBar);
    windowMinimizeButton = windowDot("windowMinimizeButton", titleBar);
    windowMaximizeButton = windowDot("windowMaximizeButton", titleBar);
    for (QToolButton *dot : {windowCloseButton, windowMinimizeButton, windowMaximizeButton})
        titleBarLayout->addWidget(dot, 0, Qt::AlignVCenter);
    titleBarLayout->addSpacing(17);
    menuBar = named(new QMenuBar(this), "menuBar");
    // On platforms with a global menu bar, such as macOS, the menus would otherwise leave the
    // window. layoutOverlays also needs the bar's real geometry to keep the caption clear of it.
    menuBar->setNativeMenuBar(false);
    menuBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleBarLayout->addWidget(menuBar, 0, Qt::AlignVCenter);
    titleBarLayout->addStretch(1);
    // Left out of titleBarLayout on purpose: the layout could only centre it in the space after
    // the menus, while layoutOverlays centres it on the whole bar.
    brandLabel = named(new QLabel(text(QStringLiteral("app.title")), titleBar), "brandLabel");
    brandLabel->setAlignment(Qt::AlignCenter);
    root->addWidget(titleBar, 0);

    // Content row: the video and the playlist panel.
    contentLayout = new QHBoxLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    root->addLayout(contentLayout, 1);
    // The stretch of 1 gives the video all the width the fixed-width playlist panel does not take,
    // and the whole row once that panel is hidden or floating.
    contentLayout->addWidget(videoSurface, 1);

    playlistPanel = named(new QFrame(this), "playlistPanel");
    playlistPanel->setFixedWidth(dockedPlaylistWidth);
    playlistPanel->setAttribute(Qt::WA_StyledBackground);
    playlistPanel->setVisible(playlistVisible);
    contentLayout->addWidget(playlistPanel, 0);
    auto *panelLayout = new QVBoxLayout(playlistPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    auto *playlistHeader = named(new QWidget(playlistPanel), "playlistHeader");
    auto *headerLayout = new QHBoxLayout(playlistHeader);
    headerLayout->setContentsMargins(20, 18, 20, 16);
    playlistTitle = named(new QLabel(text(QStringLiteral("playlist.title")), playlistPanel), "playlistTitle");
    playlistCount = named(new QLabel(QStringLiteral("00"), playlistPanel), "playlistCount");
    headerLayout->addWidget(playlistTitle);
    headerLayout->addStretch(0);
    headerLayout->addWidget(playlistCount);
    panelLayout->addWidget(playlistHeader, 0);

    // Created ahead of the menus, because PlayOrderMenu is built on this same model further down.
    playlistModel = new PlaylistModel(this);
    playlistView = named(new QListView(playlistPanel), "playlist");
    playlistView->setModel(playlistModel);
    playlistDelegate = new PlaylistCardDelegate(playlistView);
    playlistView->setItemDelegate(playlistDelegate);
    playlistView->setAlternatingRowColors(false);
    // The selected card, with its accent, is the entry that plays, and only
    // showCurrentRow selects; clicks and keys move the keyboard focus alone.
    playlistView->setSelectionMode(QAbstractItemView::NoSelection);
    // Scrolls by pixels rather than by whole entries, so a tall card can be partly visible at the
    // top edge.
    playlistView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    playlistView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar is made by the view itself, so it is named here for the
    // QScrollBar#playlistScrollBar rules to find it.
    playlistView->verticalScrollBar()->setObjectName(QStringLiteral("playlistScrollBar"));
    // The view then emits customContextMenuRequested instead of handling the request itself.
    playlistView->setContextMenuPolicy(Qt::CustomContextMenu);
    panelLayout->addWidget(playlistView, 1);

    // An empty placeholder that reserves 72 pixels at the bottom of the window. The control bar is
    // in no layout: docked, it copies this widget's geometry in layoutOverlays, and in full screen
    // the same bar floats while the slot is hidden.
    footerSlot = named(new QWidget(this), "footerSlot");
    footerSlot->setFixedHeight(72);
    root->addWidget(footerSlot, 0);

    // Overlays over the video area, placed by layoutOverlays; their stacking
    // follows this creation order until layoutOverlays raises some of them.
    emptyState = named(new CinemaBackdrop(this), "emptyState");
    // Presses, double clicks and moves over the backdrop pass through to the video surface, where
    // filterVideoEvent handles them.
    emptyState->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *emptyLayout = new QVBoxLayout(emptyState);
    emptyLayout->setAlignment(Qt::AlignBottom);
    // updateBackdropText subtracts the two side margins, 30 + 30, as 60 when it works out the room
    // for a title; keep them in step.
    emptyLayout->setContentsMargins(30, 24, 30, 30);
    dropTitle = named(new QLabel(text(QStringLiteral("empty.title")), emptyState), "dropTitle");
    dropTitle->setAlignment(Qt::AlignLeft);
    // It also shows file names, which are never markup.
    dropTitle->setTextFormat(Qt::PlainText);
    dropHint = named(new QLabel(text(QStringLiteral("empty.hint")), emptyState), "dropHint");
    dropHint->setAlignment(Qt::AlignLeft);
    dropHint->setWordWrap(true);
    emptyLayout->addWidget(dropTitle);
    emptyLayout->addSpacing(4);
    emptyLayout->addWidget(dropHint);

    status = named(new QLabel(this), "status");
    // This is also a state: eventFilter takes a status label without this attribute for the
    // clickable resume notice, so messages that are only to be read have to keep it set.
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its messages quote file and folder names, which are never markup.
    status->setTextFormat(Qt::PlainText);
    status->hide();

    playlistNotice = named(new QLabel(this), "playlistNotice");
    playlistNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    playlistNotice->setTextFormat(Qt::PlainText);
    playlistNotice->setAlignment(Qt::AlignCenter);
    playlistNotice->setWordWrap(true);
    playlistNotice->setStyleSheet(QLatin1String(noticeStyle));
    playlistNotice->hide();
    // Starting a single-shot timer that is already running begins its interval anew, so a notice
    // that follows another closely can have the full three seconds.
    noticeTimer.setSingleShot(true);
    noticeTimer.setInterval(3000);

    // A child of the window rather than of footerSlot, which is hidden in full screen and would
    // take the bar with it.
    controls = named(new QFrame(this), "controls");
    controls->setAttribute(Qt::WA_StyledBackground);
    openButton = named(makeButton(QStringLiteral("open"), QString(), controls), "openButton");
    previousButton = named(makeButton(QStringLiteral("previous"), QString(), controls), "previousButton");
    playButton = named(makeButton(QStringLiteral("play"), QString(), controls), "playButton");
    nextButton = named(makeButton(QStringLiteral("next"), QString(), controls), "nextButton");
    stopButton = named(makeButton(QStringLiteral("stop"), QString(), controls), "stopButton");
    // Starts with the empty range 0 to 0, which filterSliderEvent reads as nothing to seek in.
    positionSlider = horizontalSlider("positionSlider", controls, 0);
    // Narrower, it could not be aimed at; a bar too narrow for it in one
    // row gives it a row of its own.
    positionSlider->setMinimumWidth(100);

    // A child of the window because a child is clipped to its parent: inside the control bar, a
    // card this tall would be cut off.
    seekPreviewCard = named(new QFrame(this), "seekPreviewCard");
    seekPreviewCard->setAttribute(Qt::WA_StyledBackground);
    seekPreviewCard->setAttribute(Qt::WA_TransparentForMouseEvents);
    seekPreviewCard->setStyleSheet(QLatin1String(previewCardStyle));
    auto *cardLayout = new QVBoxLayout(seekPreviewCard);
    cardLayout->setContentsMargins(6, 6, 6, 6);
    cardLayout->setSpacing(5);
    seekPreviewImage = named(new QLabel(seekPreviewCard), "seekPreviewImage");
    // The fixed 16:9 box keeps the card from changing size with each picture. While the label is
    // hidden the layout skips it, so the card shrinks to the time alone.
    seekPreviewImage->setFixedSize(192, 108);
    seekPreviewImage->setAlignment(Qt::AlignCenter);
    seekPreviewImage->hide();
    seekPreviewTime = named(new QLabel(seekPreviewCard), "seekPreviewTime");
    seekPreviewTime->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(seekPreviewImage);
    cardLayout->addWidget(seekPreviewTime);
    seekPreviewCard->hide();

    timeLabel = named(new QLabel(text(QStringLiteral("time.placeholder")), controls), "timeLabel");
    // Texts shorter than this leave the label's width as it is, so the slider beside it need not
    // shift with them.
    timeLabel->setMinimumWidth(92);
    timeLabel->setAlignment(Qt::AlignCenter);
    volumeButton = named(makeButton(QStringLiteral("volume"), QString(), controls), "volumeButton");
    // Replaces the 38 pixels of makeButton; with the 15 pixel radius in windowStyle the hover
    // background becomes a circle.
    volumeButton->setFixedSize(30, 30);
    volumeButton->setIconSize(QSize(22, 22));
    volumeSlider = horizontalSlider("volumeSlider", controls, 100);
    volumeSlider->setFixedWidth(68);
    controlsLayout = new ControlBarLayout(controls, {openButton, previousButton, playButton, nextButton, stopButton},
                                          positionSlider, timeLabel, {volumeButton, volumeSlider});
    // Two rows still fit the docked bar's 72 pixels.
    controlsLayout->setContentsMargins(18, 6, 18, 6);
    controlsLayout->setSpacing(12);
    // Of the 72 pixels, the margins take 6 + 6 and this gap 4, which leaves 56. A row with 38
    // pixel buttons leaves 18 for the slider's row, so larger buttons or margins would break the
    // docked two-row form.
    controlsLayout->setRowSpacing(4);

    // A child of the window, since it sits in the top corner of the video and not on the bar. It
    // gets its tooltip from updateWindowStateButtons.
    fullScreenButton = named(makeButton(QStringLiteral("fullscreen"), QString(), this), "fullScreenButton");
    fullScreenButtonOpacity = new QGraphicsOpacityEffect(fullScreenButton);
    fullScreenButtonOpacity->setOpacity(1.0);
    fullScreenButton->setGraphicsEffect(fullScreenButtonOpacity);
    // While this timer runs the button counts as recently used: fullScreenButtonActivity restarts
    // it, and updateFullScreenButtonFade dims the button only once it has run out.
    fullScreenButtonFadeTimer.setSingleShot(true);
    fullScreenButtonFadeTimer.setInterval(1600);

    windowOutline = named(new WindowOutline(this), "windowOutline");
    // layoutOverlays stretches the outline over the whole window and raises it last; without this
    // attribute it would take every click meant for the widgets below.
    windowOutline->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Menus; retranslateUi sets the texts again on every language change.
    viewMenu = named(menuBar->addMenu(text(QStringLiteral("menu.view"))), "viewMenu");
    playlistAction = named(viewMenu->addAction(text(QStringLiteral("menu.playlist"))), "playlistAction");
    playlistAction->setCheckable(true);
    playlistAction->setChecked(playlistVisible);
    viewMenu->addSeparator();
    // Looks a key up at the moment it is called, so a menu that asks again after a language change
    // gets the new text. It holds a plain pointer to the window, so it must not be called after
    // the window is gone.
    const TextLookup lookup = [this](const QString &key) { return text(key); };
    playOrderMenu = new PlayOrderMenu(playlistModel, viewMenu, lookup);
    viewMenu->addSeparator();
    speedMenu = new SpeedMenu(nowPlaying, viewMenu, lookup);
    audioTrackMenu = new AudioTrackMenu(nowPlaying, viewMenu, lookup);
    subtitleMenu = new SubtitleMenu(subtitles, nowPlaying, viewMenu, lookup);
    viewMenu->addSeparator();
    addToPlaylistAction = named(viewMenu->addAction(text(QStringLiteral("playlist.add"))), "addToPlaylistAction");
    addToPlaylistAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    addToPlaylistAction->setShortcutContext(Qt::WindowShortcut);
    openLocationAction = named(viewMenu->addAction(text(QStringLiteral("menu.openLocation"))), "openLocationAction");
    openLocationAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    openLocationAction->setShortcutContext(Qt::WindowShortcut);
    // Held by the window as well, so the keys work while the menu is closed.
    addAction(addToPlaylistAction);
    addAction(openLocationAction);
    settingsMenu = named(menuBar->addMenu(text(QStringLiteral("menu.settings"))), "settingsMenu");
    basicSettingsAction =
        named(settingsMenu->addAction(text(QStringLiteral("menu.basicSettings"))), "basicSettingsAction");
    playbackSettingsAction =
        named(settingsMenu->addAction(text(QStringLiteral("menu.playbackSettings"))), "playbackSettingsAction");
    helpMenu = named(menuBar->addMenu(text(QStringLiteral("menu.help"))), "helpMenu");
    instructionsAction =
        named(helpMenu->addAction(text(QStringLiteral("menu.instructions"))), "instructionsAction");
    aboutAction = named(helpMenu->addAction(text(QStringLiteral("menu.about"))), "aboutAction");

    // Applied once the whole tree stands and every object name is set, so the name selectors match
    // from the start. Where rules conflict, the sheets set on playlistNotice and seekPreviewCard
    // themselves win over this one.
    setStyleSheet(QLatin1String(windowStyle));
}

// Places everything that no layout places, and can be called at any time and repeatedly. The order
// matters: the panel and the bar get their geometry first, the button and the status line are then
// measured against the panel, and the stacking is settled at the end.
void PlayerWindow::layoutOverlays()
{
    // Until the first layout pass the video has no size to measure against; its later resize event
    // calls this again through filterVideoEvent.
    if (!videoSurface || videoSurface->width() <= 0 || videoSurface->height() <= 0)
        return;
    // The video and the overlays are children of the same window, so this rectangle can be used
    // for them without mapping coordinates.
    const QRect v = videoSurface->geometry();
    const bool full = isFullScreen();

    // The caption: centred in the title bar, but never over the menus and
    // never past the right margin; elided in the middle when it cannot fit.
    // Full screen has no title bar.
    if (full) {
        brandLabel->hide();
    } else {
        const int left = menuBar->geometry().right() + 12;
        const int right = titleBar->width() - 16;
        // The full caption is read from the property, not from the label, whose text may already
        // be elided; eliding that again would never bring back the lost part when the window
        // grows.
        const QString caption = brandLabel->property("fullTitle").toString();
        // The font comes from the style sheet and takes effect on polishing; measured before that,
        // the text would be elided for the wrong font.
        brandLabel->ensurePolished();
        brandLabel->setText(left < right
                                ? QFontMetrics(brandLabel->font()).elidedText(caption, Qt::ElideMiddle, right - left)
                                : caption);
        brandLabel->adjustSize();
        const int centred = (titleBar->width() - brandLabel->width()) / 2;
        // With a bar 1000 wide and menus ending at 260, left is 272 and right 984. A caption 300
        // wide is centred at 350 and stays there; one 600 wide would start at 200, over the menus,
        // and is moved to 272.
        const int x = std::max(left, std::min(centred, right - brandLabel->width()));
        brandLabel->move(x, (titleBar->height() - brandLabel->height()) / 2);
        // With no room at all the label is hidden, so the unelided text set above is not seen.
        // This also brings the caption back after full screen.
        brandLabel->setVisible(left < right);
    }

    const int m = full ? 18 : 12;
    // The window can already be full screen before syncFullScreenUi has taken the panel out of its
    // layout. Until then the layout owns the panel's geometry, and it must not be set here.
    const bool panelFloats = full && playlistFloating;
    // A third of the video width, held between 180 and 280. The limits sit where the third reaches
    // them, so the width does not jump: 542 gives 180, 600 gives 200 and 840 gives 280.
    const int panelWidth = v.width() <= 542 ? 180 : v.width() >= 840 ? 280 : v.width() / 3;
    if (panelFloats) {
        playlistPanel->setFixedWidth(panelWidth);
        // QRect::right() is the last column inside, hence the + 1: for a video 1200 wide starting
        // at 0 it is 1199, and a 280 pixel panel covers columns 920 to 1199.
        playlistPanel->setGeometry(v.right() - panelWidth + 1, v.top(), panelWidth, v.height());
    }
    if (full) {
        // The bar is centred in the part of the video the panel leaves free
        // whenever the panel comes up with it, so the two never overlap.
        const int freeWidth = panelFloats && playlistVisible ? v.width() - panelWidth : v.width();
        // Leaves 18 pixels on each side, up to a width of 1100. A free width of 920 gives a bar of
        // 884 starting at 18; 1920 gives 1100 starting at 410. The lower limit keeps a tiny window
        // from producing a negative width.
        const int w = std::clamp(freeWidth - 36, 0, 1100);
        // Too narrow for one row, the bar grows upwards by a row or two.
        const int h = std::max(64, controlsLayout->heightForWidth(w));
        // Keeps 18 rows free below the bar: in a video 1080 high, bottom() is 1079, so a bar of 64
        // starts at 998 and ends at 1061. A taller bar grows upwards from the same lower edge.
        controls->setGeometry(v.left() + (freeWidth - w) / 2, v.bottom() - 17 - h, w, h);
    } else {
        controls->setGeometry(footerSlot->geometry());
    }
    // Called only now that the bar has its new geometry; hideControls calls it again when the bar
    // goes.
    updateSubtitleInset();
    // Beside the floating panel, not over its header.
    const int buttonRight = full && playlistFloating && playlistPanel->isVisible() ? playlistPanel->x() - 1 : v.right();
    // The button is 38 wide, so 37 leads from its last column to its first. With the edge at 1199
    // and a margin of 18 it covers 1144 to 1181.
    fullScreenButton->move(buttonRight - m - 37, v.top() + m);
    emptyState->setGeometry(v);
    // Needs the geometry set just above, because it elides the title to the backdrop's width.
    updateBackdropText();
    // Left of the full-screen button, so never over the playlist either.
    const int statusLeft = v.left() + m;
    // Ends 8 pixels short of the button: with a left edge of 18 and the button at 1144, the width
    // is 1118 and the last column 1135.
    placeStatus(QRect(statusLeft, v.top() + m, buttonRight - m - 37 - 8 - statusLeft, v.height() - 2 * m));
    // The width has to be fixed before adjustSize, since the height of wrapped text follows from
    // it. The lower limit of 1 covers a video narrower than the 24 pixels of margin.
    playlistNotice->setFixedWidth(std::clamp(v.width() - 24, 1, 520));
    playlistNotice->adjustSize();
    playlistNotice->move((v.left() + v.right()) / 2 - playlistNotice->width() / 2, v.top() + 48);

    // Each raise puts its widget on top of all its siblings, so these calls run from the lowest
    // layer to the highest.
    emptyState->raise();
    // The floating panel stays above the backdrop it lies on, and below the
    // controls, which span the whole video width.
    if (playlistFloating)
        playlistPanel->raise();
    controls->raise();
    fullScreenButton->raise();
    playlistNotice->raise();
    windowOutline->setGeometry(0, 0, width(), height());
    windowOutline->raise();
}

void PlayerWindow::updateBackdropText()
{
    // With an entry current, the backdrop stands in for a missing picture and
    // carries the entry's name; otherwise it invites a drop.
    const QString name = nowPlaying->title();
    if (name.isEmpty()) {
        dropTitle->setText(text(QStringLiteral("empty.title")));
        dropHint->show();
        return;
    }
    // As with the caption, the style sheet's font has to be in place before the text is measured.
    dropTitle->ensurePolished();
    // The backdrop's width less its two 30 pixel side margins: 800 leaves 740. A backdrop narrower
    // than that leaves 0, not a negative room.
    const int room = qMax(0, emptyState->width() - 60);
    dropTitle->setText(QFontMetrics(dropTitle->font()).elidedText(name, Qt::ElideMiddle, room));
    dropHint->hide();
}

// Does not touch the label's text: the full caption goes into the fullTitle property, and the
// closing layoutOverlays elides it to the space at hand and refreshes the backdrop's text. It has
// to be called again whenever the entry or the language changes.
void PlayerWindow::updateWindowTitle()
{
    const QString product = text(QStringLiteral("app.title"));
    const QString name = nowPlaying->title();
    setWindowTitle(name.isEmpty() ? product : name + QStringLiteral(" \u2014 ") + product);
    brandLabel->setProperty("fullTitle", name.isEmpty() ? product : name);
    // Shows the whole name where the caption is elided; with no entry the name is empty and the
    // tooltip goes away.
    brandLabel->setToolTip(name);
    layoutOverlays();
}

void PlayerWindow::bringToFront()
{
    // Raising and activating do not restore a minimized window, so that comes first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// Margins, outline and button texts are not updated here; they follow from the WindowStateChange
// event that reaches changeEvent.
void PlayerWindow::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// Sees only presses that the child widgets and the event filter let through, which is why
// filterVideoEvent leaves a press on the video unconsumed.
void PlayerWindow::mousePressEvent(QMouseEvent *event)
{
    QWindow *handle = windowHandle();
    if (event->button() == Qt::LeftButton && !isFullScreen() && !isMaximized() && handle) {
        // An invisible 8-pixel band along every edge resizes the window.
        constexpr qreal band = 8;
        const QPointF p = event->position();
        // The two axes are tested separately, so a corner gives two edges: in a window 1000 wide,
        // a press at (3, 4) gives left and top, and one at x = 992 gives right.
        Qt::Edges edges;
        if (p.x() < band)
            edges |= Qt::LeftEdge;
        else if (p.x() >= width() - band)
            edges |= Qt::RightEdge;
        if (p.y() < band)
            edges |= Qt::TopEdge;
        else if (p.y() >= height() - band)
            edges |= Qt::BottomEdge;
        // startSystemResize returns false where the platform cannot do it; the press then goes on
        // to the base class like any other.
        if (edges && handle->startSystemResize(edges)) {
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void PlayerWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The state can also change from outside, through the window manager, so the interface is
    // brought in line here and not only in toggleFullScreen.
    if (event->type() == QEvent::WindowStateChange) {
        syncFullScreenUi();
    } else if (event->type() == QEvent::ActivationChange) {
        // The pointer is never hidden while another window has the focus.
        if (!isActiveWindow())
            restoreCursor();
        else
            blankCursorIfIdle();
    }
}

void PlayerWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor body(0x07, 0x1a, 0x29);
    // Without the outline and its margins the window is a plain rectangle and is filled to the
    // corners.
    if (isFullScreen() || isMaximized()) {
        painter.fillRect(rect(), body);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    // Uses the shape that WindowOutline provides, so that fill and outline agree; the corners
    // outside it stay unpainted.
    painter.drawPath(WindowOutline::bodyShape(size()));
}
