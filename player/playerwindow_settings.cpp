// Settings: the one dialog that edits every preference. Nothing changes
// until OK; then the preferences, the language included, apply at once and
// a changed default password goes to the credential store.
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
    const ModalHold hold(this, ModalHold::Resume);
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
    const vcrypt::Passphrase savedPassword = PasswordStore::load(settings).value_or(vcrypt::Passphrase());
    password->setText(savedPassword.text());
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
    const auto applyPreferences = [&] {
        resumeEnabled = resume->isChecked();
        settings->setValue(saveBesideSourceKey, sameDirectory->isChecked());
        seekSeconds = seekStep->value();
        settings->setValue(QStringLiteral("playback/resumeEnabled"), resumeEnabled);
        settings->setValue(QStringLiteral("playback/seekSeconds"), seekSeconds);
        const QString chosen = languageBox->currentData().toString();
        if (chosen != languageCode && loadLanguage(chosen))
            settings->setValue(QStringLiteral("view/language"), languageCode);
        retranslateUi();
    };
    // OK applies the preferences whatever the credential store does; the
    // store is asked only when the password field was changed, and the
    // dialog stays open while such a change is refused. The password is read
    // where it is typed, so that a refused one stays there to be corrected;
    // the field is erased once the dialog is over.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QString typed = password->text();
        const bool passwordChanged = typed != savedPassword.text();
        const QString refused = vcrypt::passwordErrorKey(typed);
        if (passwordChanged && !typed.isEmpty() && !refused.isEmpty()) {
            showFormError(error, text(encryptedErrorKey(refused)));
            tabs->setCurrentIndex(0);
            return;
        }
        applyPreferences();
        if (passwordChanged && !PasswordStore::save(settings, vcrypt::Passphrase(typed))) {
            showFormError(error, text(QStringLiteral("settings.passwordStoreError")));
            tabs->setCurrentIndex(0);
            return;
        }
        dialog.accept();
    });

    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    dialog.exec();
    clearPasswordField(password);
}
