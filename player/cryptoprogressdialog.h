#pragma once

#include <QDialog>
#include <QString>

#include <atomic>

class QLabel;

// The modal progress dialog of an encrypt or decrypt job. Cancel, Escape and
// the close button only ask the job to stop; the dialog stays until the job
// has ended and the window closes it.
class CryptoProgressDialog : public QDialog
{
public:
    CryptoProgressDialog(std::atomic<bool> *cancelFlag, QWidget *parent);
    ~CryptoProgressDialog() override;

    void reject() override;

    QLabel *statusLabel = nullptr;
    QString cancellingText;
    std::atomic<bool> *cancelFlag = nullptr;
};
