#include "audiotrackmenu.h"

#include "playback.h"

#include <QAction>
#include <QActionGroup>
#include <QLocale>
#include <QMediaMetaData>
#include <QMenu>

AudioTrackMenu::AudioTrackMenu(Playback *playback, QMenu *menu, TextLookup text)
    : QObject(menu), playback(playback), text(std::move(text)), tracks(menu->addMenu(QString())),
      choices(new QActionGroup(this))
{
    tracks->setObjectName(QStringLiteral("audioTrackMenu"));
    connect(choices, &QActionGroup::triggered, this, [this](QAction *action) { choose(action->data().toInt()); });
    connect(playback, &Playback::audioTracksChanged, this, &AudioTrackMenu::rebuild);
    connect(playback, &Playback::activeAudioTrackChanged, this, &AudioTrackMenu::showActive);
    retranslate();
}

void AudioTrackMenu::retranslate()
{
    tracks->setTitle(text(QStringLiteral("menu.audioTrack")));
    rebuild();
}

QString AudioTrackMenu::trackName(const QMediaMetaData &track, int index, const TextLookup &text)
{
    QStringList parts;
    const auto language = track.value(QMediaMetaData::Language).value<QLocale::Language>();
    // A name in its own language is recognised by those who speak it,
    // whatever the interface language; Qt knows no other translations.
    const QString languageName = language == QLocale::AnyLanguage || language == QLocale::C
        ? QString()
        : QLocale(language).nativeLanguageName();
    // Capitalised, as a menu item starts ("français" is "Français").
    if (!languageName.isEmpty())
        parts << languageName.left(1).toUpper() + languageName.mid(1);
    const QString title = track.stringValue(QMediaMetaData::Title).simplified();
    if (!title.isEmpty())
        parts << title;
    if (parts.isEmpty())
        parts << text(QStringLiteral("menu.trackNumber")).arg(index + 1);
    return parts.join(QStringLiteral(" · "));
}

void AudioTrackMenu::cycle()
{
    const qsizetype count = playback->audioTracks().size();
    if (count > 1)
        choose(int((playback->activeAudioTrack() + 1) % count));
}

void AudioTrackMenu::choose(int index)
{
    const QList<QMediaMetaData> all = playback->audioTracks();
    if (index < 0 || index >= all.size())
        return;
    playback->setActiveAudioTrack(index);
    showActive();
    emit trackChosen(trackName(all.at(index), index, text));
}

void AudioTrackMenu::rebuild()
{
    // The menu deletes its actions, and they leave the group.
    tracks->clear();
    const QList<QMediaMetaData> all = playback->audioTracks();
    for (int i = 0; i < all.size(); ++i) {
        QAction *action = tracks->addAction(trackName(all.at(i), i, text));
        action->setCheckable(true);
        action->setData(i);
        choices->addAction(action);
    }
    if (all.isEmpty())
        tracks->addAction(text(QStringLiteral("menu.noAudioTrack")))->setEnabled(false);
    showActive();
}

void AudioTrackMenu::showActive()
{
    const int active = playback->activeAudioTrack();
    for (QAction *action : choices->actions())
        action->setChecked(action->data().toInt() == active);
}
