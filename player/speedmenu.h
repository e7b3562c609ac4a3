#pragma once

#include "passphrasestrength.h" // TextLookup

#include <QObject>

class Playback;
class QActionGroup;
class QMenu;

// The "Speed" submenu: the speeds from a quarter to four times the normal
// one, the current speed checked. It shows and sets the speed of playback,
// so a change from the keys or the media controls shows here too.
class SpeedMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the submenu to menu.
    SpeedMenu(Playback *playback, QMenu *menu, TextLookup text);
    void retranslate();

    QMenu *menu() const { return speeds; }
    // The listed speed steps away from rate (down when negative), staying
    // at the ends; a rate between two listed ones steps to its neighbour.
    static double steppedRate(double rate, int steps);
    // "1.5×"
    static QString rateText(double rate);

private:
    void showRate(double rate);

    TextLookup text;
    QMenu *speeds;
    QActionGroup *choices;
};
