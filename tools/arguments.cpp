/*
 * Turns the words of the command line into an Arguments value or a reason for refusing them. One
 * pass sorts the words into options and positional words; checks that depend on the command
 * follow, since options may come before it. main prints the reason with the usage text on failure,
 * and otherwise acts on the result.
 */
#include "arguments.h"

const char usageText[] =
    "usage: cinevault-crypt encrypt SOURCE [-o OUTPUT] [--passphrase-file PATH] [--quiet]\n"
    "       cinevault-crypt decrypt CONTAINER [-o OUTPUT] [--passphrase-file PATH] [--netrc FILE] [--quiet]\n"
    "       cinevault-crypt verify CONTAINER [--passphrase-file PATH] [--netrc FILE] [--quiet]\n"
    "       cinevault-crypt info CONTAINER [--authenticate | --passphrase-file PATH] [--netrc FILE]\n"
    "       cinevault-crypt [--help | --version]\n"
    "\n"
    "The passphrase is read from --passphrase-file (one trailing line break removed),\n"
    "else prompted without echo on a terminal, else taken from the first line of\n"
    "standard input. Without -o the output goes beside the input under a free name.\n"
    "A CONTAINER may be an http, https, webdav or webdavs URL (decrypt then writes\n"
    "into the current folder). Server credentials come from --netrc FILE (default\n"
    "~/.netrc), kept from other users, or are asked for on the terminal; never\n"
    "from the URL on the command line.\n";

namespace {

// The order is the one shown in the error message. A command added here also needs a branch in
// runOnContainer, which passes whatever it does not recognise to runFileJob, where everything but
// encrypt decrypts.
const QStringList commands = {QStringLiteral("encrypt"), QStringLiteral("decrypt"),
                              QStringLiteral("verify"), QStringLiteral("info")};

bool takesOutput(const QString &command)
{
    return command == QLatin1String("encrypt") || command == QLatin1String("decrypt");
}

} // namespace

// Expects words without the program name and a fresh Arguments: fields are set but not reset, and
// may be partly filled when false is returned.
bool parseArguments(const QStringList &words, Arguments &arguments, QString &problem)
{
    QStringList positional;
    // An empty path and an absent option leave the same empty string, so these flags tell "-o ''"
    // from no -o.
    bool outputGiven = false;
    bool fileGiven = false;
    bool optionsEnded = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        // In "decrypt film -o" the last word has no successor, so it falls through to the error
        // branch.
        const bool valueFollows = i + 1 < words.size();
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
            positional << word;
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            // Returns with command and input possibly unset, so the caller must look at help and
            // version before running anything. A bad option earlier on the line still fails first.
            arguments.help = true;
            return true;
        } else if (word == QLatin1String("--version")) {
            arguments.version = true;
            return true;
        } else if (word == QLatin1String("-q") || word == QLatin1String("--quiet")) {
            arguments.quiet = true;
        } else if (word == QLatin1String("--authenticate")) {
            arguments.authenticate = true;
        } else if (word == QLatin1String("-o") && valueFollows) {
            // The next word is taken whatever it looks like: "-o --quiet" writes to a file named
            // --quiet. If -o is repeated, the last one wins.
            arguments.output = words.at(++i);
            outputGiven = true;
        } else if (word == QLatin1String("--netrc") && valueFollows && !words.at(i + 1).isEmpty()) {
            // An empty value is turned away by the condition, because an empty netrcFile means the
            // default file.
            arguments.netrcFile = words.at(++i);
        } else if (word == QLatin1String("--passphrase-file") && valueFollows) {
            arguments.passphraseFile = words.at(++i);
            fileGiven = true;
        } else {
            problem = QStringLiteral("unknown option or missing value: %1").arg(word);
            return false;
        }
    }
    // The command is the first positional word, so "--quiet verify film" is valid too.
    if (positional.isEmpty() || !commands.contains(positional.first())) {
        problem = QStringLiteral("expected one of the commands %1").arg(commands.join(QLatin1String(", ")));
        return false;
    }
    arguments.command = positional.takeFirst();
    if (positional.size() != 1) {
        problem = QStringLiteral("%1 takes exactly one file").arg(arguments.command);
        return false;
    }
    arguments.input = positional.first();
    if (outputGiven && (arguments.output.isEmpty() || !takesOutput(arguments.command))) {
        problem = QStringLiteral("-o needs a path and applies to encrypt and decrypt only");
        return false;
    }
    if (fileGiven && arguments.passphraseFile.isEmpty()) {
        problem = QStringLiteral("--passphrase-file needs a path");
        return false;
    }
    // For info this flag chooses between reading the header without a passphrase and checking it;
    // the other commands need a passphrase anyway.
    if (arguments.authenticate && arguments.command != QLatin1String("info")) {
        problem = QStringLiteral("--authenticate applies to info only");
        return false;
    }
    // A passphrase given for info is meant to be used.
    if (arguments.command == QLatin1String("info"))
        arguments.authenticate = arguments.authenticate || fileGiven;
    return true;
}
