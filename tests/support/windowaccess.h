/*
 * Gives tests access to members of a PlayerWindow through accessors of the same names. Two macros
 * generate them: one returns const references, the other modifiable references to timers. parts
 * wraps a window for a single expression, and each accessor reads the window itself, so nothing is
 * cached. A name listed here must match a member that this class may access, or the header does
 * not compile.
 */
#pragma once

#include "playback.h"
#include "playerwindow.h"

// The widget tests' way into the window: its widgets and state, read-only,
// so that a test drives the real widgets and never writes what the window
// keeps consistent. Its timers are the exception: a test may shorten one.
class PlayerWindowTestAccess
{
public:
    explicit PlayerWindowTestAccess(PlayerWindow &window) : window(window) {}

// For a member that is a pointer, const covers the pointer and not the object behind it, so a test
// can still operate a widget. The reference follows later changes of the member; copy the value to
// compare before and after.
#define WINDOW_PART(name) \
    const auto &name() const { return window.name; }
    WINDOW_PART(videoSurface)
    WINDOW_PART(emptyState)
    WINDOW_PART(status)
    WINDOW_PART(playlistNotice)
    WINDOW_PART(controls)
    WINDOW_PART(titleBar)
    WINDOW_PART(footerSlot)
    WINDOW_PART(windowOutline)
    WINDOW_PART(dropTitle)
    WINDOW_PART(dropHint)
    WINDOW_PART(playlistTitle)
    WINDOW_PART(playlistCount)
    WINDOW_PART(brandLabel)
    WINDOW_PART(openButton)
    WINDOW_PART(playButton)
    WINDOW_PART(stopButton)
    WINDOW_PART(fullScreenButton)
    WINDOW_PART(windowCloseButton)
    WINDOW_PART(windowMinimizeButton)
    WINDOW_PART(windowMaximizeButton)
    WINDOW_PART(positionSlider)
    WINDOW_PART(seekPreviewCard)
    WINDOW_PART(seekPreviewImage)
    WINDOW_PART(seekPreviewPlayer)
    WINDOW_PART(volumeSlider)
    WINDOW_PART(timeLabel)
    WINDOW_PART(volumeButton)
    WINDOW_PART(settings)
    WINDOW_PART(menuBar)
    WINDOW_PART(viewMenu)
    WINDOW_PART(settingsMenu)
    WINDOW_PART(helpMenu)
    WINDOW_PART(playlistPanel)
    WINDOW_PART(playlistView)
    WINDOW_PART(playlistDelegate)
    WINDOW_PART(playlistAction)
    WINDOW_PART(playOrderMenu)
    WINDOW_PART(speedMenu)
    WINDOW_PART(audioTrackMenu)
    WINDOW_PART(subtitleMenu)
    WINDOW_PART(previousButton)
    WINDOW_PART(nextButton)
    WINDOW_PART(playbackSettingsAction)
    WINDOW_PART(basicSettingsAction)
    WINDOW_PART(instructionsAction)
    WINDOW_PART(aboutAction)
    WINDOW_PART(addToPlaylistAction)
    WINDOW_PART(openLocationAction)
    WINDOW_PART(qtTranslator)
    WINDOW_PART(strings)
    WINDOW_PART(languageCode)
    WINDOW_PART(noticeKey)
    WINDOW_PART(previewDevice)
    WINDOW_PART(previewTargetMs)
    WINDOW_PART(previewSeekMs)
    WINDOW_PART(previewAnchorX)
    WINDOW_PART(previewSourceLoaded)
    WINDOW_PART(sliderPressed)
    WINDOW_PART(busy)
    WINDOW_PART(resumePositionMs)
    WINDOW_PART(seekSeconds)
    WINDOW_PART(resumeEnabled)
    WINDOW_PART(playlistFloating)
    WINDOW_PART(cursorHidden)
#undef WINDOW_PART
#define WINDOW_TIMER(name) \
    QTimer &name() const { return window.name; }
    WINDOW_TIMER(previewIdleTimer)
    WINDOW_TIMER(clickTimer)
    WINDOW_TIMER(controlsHideTimer)
#undef WINDOW_TIMER

private:
    // Not owned: the window must outlive this object and the references its accessors return.
    PlayerWindow &window;
};

// The window's parts: parts(window).positionSlider() and so on.
inline PlayerWindowTestAccess parts(PlayerWindow &window)
{
    // The returned object may be a temporary, because the accessors' references lead into the
    // window and not into it.
    return PlayerWindowTestAccess(window);
}
