// Program start: the toolkit with Qt's German texts, the command line, the main window, the
// message loop. Without a switch of the user's own, the simulated demo stack is started first
// and the window pointed at it. "--self-test" reads that demo stack once and ends.
#include "core/coredumps.h"
#include "settings/appsettings.h"
#include "ssh/plinksession.h"
#include "ui/main/demostack.h"
#include "ui/main/formmain.h"
#include "ui/main/porttablemodel.h"
#include "ui/main/programinfo.h"
#include "ui/main/qttranslations.h"
#include "ui/main/selftest.h"
#include "ui/main/userinteraction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char **argv)
{
    Kelmar::DisableCoreDumps(); // the process will hold passwords
    // The version needs no display: answered before the toolkit looks for one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("%s %s\n", qPrintable(Kelmar::ProgramName()), qPrintable(Kelmar::ProgramVersion()));
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(Kelmar::ProgramName());
    QApplication::setApplicationVersion(Kelmar::ProgramVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kelmar.Talmero"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("de.kelmar.Talmero")));
    QApplication::setStyle(QStringLiteral("Fusion"));
    Kelmar::LoadQtGermanTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("VLAN-Verwaltung und Port-Konfiguration für Ruckus ICX Stacks."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption selfTestOption(
        QStringLiteral("self-test"),
        QStringLiteral("Startet den Demo-Stack, liest ihn einmal und beendet das Programm "
                       "(Prüfung der Installation; Ergebnis 0 = bestanden)."));
    parser.addOption(selfTestOption);
    parser.addPositionalArgument(QStringLiteral("datei"),
                                 QStringLiteral("Standortdatei (.kmsite) zum Importieren oder Config-Datei zum Laden."),
                                 QStringLiteral("[datei]"));
    parser.process(app);
    const bool selfTest = parser.isSet(selfTestOption);

    Kelmar::TSettingsFile settings(Kelmar::SettingsFileName(), Kelmar::DefaultPlinkPath());
    settings.Load(Kelmar::skDark, Kelmar::PortColumnCount, Kelmar::VlanColumnCount);
    Kelmar::TDemoStack demo;
    QString demoError;
    const bool withDemo = demo.StartIfWanted(QApplication::applicationDirPath(), settings.FileName(),
                                             settings.Settings().SitesDir, &demoError);
    if (selfTest && !withDemo) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Selbsttest fehlgeschlagen: Demo-Stack nicht gestartet. ")
                                + (demoError.isEmpty() ? QStringLiteral("(Simulator nicht gefunden, Python fehlt "
                                                                        "oder eigene Standorte vorhanden)")
                                                       : demoError)));
        return 1;
    }

    Kelmar::TQtUserInteraction screenUser;
    Kelmar::TUnattendedUser unattendedUser;
    Kelmar::IUserInteraction &user = selfTest ? static_cast<Kelmar::IUserInteraction &>(unattendedUser)
                                              : static_cast<Kelmar::IUserInteraction &>(screenUser);
    Kelmar::TFormMain window(user, parser.positionalArguments());
    screenUser.SetParent(&window);
    if (withDemo)
        demo.HandOver(window);
    else if (!demoError.isEmpty())
        window.Log(QStringLiteral("Demo-Stack nicht gestartet: ") + demoError);
    std::unique_ptr<Kelmar::TSelfTest> check;
    if (selfTest) {
        check = std::make_unique<Kelmar::TSelfTest>(window, demo.SimDir());
        check->Start();
    }
    window.show();
    const int code = app.exec();
    return check && code == 0 ? check->ExitCode() : code;
}
