/*
 * Links a group of checkable actions to Playback in both directions. Choosing an action only calls
 * setRate; the check marks follow rateChanged through showRate, so a change made elsewhere shows
 * in the same way. steppedRate works on the same table of speeds without needing a menu.
 */
#include "speedmenu.h"

#include "playback.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>
#include <iterator>

namespace {

// Must stay in ascending order, as steppedRate searches it by halves.
constexpr double rates[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 3.0, 4.0};

} // namespace

SpeedMenu::SpeedMenu(Playback *playback, QMenu *menu, TextLookup text)
    : QObject(menu), text(std::move(text)), speeds(menu->addMenu(QString())), choices(new QActionGroup(this))
{
    speeds->setObjectName(QStringLiteral("speedMenu"));
    for (const double rate : rates) {
        QAction *action = speeds->addAction(rateText(rate));
        action->setCheckable(true);
        action->setData(rate);
        choices->addAction(action);
    }
    connect(choices, &QActionGroup::triggered, playback,
            [playback](QAction *action) { playback->setRate(action->data().toDouble()); });
    connect(playback, &Playback::rateChanged, this, &SpeedMenu::showRate);
    // rateChanged tells only of later changes, so the speed already in force is shown here.
    showRate(playback->rate());
    retranslate();
}

void SpeedMenu::retranslate()
{
    speeds->setTitle(text(QStringLiteral("menu.speed")));
}

double SpeedMenu::steppedRate(double rate, int steps)
{
    const auto *first = std::begin(rates);
    const auto *end = std::end(rates);
    // Up counts from the first listed speed above rate, down from the last below it.
    const qsizetype index = steps > 0 ? (std::upper_bound(first, end, rate) - first) + steps - 1
                                      : (std::lower_bound(first, end, rate) - first) + steps;
    // From 1.1 both searches stop at 1.25, index 4: one step up stays at 4, one down gives 3,
    // which is 1.0. From 4.0 one step up gives 10, held to 9.
    return rates[qBound(qsizetype(0), index, qsizetype(std::size(rates)) - 1)];
}

QString SpeedMenu::rateText(double rate)
{
    return QString::number(rate) + QChar(0x00D7);
}

void SpeedMenu::showRate(double rate)
{
    // A speed set from the media controls may be none of the listed ones.
    for (QAction *action : choices->actions())
        action->setChecked(action->data().toDouble() == rate);
}
