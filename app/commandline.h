#pragma once

#include <QStringList>

// What the player's command line asks for. It is read before any window
// system is touched, so --help and --version work without a display.
struct CommandLine
{
    enum Action { Run, Help, Version, Usage };
    Action action = Run;
    QStringList files; // Run: the paths to open, in order; empty when none was given
    QString problem; // Usage: what was wrong, in one line
};

extern const char playerHelpText[];

// Words are the arguments after the program's name; "--" ends the options so
// that a file may start with "-".
CommandLine parseCommandLine(const QStringList &words);
