#pragma once

class QWidget;

// The dark palette and style sheet that every dialog and message box of the
// player shares (forms, progress, help, questions, Qt's own file dialog), so
// that each looks like the window around it.
void applyDialogLook(QWidget *dialog);
