// Program start: the toolkit, the main window, the message loop.
#include "ui/main/formmain.h"
#include "ui/main/userinteraction.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALMERO"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    Kelmar::TQtUserInteraction user;
    Kelmar::TFormMain window(user, QApplication::arguments().mid(1));
    user.SetParent(&window);
    window.show();
    return app.exec();
}
