/*
 * Keeps a submenu in step with the audio tracks of a Playback. Each track's action carries its
 * index as data, which ties together the click, the label and the check mark. A changed track list
 * rebuilds the actions, while newly known streams only change their text and a new active track
 * only moves the check mark. Clicks and cycle() both end in choose(), which sets the track and
 * announces its label.
 */
#include "audiotrackmenu.h"

#include "playback.h"

#include <QAction>
#include <QActionGroup>
#include <QLocale>
#include <QMediaMetaData>
#include <QMenu>

AudioTrackMenu::AudioTrackMenu(Playback *playback, QMenu *menu, TextLookup text)
    : QObject(menu), playback(playback), text(std::move(text)),
      tracks(menu->addMenu(QString())), choices(new QActionGroup(this))
{
    tracks->setObjectName(QStringLiteral("audioTrackMenu"));
    connect(choices, &QActionGroup::triggered, this, [this](QAction *action) { choose(action->data().toInt()); });
    connect(playback, &Playback::audioTracksChanged, this, &AudioTrackMenu::rebuild);
    connect(playback, &Playback::streamsKnown, this, &AudioTrackMenu::relabel);
    connect(playback, &Playback::activeAudioTrackChanged, this, &AudioTrackMenu::showActive);
    // Also fills the menu, so tracks that are already there are listed without waiting for a
    // signal.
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
    // A track without a language gives the enum's zero value, AnyLanguage, which adds no part to
    // the name.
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

QString AudioTrackMenu::channelName(const mediastreams::Audio &stream, const TextLookup &text)
{
    if (stream.channels <= 0)
        return QString();
    // Surround sound is named by its speakers and effects channel in every
    // language ("5.1"); fewer are named in words.
    if (stream.lowFrequency && stream.channels > 2)
        return QStringLiteral("%1.1").arg(stream.channels - 1);
    // Six channels with an effects channel have already become "5.1"; a stream of one or two is
    // named by its count even with that channel.
    if (stream.channels == 1)
        return text(QStringLiteral("menu.channelsMono"));
    if (stream.channels == 2)
        return text(QStringLiteral("menu.channelsStereo"));
    return text(QStringLiteral("menu.channelsCount")).arg(stream.channels);
}

QString AudioTrackMenu::label(const QList<QMediaMetaData> &all, int index) const
{
    const QString name = trackName(all.at(index), index, text);
    // The probe's streams are the backend's tracks, in the same order, only
    // when it found as many.
    const QList<mediastreams::Audio> streams = playback->streams().audio;
    // With two streams for three tracks, an index could pick the wrong stream or run past the end,
    // so the channels are left out.
    const QString channelText = streams.size() == all.size() ? channelName(streams.at(index), text) : QString();
    return channelText.isEmpty() ? name : name + QStringLiteral(" · ") + channelText;
}

void AudioTrackMenu::cycle()
{
    const qsizetype count = playback->audioTracks().size();
    // With three tracks, index 2 wraps to 0; an active index of -1 gives 0 as well.
    if (count > 1)
        choose(int((playback->activeAudioTrack() + 1) % count));
}

void AudioTrackMenu::choose(int index)
{
    const QList<QMediaMetaData> all = playback->audioTracks();
    if (index < 0 || index >= all.size())
        return;
    playback->setActiveAudioTrack(index);
    // A click has already toggled the checkable action, so the check mark is set again from what
    // playback reports as active.
    showActive();
    emit trackChosen(label(all, index));
}

void AudioTrackMenu::rebuild()
{
    // The menu deletes its actions, and they leave the group.
    tracks->clear();
    const QList<QMediaMetaData> all = playback->audioTracks();
    for (int i = 0; i < all.size(); ++i) {
        QAction *action = tracks->addAction(label(all, i));
        action->setCheckable(true);
        action->setData(i);
        choices->addAction(action);
    }
    // The disabled placeholder stays out of the group, so relabel() and showActive() pass over it.
    if (all.isEmpty())
        tracks->addAction(text(QStringLiteral("menu.noAudioTrack")))->setEnabled(false);
    showActive();
}

void AudioTrackMenu::relabel()
{
    const QList<QMediaMetaData> all = playback->audioTracks();
    for (QAction *action : choices->actions()) {
        const int index = action->data().toInt();
        if (index < all.size())
            action->setText(label(all, index));
    }
}

void AudioTrackMenu::showActive()
{
    const int active = playback->activeAudioTrack();
    // setChecked() does not emit triggered, so this cannot lead back into choose().
    for (QAction *action : choices->actions())
        action->setChecked(action->data().toInt() == active);
}
