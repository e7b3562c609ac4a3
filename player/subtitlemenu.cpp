/*
 * Builds a submenu from what Subtitles lists and keeps its check mark on what Subtitles reports as
 * shown. A click is decoded from the action's data and handed to Subtitles, and the outcome is
 * read back from there; the menu stores no choice of its own. A changed list or language rebuilds
 * the entries, while a changed choice only moves the check.
 */
#include "subtitlemenu.h"

#include "audiotrackmenu.h"
#include "playback.h"
#include "printablename.h"
#include "subtitles.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMenu>

namespace {

// An action's data: the source times this, plus the index.
constexpr int sourceStride = 1 << 20;

} // namespace

SubtitleMenu::SubtitleMenu(Subtitles *subtitles, Playback *playback, QMenu *menu, TextLookup text)
    : QObject(menu), subtitles(subtitles), playback(playback), text(std::move(text)),
      entries(menu->addMenu(QString())), choices(new QActionGroup(this))
{
    entries->setObjectName(QStringLiteral("subtitleMenu"));
    connect(choices, &QActionGroup::triggered, this, [this](QAction *action) {
        // Source and index come apart again by division: File is 2, so file 3 is stored as 2 *
        // 1048576 + 3 = 2097155, which gives 2 and remainder 3.
        const int data = action->data().toInt();
        const auto source = Subtitles::Source(data / sourceStride);
        const int index = data % sourceStride;
        bool shown = true;
        if (source == Subtitles::Source::Track)
            this->subtitles->chooseTrack(index);
        else if (source == Subtitles::Source::File)
            shown = this->subtitles->chooseFile(index);
        else
            this->subtitles->chooseNone();
        // A refused file leaves the check where it was.
        showChoice();
        if (shown)
            emit chosen(choiceName());
        else
            emit fileUnreadable();
    });
    connect(subtitles, &Subtitles::listChanged, this, &SubtitleMenu::rebuild);
    // The tracks' languages may follow from the medium's headers.
    connect(playback, &Playback::streamsKnown, this, &SubtitleMenu::rebuild);
    // Followed before the menu opens, so that a track whose arrival was not signalled is already
    // listed.
    connect(entries, &QMenu::aboutToShow, subtitles, &Subtitles::followTracks);
    connect(subtitles, &Subtitles::choiceChanged, this, &SubtitleMenu::showChoice);
    retranslate();
}

void SubtitleMenu::retranslate()
{
    entries->setTitle(text(QStringLiteral("menu.subtitles")));
    rebuild();
}

int SubtitleMenu::encode(int source, int index)
{
    // The -1 that goes with None becomes 0, so "Off" has the data 0 both when it is added and when
    // showChoice looks for it. An index must stay below sourceStride or it would run into the next
    // source.
    return source * sourceStride + std::max(index, 0);
}

void SubtitleMenu::cycle()
{
    subtitles->cycle();
    emit chosen(choiceName());
}

QString SubtitleMenu::choiceName() const
{
    const int index = subtitles->index();
    switch (subtitles->source()) {
    case Subtitles::Source::Track: {
        const QList<QMediaMetaData> tracks = subtitles->tracks();
        // The tracks may have become fewer since the choice, hence the check against the list's
        // size.
        return index < tracks.size() ? AudioTrackMenu::trackName(tracks.at(index), index, text) : QString();
    }
    case Subtitles::Source::File:
        return vcrypt::printableName(QFileInfo(subtitles->files().value(index)).fileName());
    case Subtitles::Source::None:
        break;
    }
    return text(QStringLiteral("menu.subtitlesOff"));
}

void SubtitleMenu::rebuild()
{
    // The menu deletes its actions, and they leave the group.
    entries->clear();
    const auto addChoice = [this](const QString &name, Subtitles::Source source, int index) {
        QAction *action = entries->addAction(name);
        action->setCheckable(true);
        action->setData(encode(int(source), index));
        choices->addAction(action);
    };
    const QList<QMediaMetaData> tracks = subtitles->tracks();
    for (int i = 0; i < tracks.size(); ++i)
        addChoice(AudioTrackMenu::trackName(tracks.at(i), i, text), Subtitles::Source::Track, i);
    const QStringList files = subtitles->files();
    if (!tracks.isEmpty() && !files.isEmpty())
        entries->addSeparator();
    for (int i = 0; i < files.size(); ++i)
        addChoice(vcrypt::printableName(QFileInfo(files.at(i)).fileName()), Subtitles::Source::File, i);
    entries->addSeparator();
    addChoice(text(QStringLiteral("menu.subtitlesOff")), Subtitles::Source::None, -1);
    // Left out of choices: it cannot be checked, and a click on it does not reach the handler that
    // decodes data.
    QAction *add = entries->addAction(text(QStringLiteral("menu.addSubtitleFile")));
    add->setObjectName(QStringLiteral("addSubtitleFileAction"));
    connect(add, &QAction::triggered, this, &SubtitleMenu::addFileRequested);
    showChoice();
}

void SubtitleMenu::showChoice()
{
    const int shown = encode(int(subtitles->source()), subtitles->index());
    // setChecked emits toggled but not triggered, so moving the check does not start another
    // choice.
    for (QAction *action : choices->actions())
        action->setChecked(action->data().toInt() == shown);
}
