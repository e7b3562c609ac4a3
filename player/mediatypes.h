#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The media the player opens, as the build read them from the one list in
// data/mediatypes.txt, which also makes the desktop entry's MimeType=: the
// open dialog's filter and the folder scan come from here.
namespace MediaTypes {

struct Kind
{
    QStringList mimeTypes; // the shared MIME database's name first
    QStringList extensions; // lower case, without the dot
};

const QList<Kind> &kinds();
// Every kind's MIME types, in list order.
QStringList mimeTypes();
// Every kind's extensions, in list order.
QStringList extensions();
// "*.mp4" and so on, one for each extension, as a file dialog's filter takes them.
QStringList namePatterns();
// Whether a file name ends in one of the extensions, case ignored.
bool hasMediaExtension(const QString &fileName);

} // namespace MediaTypes
