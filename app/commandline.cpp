/*
 * Turns the argument words into one action with its files or its error text, and holds the help
 * text that main prints. Words are taken left to right in a single pass, and the first option that
 * decides the action ends it, so later words go unread. Without such an option the default action
 * Run stands, with whatever files were gathered.
 */
#include "commandline.h"

#include "printablename.h"

// main prints this with fputs, so the bare percent sign in the volume line stays literal; a printf
// format would read it as a conversion.
const char playerHelpText[] =
    "usage: cinevault [--help | --version] [--] [FILE...]\n"
    "\n"
    "Plays the FILEs, media files or encrypted containers, in a new playlist that\n"
    "replaces any restored session. A container is recognised by its content,\n"
    "whatever its name, and its passphrase is asked for before it plays.\n"
    "A FILE may also be the http://, https://, webdav:// or webdavs:// address\n"
    "of one on a server.\n"
    "While Cinevault is running, the FILEs join its playlist instead and the\n"
    "first of them plays there.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "  --             treat the next argument as a file even if it starts with -\n"
    "\n"
    "Keys in the player window:\n"
    "  Space          play or pause (also the media keys)\n"
    "  N, P           next or previous entry in the playlist\n"
    "  Left, Right    skip back or forward (30 seconds unless changed)\n"
    "  Up, Down       volume up or down by 5 %; M mutes or unmutes\n"
    "  [, ]           slower or faster (0.25 to 4 times); Backspace: normal speed\n"
    "  A              the next audio track\n"
    "  V              the next subtitles (tracks, then files beside the medium), then off\n"
    "  F, Esc         full screen on or off; Esc leaves it\n"
    "  Ctrl+O         open files; Ctrl+Shift+O adds them to the playlist\n"
    "  Ctrl+L         open a location on a server\n"
    "  Home           back to the start (every file resumes where it was left)\n";

CommandLine parseCommandLine(const QStringList &words)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString &word : words) {
        // The flag is tested first, so after -- even --help or a second -- is a file. An empty
        // word counts as a file too.
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
            line.files << word;
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            line.action = CommandLine::Help;
            // With a.mkv --help --bogus the loop ends here: a.mkv is already in files, and --bogus
            // is never reported.
            return line;
        } else if (word == QLatin1String("--version")) {
            line.action = CommandLine::Version;
            return line;
        } else {
            line.action = CommandLine::Usage;
            line.problem = QStringLiteral("unknown option %1 (try cinevault --help)").arg(vcrypt::printableName(word));
            return line;
        }
    }
    return line;
}
