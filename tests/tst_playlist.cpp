// The playlist through the real window: opening, natural order, duplicates,
// drops of every kind, removal from the context menu, and moving on at the
// end of an entry.

#include "cinemabackdrop.h"
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "testmedia.h"
#include "testsettings.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMediaPlayer>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <functional>
#include <memory>

// Each test builds its own window, but the files in dir are shared and stay for the whole run, so
// a test that deletes or replaces files works in a folder of its own.
class PlaylistTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString clip;
    // For the test that waits for the end of an entry, where the length of the clip sets how long
    // it runs.
    QString shortClip;

    // Gives a clean absolute path, the form in which the playlist's entries are compared.
    QString path(const QString &relative) const { return QDir::cleanPath(dir.filePath(relative)); }
    // A copy of the test clip under the name; names starting with "enc"
    // become files that start with the container magic.
    QString media(const QString &relative) const
    {
        const QString target = path(relative);
        // A file that exists is reused, so tests can name the same file freely and it is made only
        // once.
        if (!QFileInfo::exists(target)) {
            QDir().mkpath(QFileInfo(target).path());
            // Decided by the file name alone, not by its folder. The magic and 64 zero bytes are
            // enough for the file to be taken as a container.
            if (QFileInfo(relative).fileName().startsWith(QLatin1String("enc"))) {
                QFile file(target);
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray("VCRYPT01") + QByteArray(64, '\0'));
            } else {
                // Any other name gets the clip's bytes whatever its extension, so even a .txt made
                // here holds a playable video.
                QFile::copy(clip, target);
            }
        }
        return target;
    }
    // Names of files the tests create; others (folders, missing files, other
    // spellings of a path, links) are used as they are.
    QString input(const QString &relative) const
    {
        const bool created = relative.endsWith(QLatin1String(".mp4")) || relative.endsWith(QLatin1String(".lockclip"));
        // \"missing.mp4\" ends like a created file, so it has to be excluded here or it would come
        // into being and no longer be missing.
        const bool asIs = relative.startsWith(QLatin1String("missing")) || relative.contains(QLatin1String(".."))
            || relative.startsWith(QLatin1String("link"));
        return created && !asIs ? media(relative) : path(relative);
    }
    std::unique_ptr<PlayerWindow> window(const QVariantMap &settings = {}) const
    {
        return std::make_unique<PlayerWindow>(writeTestSettings(dir.path(), settings));
    }
    std::unique_ptr<PlayerWindow> shownWindow() const
    {
        auto w = window();
        w->show();
        // QVERIFY cannot be used in a function that returns a value, so failure is passed on as
        // null and the callers check it.
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }
    // The absolute paths; with create, the files as the tests use them.
    QStringList paths(const QStringList &relatives, bool create = false) const
    {
        QStringList result;
        for (const QString &relative : relatives)
            result.append(create ? input(relative) : path(relative));
        return result;
    }
    // Opens the files (created as needed) in replace mode.
    void fill(PlayerWindow &w, const QStringList &relatives) const { w.openFiles(paths(relatives, true), false); }
    // Runs the playlist's context menu at the point; inside sees it open.
    void withContextMenu(PlayerWindow &w, const QPoint &pos, const std::function<void(QMenu *)> &inside)
    {
        bool ran = false;
        QTimer::singleShot(0, &w, [&] {
            auto *menu = w.findChild<QMenu *>(QStringLiteral("playlistContextMenu"));
            // Leaves only this lambda when it fails; ran then stays false and the check after the
            // emit reports it too.
            QVERIFY(menu);
            inside(menu);
            ran = true;
            menu->close();
        });
        emit parts(w).playlistView()->customContextMenuRequested(pos);
        QVERIFY(ran);
    }
    // In viewport coordinates, which is what both the view's context menu signal and mouse events
    // sent to the viewport expect.
    QPoint rowPoint(PlayerWindow &w, int row) const
    {
        return parts(w).playlistView()->visualRect(w.playlist()->index(row)).center();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Containers ask the credential store; never the user's entry.
        PasswordStore::setService(QStringLiteral("cinevault-test-playlist"));
        clip = makeClip(dir.path(), QStringLiteral("source.mp4"), 3, QSize(160, 120));
        shortClip = makeClip(dir.path(), QStringLiteral("short.mp4"), 1, QSize(160, 120));
        QVERIFY2(!clip.isEmpty() && !shortClip.isEmpty(), "ffmpeg could not make the test clips");
        // Stays empty, for the rows that open or drop a folder with nothing in it.
        QDir().mkpath(path(QStringLiteral("folder")));
    }

    void openFiles_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("notice");

        const QStringList none;
        // Runs of digits compare as numbers, so 2 comes before 10, and the capital C does not
        // matter.
        QTest::newRow("natural order, case ignored")
            << none << QStringList{"clip10.mp4", "Clip2.mp4", "clip1.mp4"} << false
            << QStringList{"clip1.mp4", "Clip2.mp4", "clip10.mp4"} << 0 << false;
        // The file names are equal, so the full paths decide: a/x.mp4 before b/x.mp4.
        QTest::newRow("same name in two folders by full path")
            << none << QStringList{"b/x.mp4", "a/x.mp4"} << false << QStringList{"a/x.mp4", "b/x.mp4"} << 0
            << false;
        QTest::newRow("names differing in case only by full path")
            << none << QStringList{"c/Clip.mp4", "b/clip.mp4", "a/Clip.mp4"} << false
            << QStringList{"a/Clip.mp4", "b/clip.mp4", "c/Clip.mp4"} << 0 << false;
        QTest::newRow("empty folders and missing files skipped")
            << none << QStringList{"folder", "missing.mp4", "clip1.mp4"} << false << QStringList{"clip1.mp4"} << 0
            << false;
        // Append mode alone does not bring the notice: a file repeated within one batch is dropped
        // without it, one already in the list is not.
        QTest::newRow("duplicate within a batch dropped silently")
            << none << QStringList{"clip1.mp4", "folder/../clip1.mp4"} << true << QStringList{"clip1.mp4"} << 0
            << false;
        // clip1.mp4 was in the old list, but that list is gone when the new one is built, so it is
        // no duplicate.
        QTest::newRow("replace never shows the notice")
            << QStringList{"clip1.mp4", "Clip2.mp4"} << QStringList{"clip1.mp4", "clip10.mp4"} << false
            << QStringList{"clip1.mp4", "clip10.mp4"} << 0 << false;
        QTest::newRow("append keeps the playing entry")
            << QStringList{"clip10.mp4"} << QStringList{"clip1.mp4"} << true
            << QStringList{"clip10.mp4", "clip1.mp4"} << 0 << false;
        QTest::newRow("append of a known file only")
            << QStringList{"clip1.mp4", "Clip2.mp4"} << QStringList{"folder/../Clip2.mp4"} << true
            << QStringList{"clip1.mp4", "Clip2.mp4"} << 0 << true;
        QTest::newRow("append of known and new files")
            << QStringList{"clip1.mp4"} << QStringList{"clip10.mp4", "clip1.mp4"} << true
            << QStringList{"clip1.mp4", "clip10.mp4"} << 0 << true;
        // Needs a file system that tells case apart, so that these are three files. The two new
        // names are equal when case is ignored and are ordered by full path, where the capital L
        // sorts before the small one; the old entry stays first.
        QTest::newRow("append of names differing in case only")
            << QStringList{"clip1.mp4"} << QStringList{"Clip1.mp4", "CLIP1.mp4"} << true
            << QStringList{"clip1.mp4", "CLIP1.mp4", "Clip1.mp4"} << 0 << false;
        // The link and its target count as one file, so nothing is added and the notice shows.
        QTest::newRow("append through a symbolic link")
            << QStringList{"clip1.mp4"} << QStringList{"link.mp4"} << true << QStringList{"clip1.mp4"} << 0 << true;
        QStringList hundred;
        // Listed from 99 down to 0, so the expected order is the exact reverse; a plain text sort
        // would put n10 before n2.
        for (int i = 99; i >= 0; --i)
            hundred << QStringLiteral("many/n%1.mp4").arg(i);
        QStringList hundredSorted = hundred;
        std::reverse(hundredSorted.begin(), hundredSorted.end());
        QTest::newRow("a hundred entries") << none << hundred << false << hundredSorted << 0 << false;
    }

    void openFiles()
    {
        QFETCH(QStringList, initial);
        QFETCH(QStringList, opened);
        QFETCH(bool, append);
        QFETCH(QStringList, expected);
        QFETCH(int, current);
        QFETCH(bool, notice);

        media(QStringLiteral("clip1.mp4"));
        // The target has to exist for the link to be of use, hence the line above. From the second
        // row on the link is already there and this call fails, which does not matter.
        QFile::link(path(QStringLiteral("clip1.mp4")), path(QStringLiteral("link.mp4")));
        auto w = window();
        QCOMPARE(parts(*w).playlistCount()->text(), QStringLiteral("00"));
        // With an empty list this opens nothing, and the window stays as it was built.
        fill(*w, initial);
        w->openFiles(paths(opened, true), append);

        const QStringList wanted = paths(expected);
        QCOMPARE(w->playlist()->paths(), wanted);
        QCOMPARE(w->playlist()->rowCount(), wanted.size());
        for (int row = 0; row < wanted.size(); ++row) {
            QCOMPARE(w->playlist()->index(row).data().toString(), QFileInfo(wanted.at(row)).fileName());
            QCOMPARE(w->playlist()->index(row).data(Qt::ToolTipRole).toString(), wanted.at(row));
        }
        // At least two digits with a leading zero: 1 gives \"01\", while 100 is shown in full.
        QCOMPARE(parts(*w).playlistCount()->text(), QStringLiteral("%1").arg(wanted.size(), 2, 10, QLatin1Char('0')));
        QCOMPARE(w->playlist()->currentRow(), current);
        QCOMPARE(parts(*w).playlistView()->currentIndex().row(), current);
        // Checked without waiting, so opening files has to set the source before it returns.
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(wanted.at(current)));
        // The window is not shown in this test, so isVisible would be false in any case;
        // isVisibleTo asks whether the label would show if the window did.
        QCOMPARE(parts(*w).playlistNotice()->isVisibleTo(w.get()), notice);
        if (notice)
            QCOMPARE(parts(*w).playlistNotice()->text(),
                     QStringLiteral("The file is already in the playlist. Duplicates were skipped."));
    }

    void appendWithoutCurrentEntryStartsIt()
    {
        // A restored session with no current entry: rows but nothing loaded.
        auto w = window({{QStringLiteral("playback/resumeEnabled"), true},
                         {QStringLiteral("session/files"), QStringList{media(QStringLiteral("clip1.mp4"))}},
                         {QStringLiteral("session/index"), -1}});
        QCOMPARE(w->playlist()->rowCount(), 1);
        QCOMPARE(w->playlist()->currentRow(), -1);
        // The batch is sorted before it is appended, Clip2 ahead of clip10, and goes behind the
        // restored clip1. Row 1, the first of the new entries, is therefore the one that starts.
        w->openFiles({media(QStringLiteral("clip10.mp4")), media(QStringLiteral("Clip2.mp4"))}, true);
        QCOMPARE(w->playlist()->currentRow(), 1);
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(path(QStringLiteral("Clip2.mp4"))));
    }

    void drops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onPanel");
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("current");

        const QStringList one{"clip1.mp4"};
        QTest::newRow("urls on the video replace")
            << "urls" << false << one << QStringList{"clip10.mp4", "Clip2.mp4"} << true
            << QStringList{"Clip2.mp4", "clip10.mp4"} << 0;
        QTest::newRow("urls on the panel append")
            << "urls" << true << one << QStringList{"Clip2.mp4"} << true << QStringList{"clip1.mp4", "Clip2.mp4"} << 0;
        QTest::newRow("urls with an empty folder")
            << "urls" << false << one << QStringList{"folder", "Clip2.mp4"} << true << QStringList{"Clip2.mp4"} << 0;
        // The data arrives under its own MIME type rather than as a URL list.
        QTest::newRow("file-url format") << "public.file-url" << false << one << QStringList{"Clip2.mp4"} << true
                                         << QStringList{"Clip2.mp4"} << 0;
        QTest::newRow("text path") << "text" << false << one << QStringList{"Clip2.mp4"} << true
                                   << QStringList{"Clip2.mp4"} << 0;
        QTest::newRow("text file url") << "textUrl" << false << one << QStringList{"Clip2.mp4"} << true
                                       << QStringList{"Clip2.mp4"} << 0;
        // The drop counts as accepted although the folder yields no entry, and the old list must
        // survive although a drop on the video normally replaces it.
        QTest::newRow("empty folder only is taken, adds nothing")
            << "urls" << false << one << QStringList{"folder"} << true << one << 0;
        // A text counts as a file only if the path exists.
        QTest::newRow("missing text path is refused")
            << "text" << true << one << QStringList{"missing.mp4"} << false << one << 0;
        // A single container is the exception to replacing: it goes behind the present entries and
        // becomes the current one.
        QTest::newRow("container on the video joins and plays")
            << "urls" << false << one << QStringList{"enc.lockclip"} << true
            << QStringList{"clip1.mp4", "enc.lockclip"} << 1;
        // With a second file the exception no longer holds: the list is replaced, sorted, and
        // starts at Clip2.
        QTest::newRow("several files with a container replace")
            << "urls" << false << one << QStringList{"enc.lockclip", "Clip2.mp4"} << true
            << QStringList{"Clip2.mp4", "enc.lockclip"} << 0;
    }

    void drops()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onPanel);
        QFETCH(QStringList, initial);
        QFETCH(QStringList, dropped);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        QFETCH(int, current);

        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, initial);

        const QStringList files = paths(dropped, true);
        QMimeData mime;
        if (kind == QLatin1String("urls")) {
            QList<QUrl> urls;
            for (const QString &file : std::as_const(files))
                urls.append(QUrl::fromLocalFile(file));
            mime.setUrls(urls);
        } else if (kind == QLatin1String("public.file-url")) {
            // The trailing line break has to be stripped before the bytes make a usable URL.
            mime.setData(kind, QUrl::fromLocalFile(files.first()).toEncoded() + "\r\n");
        } else if (kind == QLatin1String("text")) {
            // Blanks around the path and the newline at its end must not keep the file from being
            // found.
            mime.setText(QStringLiteral("  %1\n").arg(files.first()));
        } else {
            mime.setText(QUrl::fromLocalFile(files.first()).toString());
        }

        // A container that plays asks for its passphrase: cancel the dialog.
        QTimer cancel;
        // Repeats every 20 milliseconds, since the dialog opens while the drop is being delivered
        // and sendEvent does not return until it has closed. The timer therefore has to be running
        // before the drop is sent.
        connect(&cancel, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        cancel.start(20);

        // Drops on a list view are delivered to its viewport. The cast gives both branches the
        // same pointer type.
        QWidget *target = onPanel ? parts(*w).playlistView()->viewport() : static_cast<QWidget *>(parts(*w).videoSurface());
        const QPoint point = target->rect().center();
        // Qt delivers a drop only to the widget that accepted the drag's entry.
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Holds even for the row with the missing path: the offer is accepted on entry, and the
        // refusal comes only with the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);

        QCOMPARE(drop.isAccepted(), accepted);
        QCOMPARE(w->playlist()->paths(), paths(expected));
        QCOMPARE(w->playlist()->currentRow(), current);
    }

    // What the media folder holds: media in mixed case, a container without
    // an extension, and what is not taken (text, a picture, a hidden file,
    // a subfolder's media).
    QString mediaFolder() const
    {
        // These files all hold the same video, so notes.txt and cover.jpg can be left out only
        // because of their names.
        for (const char *name : {"shows/ep10.mp4", "shows/ep2.mp4", "shows/Ep1.mkv", "shows/.hidden.mp4",
                                 "shows/extras/bonus.mp4", "shows/notes.txt", "shows/cover.jpg"})
            media(QString::fromLatin1(name));
        // Written by hand, because media would give a name without the \"enc\" prefix a copy of
        // the clip. With no extension, the content alone marks this file as a container.
        QFile container(path(QStringLiteral("shows/secret")));
        if (container.open(QIODevice::WriteOnly))
            container.write(QByteArray("VCRYPT01") + QByteArray(64, '\0'));
        return path(QStringLiteral("shows"));
    }
    // Answers the next file dialog by choosing the path in it.
    static std::unique_ptr<ModalWatcher> chooseInFileDialog(const QString &chosen, QString *title = nullptr)
    {
        return std::make_unique<ModalWatcher>([chosen, title](QWidget *modal) {
            // Another modal widget is left alone, and false tells the watcher that this was not
            // the one.
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            if (title)
                *title = dialog->windowTitle();
            // Typed as a user would: selectFile() races with the dialog's own
            // loading of the folder.
            auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (nameEdit)
                nameEdit->setText(chosen);
            static_cast<QDialog *>(dialog)->accept(); // the dialog's accept, through the public base
            return true;
        });
    }

    void folders_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("expected");

        // Natural order with case ignored: Ep1, ep2, ep10, then secret. The hidden file, the
        // subfolder's bonus.mp4, the text and the picture must not appear.
        const QStringList folder{"shows/Ep1.mkv", "shows/ep2.mp4", "shows/ep10.mp4", "shows/secret"};
        const QStringList one{"clip1.mp4"};
        QTest::newRow("command line replaces") << "command line" << one << folder;
        QTest::newRow("drop on the video replaces") << "drop on video" << one << folder;
        QTest::newRow("drop on the panel appends") << "drop on panel" << one << one + folder;
        QTest::newRow("open dialog replaces") << "open dialog" << one << folder;
        QTest::newRow("add dialog appends") << "add dialog" << one << one + folder;
        // ep3.mp4 lies outside the folder and yet lands between ep2 and ep10, so the files of a
        // folder and single files are sorted together by name, not one group after the other.
        QTest::newRow("with a file, in one natural order")
            << "command line and file" << QStringList{} << QStringList{"shows/Ep1.mkv", "shows/ep2.mp4", "ep3.mp4",
                                                                       "shows/ep10.mp4", "shows/secret"};
    }

    void folders()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, initial);
        QFETCH(QStringList, expected);

        const QString folder = mediaFolder();
        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, initial);
        // A container that plays asks for its passphrase: cancel the dialog.
        ModalWatcher cancelPassphrase([](QWidget *modal) {
            // Lets the file dialog pass, which belongs to the other watcher in the dialog routes.
            if (modal->objectName() != QLatin1String("passphraseDialog"))
                return false;
            static_cast<QDialog *>(modal)->reject();
            return true;
        });

        if (route == QLatin1String("command line")) {
            // A folder on the command line reaches openFiles as a plain path in replace mode, so
            // the call stands in for the start of the program.
            w->openFiles({folder}, false);
        } else if (route == QLatin1String("command line and file")) {
            w->openFiles({media(QStringLiteral("ep3.mp4")), folder}, false);
        } else if (route.startsWith(QLatin1String("drop"))) {
            // The object has to outlive both events, which hold only a pointer to it.
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(folder)});
            QWidget *target = route.endsWith(QLatin1String("panel")) ? parts(*w).playlistView()->viewport()
                                                                      : static_cast<QWidget *>(parts(*w).videoSurface());
            const QPoint point = target->rect().center();
            QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QVERIFY(drop.isAccepted());
        } else {
            // Created before chooseFile or addFiles is called, since both return only after the
            // dialog has been answered.
            const auto answer = chooseInFileDialog(folder);
            if (route == QLatin1String("open dialog"))
                w->chooseFile();
            else
                w->addFiles();
        }
        QCOMPARE(w->playlist()->paths(), paths(expected));
        // The message about a folder without media must not show when there was some.
        QVERIFY(!parts(*w).status()->isVisible());
    }

    void folderWithoutMediaSaysSo_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("append");
        QTest::newRow("replace") << "bare" << false;
        QTest::newRow("append") << "bare" << true;
        // Read as rich text, the \"<i>\" would vanish from the message and turn the rest italic.
        QTest::newRow("markup in the name") << "<i>tagged" << false;
    }

    void folderWithoutMediaSaysSo()
    {
        QFETCH(QString, folder);
        QFETCH(bool, append);
        media(folder + QStringLiteral("/readme.txt"));
        // Playable, but one level down: only the folder's own files count, so the folder is still
        // reported as having none.
        media(folder + QStringLiteral("/inner/deep.mp4"));
        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, {"clip1.mp4"});
        w->openFiles({path(folder)}, append);
        // The playlist stays as it was, and the bubble names the folder as it is.
        QCOMPARE(w->playlist()->paths(), paths({"clip1.mp4"}));
        // In replace mode too, finding nothing must not clear the list or lose the current entry.
        QCOMPARE(w->playlist()->currentRow(), 0);
        QVERIFY(parts(*w).status()->isVisible());
        QCOMPARE(parts(*w).status()->text(),
                 QStringLiteral("No playable media in the folder %1.").arg(QDir::toNativeSeparators(path(folder))));
        QCOMPARE(parts(*w).status()->textFormat(), Qt::PlainText);
    }

    void addToPlaylist_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("menu") << "menu";
        QTest::newRow("shortcut") << "shortcut";
        QTest::newRow("context menu") << "context menu";
    }

    void addToPlaylist()
    {
        QFETCH(QString, route);
        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, {"clip10.mp4", "clip3.mp4"});
        // The two files were sorted to clip3, clip10, so row 1 is clip10. Playing the second entry
        // shows that adding does not jump back to the first.
        w->playIndex(1, -1);
        QString title;
        // Set up before any of the routes below opens the dialog; each of them has to reach the
        // same one.
        const auto answer = chooseInFileDialog(media(QStringLiteral("clip1.mp4")), &title);
        if (route == QLatin1String("menu")) {
            QVERIFY(parts(*w).viewMenu()->actions().contains(parts(*w).addToPlaylistAction()));
            parts(*w).addToPlaylistAction()->trigger();
        } else if (route == QLatin1String("shortcut")) {
            // A shortcut is handled only in the active window, so the test waits for activation
            // before it sends the key.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(parts(*w).playlistView(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            // Taken by position: adding files has to remain the last action of the menu.
            withContextMenu(*w, rowPoint(*w, 0), [](QMenu *menu) { menu->actions().last()->trigger(); });
        }
        // Appended after the entries, unsorted with them; the playing entry goes on.
        QTRY_COMPARE(w->playlist()->paths(), paths({"clip3.mp4", "clip10.mp4", "clip1.mp4"}));
        QCOMPARE(title, QStringLiteral("Choose media files (multiple selection allowed)"));
        QCOMPARE(w->playlist()->currentRow(), 1);
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(path(QStringLiteral("clip10.mp4"))));
        QCOMPARE(parts(*w).addToPlaylistAction()->text(), QStringLiteral("Add to playlist…"));
    }

    void passphraseDialogKeepsALongNameNarrow()
    {
        // 3 + 200 + 9 = 212 characters, within the 255 that common file systems allow for a name.
        const QString name = QStringLiteral("enc") + QString(200, QLatin1Char('n')) + QStringLiteral(".lockclip");
        auto w = shownWindow();
        QVERIFY(w);
        // Stays 0 if the dialog never appears, which the lower bound below turns into a failure.
        int width = 0;
        QString shown;
        QString tip;
        ModalWatcher cancel([&](QWidget *modal) {
            if (modal->objectName() != QLatin1String("passphraseDialog"))
                return false;
            // Measured while the dialog is open, before reject closes it.
            width = modal->width();
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("passphraseFileName"))) {
                shown = label->text();
                tip = label->toolTip();
            }
            static_cast<QDialog *>(modal)->reject();
            return true;
        });
        w->openFiles({media(name)}, false);
        QVERIFY2(width > 0 && width <= 640, qPrintable(QString::number(width)));
        // The whole path is in the tool tip.
        QCOMPARE(tip, media(name));
        // The name is shortened in the middle, so its beginning and its extension stay readable
        // with an ellipsis in between.
        QVERIFY(shown.startsWith(QStringLiteral("encnnn")) && shown.endsWith(QStringLiteral("nnn.lockclip")));
        QVERIFY(shown.contains(QChar(0x2026)));
    }

    void contextMenuStates_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("row");
        // One value for each action in menu order, separators not counted. A new or moved action
        // shifts the values in these rows.
        QTest::addColumn<QList<bool>>("enabled");

        const QStringList both{"a.mp4", "enc.lockclip"};
        // Remove, clear, encrypt, decrypt, verify; opening a location and
        // adding files are always offered.
        QTest::newRow("empty playlist") << QStringList{} << -1
                                        << QList<bool>{false, false, false, false, false, true, true};
        // Row -1 stands for a point beneath the entries: with no entry under it, only clearing the
        // list remains possible besides the last two.
        QTest::newRow("below the rows") << both << -1 << QList<bool>{false, true, false, false, false, true, true};
        QTest::newRow("plain entry") << both << 0 << QList<bool>{true, true, true, false, false, true, true};
        QTest::newRow("encrypted entry") << both << 1 << QList<bool>{true, true, false, true, true, true, true};
        // Only read from a server: decrypted or checked, never encrypted.
        QTest::newRow("server entry") << QStringList{"a.mp4", "http://127.0.0.1:9/film.lockclip"} << 1
                                      << QList<bool>{true, true, false, true, true, true, true};
    }

    void contextMenuStates()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, row);
        QFETCH(QList<bool>, enabled);

        auto w = shownWindow();
        QVERIFY(w);
        const QStringList servers = entries.filter(QRegularExpression(QStringLiteral("^http://")));
        // Cuts as many names off the end as there are servers, so a row has to list its server
        // entries last.
        fill(*w, QStringList(entries.begin(), entries.end() - servers.size()));
        // Listed, not played: nothing listens there.
        for (const QString &location : servers)
            w->playlist()->appendEntry(location);
        // For row -1, a point 5 pixels above the bottom edge of the list; the entries have to be
        // few enough to leave that strip free.
        const QPoint point = row >= 0 ? rowPoint(*w, row) : QPoint(10, parts(*w).playlistView()->viewport()->height() - 5);
        QList<bool> states;
        withContextMenu(*w, point, [&](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    states.append(action->isEnabled());
            }
        });
        QCOMPARE(states, enabled);
    }

    // The card accent marks the entry that plays; pointing at another entry
    // with either button, or moving the keyboard focus to it, moves only the
    // focus.
    void accentStaysOnThePlayingEntry_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("right click") << "right click";
        QTest::newRow("left click") << "left click";
        QTest::newRow("arrow key") << "arrow key";
    }

    void accentStaysOnThePlayingEntry()
    {
        QFETCH(QString, gesture);
        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, {"clip1.mp4", "clip2.mp4", "clip3.mp4"});
        // Row 1 plays and the gestures lead to row 2, so the playing entry and the focused one
        // differ afterwards.
        w->playIndex(1, -1);
        QListView *view = parts(*w).playlistView();
        QWidget *viewport = view->viewport();
        // The menu of a right click is closed as soon as it shows.
        bool menuShown = false;
        QTimer closer;
        // The menu opens inside the delivery of the request event and holds it up until it closes,
        // so only a timer that is already running can close it.
        connect(&closer, &QTimer::timeout, [&] {
            auto *menu = w->findChild<QMenu *>(QStringLiteral("playlistContextMenu"));
            if (menu && menu->isVisible()) {
                menuShown = true;
                menu->close();
            }
        });
        closer.start(10);

        const QPoint target = rowPoint(*w, 2);
        if (gesture == QLatin1String("arrow key")) {
            view->setFocus();
            // One step down from row 1, where the view's current index was put when that entry
            // started.
            QTest::keyClick(view, Qt::Key_Down);
        } else if (gesture == QLatin1String("left click")) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, target);
        } else {
            // As the window system delivers it: press, the menu request, release.
            QTest::mousePress(viewport, Qt::RightButton, {}, target);
            QContextMenuEvent request(QContextMenuEvent::Mouse, target, viewport->mapToGlobal(target));
            QApplication::sendEvent(viewport, &request);
            QTest::mouseRelease(viewport, Qt::RightButton, {}, target);
            // Without this the row could pass with no menu having opened.
            QVERIFY(menuShown);
        }
        QCOMPARE(view->currentIndex().row(), 2);
        QCOMPARE(w->playlist()->currentRow(), 1);
        const QImage shot = viewport->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            const QRect card = view->visualRect(w->playlist()->index(row));
            // Samples one pixel just inside the card's left edge, 8 below its top, and masks out
            // the alpha. The accent colour must be there on row 1 and absent on rows 0 and 2. View
            // coordinates are used as image pixels, which assumes a device pixel ratio of 1.
            QCOMPARE((shot.pixel(card.left() + 1, card.top() + 8) & 0xffffff) == 0x6fedeb, row == 1);
        }
    }

    void disabledMenuEntriesLookDisabled()
    {
        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, {"a.mp4"});
        // The brightest pixel of an entry's text, and its background at the left edge.
        const auto brightest = [](const QImage &image, const QRect &rect) {
            int best = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    best = qMax(best, qGray(image.pixel(x, y)));
            return best;
        };
        withContextMenu(*w, rowPoint(*w, 0), [&](QMenu *menu) {
            // These positions count separators: remove and clear are 0 and 1, a separator is 2, so
            // encrypt is 3 and decrypt 4.
            QAction *encrypt = menu->actions().at(3);
            QAction *decrypt = menu->actions().at(4);
            // Guards the positions above: for a plain file, encrypting is offered and decrypting
            // is not.
            QVERIFY(encrypt->isEnabled() && !decrypt->isEnabled());
            const QRect enabledRect = menu->actionGeometry(encrypt);
            const QRect disabledRect = menu->actionGeometry(decrypt);
            // Taken before an entry is made active, since it also serves as the untouched picture
            // for the last comparison.
            const QImage plain = menu->grab().toImage();
            // A clear margin of 60 out of 255, so small differences in font smoothing cannot
            // decide the result.
            QVERIFY2(brightest(plain, disabledRect) + 60 < brightest(plain, enabledRect),
                     "a disabled entry is drawn as bright as an enabled one");

            // The pointer over an enabled entry highlights it; over a disabled one it does not.
            menu->setActiveAction(encrypt);
            QImage hovered = menu->grab().toImage();
            // Four pixels from the left edge, where the background shows rather than the text.
            QCOMPARE(hovered.pixel(enabledRect.left() + 4, enabledRect.center().y()) & 0xffffff, 0x1b5c70u);
            menu->setActiveAction(decrypt);
            hovered = menu->grab().toImage();
            // Compared with the earlier picture and not with a fixed colour, so only a change
            // through hovering fails here.
            QCOMPARE(hovered.pixel(disabledRect.left() + 4, disabledRect.center().y()) & 0xffffff,
                     plain.pixel(disabledRect.left() + 4, disabledRect.center().y()) & 0xffffff);
        });
    }

    void removal_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("newCurrent");
        QTest::addColumn<QString>("playing");

        // Removing row 1 moves clip3 into it; the row number stays the same and playback goes to
        // the new file.
        QTest::newRow("playing entry, the next moves up")
            << 1 << 1 << QStringList{"clip1.mp4", "clip3.mp4"} << 1 << "clip3.mp4";
        // Nothing follows the removed entry, and playback does not fall back to the one before: no
        // current row and no source.
        QTest::newRow("playing last entry resets")
            << 2 << 2 << QStringList{"clip1.mp4", "clip2.mp4"} << -1 << QString();
        // The same file goes on playing, but its row drops from 2 to 1.
        QTest::newRow("entry above the playing one")
            << 2 << 0 << QStringList{"clip2.mp4", "clip3.mp4"} << 1 << "clip3.mp4";
        QTest::newRow("entry below the playing one")
            << 0 << 2 << QStringList{"clip1.mp4", "clip2.mp4"} << 0 << "clip1.mp4";
    }

    void removal()
    {
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(QStringList, expected);
        QFETCH(int, newCurrent);
        QFETCH(QString, playing);

        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, {"clip1.mp4", "clip2.mp4", "clip3.mp4"});
        w->playIndex(current, -1);
        // The first action of the menu removes the entry under the pointer, which need not be the
        // one that plays.
        withContextMenu(*w, rowPoint(*w, removed), [](QMenu *menu) { menu->actions().at(0)->trigger(); });

        QCOMPARE(w->playlist()->paths(), paths(expected));
        QCOMPARE(w->playlist()->rowCount(), expected.size());
        QCOMPARE(w->playlist()->currentRow(), newCurrent);
        QCOMPARE(parts(*w).playlistView()->currentIndex().row(), newCurrent);
        // An empty name in the table stands for an empty source, which also decides below whether
        // the empty state shows.
        QCOMPARE(w->playback()->mediaPlayer()->source(), playing.isEmpty() ? QUrl() : QUrl::fromLocalFile(path(playing)));
        QCOMPARE(parts(*w).emptyState()->isVisibleTo(w.get()), playing.isEmpty());
        // Each row removes one entry of three.
        QCOMPARE(parts(*w).playlistCount()->text(), QStringLiteral("02"));
    }

    void clearFromContextMenu()
    {
        auto w = shownWindow();
        QVERIFY(w);
        fill(*w, {"clip1.mp4", "clip2.mp4"});
        // The second action clears the whole list, whichever entry the menu was opened on.
        withContextMenu(*w, rowPoint(*w, 1), [](QMenu *menu) { menu->actions().at(1)->trigger(); });
        QVERIFY(w->playlist()->paths().isEmpty());
        QCOMPARE(w->playlist()->rowCount(), 0);
        QCOMPARE(w->playlist()->currentRow(), -1);
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl());
        QCOMPARE(parts(*w).playlistCount()->text(), QStringLiteral("00"));
        // The time and the slider's range belong to the clip that was playing, so they have to go
        // back to zero together with the source.
        QCOMPARE(parts(*w).timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
        QCOMPARE(parts(*w).positionSlider()->maximum(), 0);
        QVERIFY(parts(*w).emptyState()->isVisibleTo(w.get()));
    }

    // An entry whose file has gone since it was listed is refused in the
    // interface's own words, before the backend sees it; the play button
    // offers Play, and the entry plays again once its file is back.
    void vanishedEntry_data()
    {
        QTest::addColumn<bool>("folder"); // replaced by a folder of the same name
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by a folder") << true;
    }

    void vanishedEntry()
    {
        QFETCH(bool, folder);
        auto w = shownWindow();
        QVERIFY(w);
        // A folder for each row, vanish-0 and vanish-1, so the second row does not find the files
        // of the first; QFile::copy would refuse to overwrite them.
        const QString folderName = QStringLiteral("vanish-%1").arg(int(folder));
        const QString kept = path(folderName + QStringLiteral("/a.mp4"));
        const QString gone = path(folderName + QStringLiteral("/b.mp4"));
        QDir().mkpath(path(folderName));
        QVERIFY(QFile::copy(clip, kept) && QFile::copy(clip, gone));
        w->openFiles({kept, gone}, false);
        // Waits until the first entry really plays, so that the stop below is a change and not the
        // state the window started in.
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 10000);
        // Removed only after listing, because a file missing at opening time would be skipped and
        // never become an entry.
        QVERIFY(QFile::remove(gone));
        // The path then exists again but is no file, so a mere check for existence would let it
        // through.
        if (folder)
            QVERIFY(QDir().mkpath(gone));

        w->playIndex(1, -1);
        // The entry becomes current although it cannot play, which is why the play button can try
        // it again later.
        QCOMPARE(w->playlist()->currentRow(), 1);
        // An empty source shows two things: the missing path was not handed to the player, and the
        // first clip was unloaded.
        QVERIFY(w->playback()->mediaPlayer()->source().isEmpty());
        QCOMPARE(w->playback()->state(), QMediaPlayer::StoppedState);
        QVERIFY(parts(*w).status()->isVisible());
        QCOMPARE(parts(*w).status()->text(), QStringLiteral("Playback failed: The file has been moved or deleted, or cannot be read."));
        QCOMPARE(parts(*w).playButton()->toolTip(), QStringLiteral("Play (Space)"));

        // The folder has to go first, since QFile::copy does not write over an existing path.
        if (folder)
            QVERIFY(QDir().rmdir(gone));
        QVERIFY(QFile::copy(clip, gone));
        parts(*w).playButton()->click();
        // The button starts the current entry anew from the list, as the player itself has no
        // source to resume.
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(gone));
        QVERIFY(parts(*w).status()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 10000);
    }

    void endOfMediaMovesOnAndStopsAfterTheLast()
    {
        // Not shown: moving on at the end of an entry must not depend on a visible window.
        auto w = window();
        const QString first = path(QStringLiteral("end/a.mp4"));
        const QString second = path(QStringLiteral("end/b.mp4"));
        QDir().mkpath(path(QStringLiteral("end")));
        // Copied by hand because media would take the longer clip, and the test waits for two
        // clips to play to their end.
        QFile::copy(shortClip, first);
        QFile::copy(shortClip, second);
        // Handed over in reverse; sorting puts a.mp4 first, so row 0 plays a and row 1 is b.
        w->openFiles({second, first}, false);
        QCOMPARE(w->playlist()->currentRow(), 0);
        // Nothing in the test triggers the step to row 1; it has to come from the end of the first
        // clip, within 15 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w->playlist()->currentRow(), 1, 15000);
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(second));
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->mediaStatus(), QMediaPlayer::EndOfMedia, 15000);
        // Nothing wraps around after the last entry.
        QCOMPARE(w->playlist()->currentRow(), 1);
        QCOMPARE(w->playback()->state(), QMediaPlayer::StoppedState);
    }
};

// Creates the QApplication that the widgets need before the test object is built, then runs the
// tests.
QTEST_MAIN(PlaylistTest)
#include "tst_playlist.moc"
