#pragma once

// Header only: it needs Qt Widgets, which the support library does not link.

#include "modalwatcher.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <functional>

// Answers the modal dialogs of one operation in turn. Each step waits for a
// modal widget with the given object name or class and acts on it; a
// message box or file dialog nobody expected is recorded and closed, so a
// broken operation fails the test instead of hanging it.
class DialogDriver
{
public:
    using Action = std::function<void(QWidget *)>;

    void expect(const QString &name, Action action)
    {
        steps.append({name, std::move(action)});
    }

    QStringList unexpected; // texts of message boxes that were not expected
    int done = 0;

private:
    static bool matches(QWidget *w, const QString &name)
    {
        return w->objectName() == name || w->inherits(name.toLatin1().constData());
    }

    bool answer(QWidget *modal)
    {
        if (done < steps.size() && matches(modal, steps.at(done).first)) {
            steps.at(done++).second(modal);
            return true;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            unexpected << box->text();
            box->buttons().constFirst()->click();
            return true;
        }
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            unexpected << QStringLiteral("file dialog");
            files->reject();
            return true;
        }
        return false;
    }

    QList<QPair<QString, Action>> steps;
    ModalWatcher watcher{[this](QWidget *modal) { return answer(modal); }};
};

// Types choice into the save dialog as a user would and accepts it; false,
// the dialog rejected, when it would take another path. selectFile() races
// with the dialog's own loading of the folder.
inline bool chooseSavePath(QFileDialog *files, const QString &choice)
{
    auto *nameEdit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (nameEdit)
        nameEdit->setText(choice);
    // The folder's loading and the completer settle after typing.
    (void)QTest::qWaitFor([&] { return files->selectedFiles() == QStringList{choice}; }, 5000);
    if (!nameEdit || files->selectedFiles() != QStringList{choice}) {
        files->reject();
        return false;
    }
    static_cast<QDialog *>(files)->accept(); // QFileDialog::accept, through the public base
    return true;
}

inline QDialogButtonBox *buttonsOf(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>();
}

// Types the passphrase (and, for encryption, the confirmation) and presses OK.
inline void typePassword(QWidget *dialog, const QString &password, const QString &confirmation)
{
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphrase")), password);
    if (auto *confirm = dialog->findChild<QLineEdit *>(QStringLiteral("passphraseConfirmation")))
        QTest::keyClicks(confirm, confirmation);
    buttonsOf(dialog)->button(QDialogButtonBox::Ok)->click();
}

inline QString errorLine(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("passphraseError"))->text();
}

// What a passphrase dialog shows once it has refused a passphrase.
struct Refusal
{
    bool stayedOpen = false;
    QString error;
    QString field = QStringLiteral("not read"); // the passphrase field afterwards
};

inline Refusal typeRefusedPassword(QWidget *dialog, const QString &password)
{
    typePassword(dialog, password, QString());
    return {dialog->isVisible(), errorLine(dialog),
            dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"))->text()};
}
