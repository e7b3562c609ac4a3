/*
 * Wires the requests MprisService emits to the window's own actions, so that the service needs no
 * knowledge of PlayerWindow.
 */
#include "mprisbinding.h"

#include "mprisservice.h"
#include "playerwindow.h"

void bindMediaControls(MprisService *service, PlayerWindow *window)
{
    QObject::connect(service, &MprisService::raiseRequested, window, &PlayerWindow::bringToFront);
    QObject::connect(service, &MprisService::quitRequested, window, &QWidget::close);
    QObject::connect(service, &MprisService::playPauseRequested, window, &PlayerWindow::togglePlayback);
    // Naming the window as context drops the connection with it, so the lambda cannot run on a
    // destroyed window.
    QObject::connect(service, &MprisService::playRowRequested, window,
                     [window](int row) { window->playIndex(row, -1); });
    QObject::connect(service, &MprisService::openRequested, window,
                     [window](const QString &path) { window->addAndPlay({path}); });
}
