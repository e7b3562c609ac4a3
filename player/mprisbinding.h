#pragma once

class MprisService;
class PlayerWindow;

// What the desktop's media controls ask of the window: another entry, play or
// pause (which may reload an entry whose passphrase was not given), a file to
// add and play, raising it and closing it (refused while busy, as its close
// button is).
void bindMediaControls(MprisService *service, PlayerWindow *window);
