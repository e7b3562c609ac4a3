#pragma once

#include <QString>

// The settings file lists the containers last played and where: no other
// user of the machine may read it. Creates the file at path when missing,
// readable and writable by its owner only, and takes every permission of
// group and others from one that exists, without touching the process's
// umask, which other threads rely on while they create files. A file that
// then is replaced through a temporary one (as QSettings saves) keeps these
// permissions.
void keepOwnerOnly(const QString &path);
