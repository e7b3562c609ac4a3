#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;

// The modal progress dialog of an encrypt or decrypt job. Cancel, Escape and
// the close button only ask the job to stop; the dialog stays until the job
// has ended and the window closes it.
class CryptoProgressDialog : public QDialog
{
public:
    // The texts are the caller's, already in the interface language.
    struct Texts
    {
        QString title;
        QString working;
        QString cancelling;
        QString cancel;
    };
    CryptoProgressDialog(std::atomic<bool> *cancelFlag, const Texts &texts, const QString &outputPath,
                         QWidget *parent);
    ~CryptoProgressDialog() override;

    void reject() override;

    QLabel *statusLabel = nullptr;
    QLabel *outputLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QString cancellingText;
    std::atomic<bool> *cancelFlag = nullptr;
    // Run on cancelling too: ends a read the job waits on.
    std::function<void()> cancelHook;
};
