// Settings: the one dialog that edits every preference. The default password
// is stored when OK passes validation; everything else, including the
// language, is applied only after the dialog has closed with OK.
#include "playerwindow.h"

#include "formdialog.h"
#include "passwordstore.h"
#include "vcrypt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString saveBesideSourceKey = QStringLiteral("crypto/saveBesideSource");

// A label followed by its field, on one line.
QHBoxLayout *fieldRow(QLabel *label, QWidget *field)
{
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field);
    return row;
}

} // namespace

bool PlayerWindow::saveBesideSource() const
{
    return settings->value(saveBesideSourceKey, true).toBool();
}

void PlayerWindow::showSettings(bool basic)
{
    holdControls();

    QDialog dialog(this);
    applyDialogLook(&dialog);
    auto *tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("settingsTabs"));

    // Basic page: language, where operations write, default password.
    auto *basicPage = new QWidget(tabs);
    auto *languageBox = new QComboBox(basicPage);
    languageBox->setObjectName(QStringLiteral("languageComboBox"));
    languageBox->setView(new QListView(languageBox));
    // Each name in its own language, read afresh from its catalogue.
    for (const QString &code : supportedLanguages()) {
        languageBox->addItem(languageStrings(code).value(QStringLiteral("language.nativeName")).toString(), code);
        if (code == languageCode)
            languageBox->setCurrentIndex(languageBox->count() - 1);
    }
    auto *sameDirectory = new QCheckBox(text(QStringLiteral("settings.sameDirectory")), basicPage);
    sameDirectory->setObjectName(QStringLiteral("sameDirectoryCheckBox"));
    sameDirectory->setChecked(saveBesideSource());
    auto *password = makePasswordField(QStringLiteral("defaultPlaybackPassword"), basicPage);
    password->setText(PasswordStore::load(settings));
    auto *hint = new QLabel(text(QStringLiteral("settings.passwordHint")), basicPage);
    hint->setWordWrap(true);
    auto *error = makeErrorLine(QStringLiteral("settingsError"), QString(), basicPage);

    auto *basicLayout = new QVBoxLayout(basicPage);
    basicLayout->addLayout(fieldRow(new QLabel(text(QStringLiteral("settings.language")), basicPage), languageBox));
    basicLayout->addWidget(sameDirectory);
    basicLayout->addWidget(new QLabel(text(QStringLiteral("settings.defaultPassword")), basicPage));
    basicLayout->addWidget(password);
    basicLayout->addWidget(hint);
    basicLayout->addWidget(error);
    basicLayout->addStretch();

    // Playback page: session resume and the arrow-key step.
    auto *playbackPage = new QWidget(tabs);
    auto *resume = new QCheckBox(text(QStringLiteral("settings.resume")), playbackPage);
    resume->setObjectName(QStringLiteral("resumeCheckBox"));
    resume->setChecked(resumeEnabled);
    auto *seekStep = new QSpinBox(playbackPage);
    seekStep->setObjectName(QStringLiteral("seekSecondsSpinBox"));
    seekStep->setRange(1, 600);
    seekStep->setValue(seekSeconds);

    auto *playbackLayout = new QVBoxLayout(playbackPage);
    playbackLayout->addWidget(resume);
    playbackLayout->addLayout(fieldRow(new QLabel(text(QStringLiteral("settings.seekStep")), playbackPage), seekStep));
    playbackLayout->addStretch();

    tabs->addTab(basicPage, text(QStringLiteral("settings.basicTitle")));
    tabs->addTab(playbackPage, text(QStringLiteral("settings.title")));
    tabs->setCurrentIndex(basic ? 0 : 1);
    dialog.setWindowTitle(tabs->tabText(tabs->currentIndex()));
    connect(tabs, &QTabWidget::currentChanged, &dialog,
            [&dialog, tabs](int index) { dialog.setWindowTitle(tabs->tabText(index)); });

    auto *buttons = makeOkCancel(&dialog, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
    // OK closes only once the password is valid and stored.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QString typed = password->text();
        QString refusal;
        if (!typed.isEmpty() && !vcrypt::validPassword(typed))
            refusal = QStringLiteral("encrypted.passwordInvalid");
        else if (!PasswordStore::save(settings, typed))
            refusal = QStringLiteral("settings.passwordStoreError");
        if (refusal.isEmpty()) {
            dialog.accept();
            return;
        }
        error->setText(text(refusal));
        tabs->setCurrentIndex(0);
    });

    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    if (dialog.exec() == QDialog::Accepted) {
        resumeEnabled = resume->isChecked();
        settings->setValue(saveBesideSourceKey, sameDirectory->isChecked());
        seekSeconds = seekStep->value();
        settings->setValue(QStringLiteral("playback/resumeEnabled"), resumeEnabled);
        settings->setValue(QStringLiteral("playback/seekSeconds"), seekSeconds);
        const QString chosen = languageBox->currentData().toString();
        if (chosen != languageCode && loadLanguage(chosen))
            settings->setValue(QStringLiteral("view/language"), languageCode);
        retranslateUi();
    }

    // Back in full screen: a hidden control bar hides the pointer again, a
    // visible one counts down to hiding as usual.
    if (isFullScreen()) {
        if (controls->isHidden())
            blankCursor();
        else
            controlsHideTimer.start();
    }
}
