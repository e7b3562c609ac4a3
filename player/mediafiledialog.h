#pragma once

#include <QFileDialog>

// Qt's file dialog for choosing media, in which a selected folder can be
// opened as a whole: Open with folders among the selection accepts them, while
// a double click still walks into a folder.
class MediaFileDialog : public QFileDialog
{
public:
    MediaFileDialog(QWidget *parent, const QString &caption);
    ~MediaFileDialog() override;

    void accept() override;
};
