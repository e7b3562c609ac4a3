#pragma once

#include "passphrasestrength.h" // TextLookup

#include <QObject>

class Playback;
class QActionGroup;
class QMediaMetaData;
class QMenu;

// The "Audio track" submenu: the tracks of what plays, each by its language
// and title, the one heard checked. Choosing one, here or with cycle, makes
// it heard and says so with trackChosen.
class AudioTrackMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the submenu to menu.
    AudioTrackMenu(Playback *playback, QMenu *menu, TextLookup text);
    void retranslate();

    QMenu *menu() const { return tracks; }
    // The track after the one heard, the first after the last.
    void cycle();
    // What the menu calls the track at index: its language in that
    // language's own name, and its title; "Track 2" without either.
    static QString trackName(const QMediaMetaData &track, int index, const TextLookup &text);

signals:
    // The user chose the track so named.
    void trackChosen(const QString &name);

private:
    void choose(int index);
    void rebuild();
    void showActive();

    Playback *playback;
    TextLookup text;
    QMenu *tracks;
    QActionGroup *choices;
};
