#pragma once

#include "mediastreams.h"
#include "passphrasestrength.h" // TextLookup

#include <QObject>

class Playback;
class QActionGroup;
class QMediaMetaData;
class QMenu;

// The "Audio track" submenu: the tracks of what plays, each by its language,
// title and channels (once our own probe of the medium knows them: the
// backends do not say), the one heard checked. Choosing one, here or with cycle, makes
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
    // "Mono", "Stereo", "5.1", "4 channels"; empty when not known.
    static QString channelName(const mediastreams::Audio &stream, const TextLookup &text);

signals:
    // The user chose the track so named.
    void trackChosen(const QString &name);

private:
    void choose(int index);
    void rebuild();
    void relabel();
    void showActive();
    // The track's name with its channels, as the menu and the status bubble say it.
    QString label(const QList<QMediaMetaData> &all, int index) const;

    Playback *playback;
    TextLookup text;
    QMenu *tracks;
    QActionGroup *choices;
};
