// Program start: the toolkit, the main window, the message loop. Without a switch of the
// user's own, the simulated demo stack is started first and the window pointed at it.
#include "core/coredumps.h"
#include "settings/appsettings.h"
#include "ssh/plinksession.h"
#include "ui/main/demostack.h"
#include "ui/main/formmain.h"
#include "ui/main/porttablemodel.h"
#include "ui/main/userinteraction.h"

#include <QApplication>

int main(int argc, char **argv)
{
    Kelmar::DisableCoreDumps(); // the process will hold passwords
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALMERO"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    Kelmar::TSettingsFile settings(Kelmar::SettingsFileName(), Kelmar::DefaultPlinkPath());
    settings.Load(Kelmar::skDark, Kelmar::PortColumnCount, Kelmar::VlanColumnCount);
    Kelmar::TDemoStack demo;
    QString demoError;
    const bool withDemo = demo.StartIfWanted(QApplication::applicationDirPath(), settings.FileName(),
                                             settings.Settings().SitesDir, &demoError);

    Kelmar::TQtUserInteraction user;
    Kelmar::TFormMain window(user, QApplication::arguments().mid(1));
    user.SetParent(&window);
    if (withDemo)
        demo.HandOver(window);
    else if (!demoError.isEmpty())
        window.Log(QStringLiteral("Demo-Stack nicht gestartet: ") + demoError);
    window.show();
    return app.exec();
}
