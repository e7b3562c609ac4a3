/*
 * Builds the repeat submenu and the shuffle item and keeps them in step with the playlist in both
 * directions. A click sets the mode on the model, and the model's change signals set the check
 * marks, whoever made the change. Titles start empty and are filled by retranslate, which can run
 * again later.
 */
#include "playordermenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

struct RepeatItem
{
    PlaylistModel::Repeat mode;
    const char *key;
    const char *objectName;
};

// retranslate pairs actions with these rows by index, so the group must hold one action per row,
// in this order.
constexpr RepeatItem repeatItems[] = {
    {PlaylistModel::Repeat::Off, "menu.repeatOff", "repeatOffAction"},
    {PlaylistModel::Repeat::One, "menu.repeatOne", "repeatOneAction"},
    {PlaylistModel::Repeat::All, "menu.repeatAll", "repeatAllAction"},
};

} // namespace

PlayOrderMenu::PlayOrderMenu(PlaylistModel *playlist, QMenu *menu, TextLookup text)
    : QObject(menu), playlist(playlist), text(std::move(text)), repeat(menu->addMenu(QString())),
      repeatModes(new QActionGroup(this)), shuffle(menu->addAction(QString()))
{
    repeat->setObjectName(QStringLiteral("repeatMenu"));
    for (const RepeatItem &item : repeatItems) {
        QAction *action = repeat->addAction(QString());
        action->setObjectName(QLatin1String(item.objectName));
        action->setCheckable(true);
        action->setData(int(item.mode));
        repeatModes->addAction(action);
    }
    // triggered, unlike toggled, is not emitted by setChecked, so showRepeat does not call back
    // into setRepeat.
    connect(repeatModes, &QActionGroup::triggered, playlist,
            [playlist](QAction *action) { playlist->setRepeat(PlaylistModel::Repeat(action->data().toInt())); });
    connect(playlist, &PlaylistModel::repeatChanged, this, &PlayOrderMenu::showRepeat);
    showRepeat(playlist->repeat());

    shuffle->setObjectName(QStringLiteral("shuffleAction"));
    shuffle->setCheckable(true);
    shuffle->setChecked(playlist->shuffle());
    // The two connections form a loop that ends because setShuffle and setChecked both do nothing
    // when the value is unchanged.
    connect(shuffle, &QAction::toggled, playlist, &PlaylistModel::setShuffle);
    connect(playlist, &PlaylistModel::shuffleChanged, shuffle, &QAction::setChecked);
    retranslate();
}

void PlayOrderMenu::retranslate()
{
    repeat->setTitle(text(QStringLiteral("menu.repeat")));
    const QList<QAction *> actions = repeatModes->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
        actions.at(i)->setText(text(QLatin1String(repeatItems[i].key)));
    shuffle->setText(text(QStringLiteral("menu.shuffle")));
}

void PlayOrderMenu::showRepeat(PlaylistModel::Repeat mode)
{
    for (QAction *action : repeatModes->actions())
        action->setChecked(PlaylistModel::Repeat(action->data().toInt()) == mode);
}
