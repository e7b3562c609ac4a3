#include "playerwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // Frames become QImages on the CPU: without this, Qt Multimedia converts
    // each one through an OpenGL context, which on a software GL stack costs
    // several times the decoding itself.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/cinevault-icon-1024.png")));

    // Declared after the application object, so it is destroyed first.
    PlayerWindow window;
    window.show();
    // Only the first argument is used; it replaces any restored session.
    if (argc > 1)
        window.openFiles({QString::fromLocal8Bit(argv[1])}, false);
    return app.exec();
}
