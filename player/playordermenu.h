#pragma once

#include "passphrasestrength.h" // TextLookup
#include "playlistmodel.h"

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;

// The View menu's "Repeat" submenu (off, current entry, whole playlist) and
// its "Shuffle" item. They show and set the playlist's own modes, so a change
// from the media controls shows here too.
class PlayOrderMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the items to menu.
    PlayOrderMenu(PlaylistModel *playlist, QMenu *menu, TextLookup text);
    void retranslate();

    QMenu *repeatMenu() const { return repeat; }
    QAction *shuffleAction() const { return shuffle; }

private:
    void showRepeat(PlaylistModel::Repeat mode);

    PlaylistModel *playlist;
    TextLookup text;
    QMenu *repeat;
    QActionGroup *repeatModes;
    QAction *shuffle;
};
