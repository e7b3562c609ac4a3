#include "playerwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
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
