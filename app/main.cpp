#include "commandline.h"
#include "identity.h"
#include "instancechannel.h"
#include "mprisbinding.h"
#include "mprisservice.h"
#include "playerwindow.h"
#include "processprotection.h"
#include "remotelocation.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before any key or decrypted frame is in memory.
    vcrypt::protectProcessMemory();
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(words);
    switch (line.action) {
    case CommandLine::Help:
        std::fputs(playerHelpText, stdout);
        return 0;
    case CommandLine::Version:
        std::fputs("cinevault " CINEVAULT_VERSION "\n", stdout);
        return 0;
    case CommandLine::Usage:
        std::fprintf(stderr, "cinevault: %s\n", line.problem.toLocal8Bit().constData());
        return 2;
    case CommandLine::Run:
        break;
    }

    // Frames become QImages on the CPU: without this, Qt Multimedia converts
    // each one through an OpenGL context, which on a software GL stack costs
    // several times the decoding itself.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // Qt sees only the program's name: the file argument is never taken for
    // one of its own options.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/cinevault-icon-1024.png")));
    // Ties the windows to the installed desktop entry (Wayland app id, docks).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(CINEVAULT_APP_ID));

    // A player of this user already running takes the files and raises itself.
    QStringList files;
    for (const QString &file : line.files)
        files << (remotelocation::isRemote(file) ? file : QFileInfo(file).absoluteFilePath());
    InstanceChannel instance;
    if (instance.handOver(files))
        return 0;

    // Declared after the application object, so it is destroyed first.
    PlayerWindow window;
    MprisService mpris(window.playback(), window.playlist());
    bindMediaControls(&mpris, &window);
    QObject::connect(&instance, &InstanceChannel::filesReceived, &window, [&window](const QStringList &received) {
        window.bringToFront();
        if (!received.isEmpty())
            window.addAndPlay(received);
    });
    window.show();
    // They replace any restored session.
    if (!files.isEmpty())
        window.openFiles(files, false);
    return app.exec();
}
