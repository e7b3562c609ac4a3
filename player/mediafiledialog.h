#pragma once

#include <QFileDialog>

// Qt's file dialog for choosing media, in which a selected folder can be
// opened as a whole: Open with folders among the selection accepts them, while
// a double click still walks into a folder. Its filters show the media of
// MediaTypes, containers whatever their name, or every file.
class MediaFileDialog : public QFileDialog
{
public:
    MediaFileDialog(QWidget *parent, const QString &caption);
    ~MediaFileDialog() override;

    // The media filter, titled mediaLabel, with the list's patterns, then the
    // one for every file, titled allFilesLabel ("All files (*)").
    void setMediaFilters(const QString &mediaLabel, const QString &allFilesLabel);

    void accept() override;
};
