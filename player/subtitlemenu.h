#pragma once

#include "passphrasestrength.h" // TextLookup

#include <QObject>

class Playback;
class QActionGroup;
class QMenu;
class Subtitles;

// The "Subtitles" submenu: the medium's tracks by language and title, the
// subtitle files found, "Off", and "Add subtitle file…". The one shown is
// checked; a choice here or with cycle is told with chosen.
class SubtitleMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the submenu to menu.
    SubtitleMenu(Subtitles *subtitles, Playback *playback, QMenu *menu, TextLookup text);
    void retranslate();

    QMenu *menu() const { return entries; }
    // The next choice; the status bubble says which.
    void cycle();
    // What is shown, as the menu names it.
    QString choiceName() const;

signals:
    // The user chose what the name says.
    void chosen(const QString &name);
    void addFileRequested();
    // The file chosen cannot be read or holds no subtitles.
    void fileUnreadable();

private:
    void rebuild();
    void showChoice();
    // Data of an action: its source and index.
    static int encode(int source, int index);

    Subtitles *subtitles;
    Playback *playback;
    TextLookup text;
    QMenu *entries;
    QActionGroup *choices;
};
