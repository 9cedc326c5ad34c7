// Program start: the toolkit with Qt's German texts, the command line, the main window, the
// message loop. Without a switch of the user's own, the simulated demo stack is started first
// and the window pointed at it. "--self-test" checks the installation, reads that demo stack
// once (on settings and a site folder of its own) and ends.
#include "core/coredumps.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "ssh/plinksession.h"
#include "ui/main/formmain.h"
#include "ui/models/porttablemodel.h"
#include "ui/programinfo.h"
#include "ui/start/demostack.h"
#include "ui/start/qttranslations.h"
#include "ui/start/selftest.h"
#include "ui/userinteraction.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// The program's options; returns "--self-test".
QCommandLineOption AddOptions(QCommandLineParser &Parser)
{
    Parser.setApplicationDescription(QStringLiteral("VLAN-Verwaltung und Port-Konfiguration für Ruckus ICX Stacks."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    const QCommandLineOption selfTest(
        QStringLiteral("self-test"),
        QStringLiteral("Startet den Demo-Stack, liest ihn einmal und beendet das Programm "
                       "(Prüfung der Installation; Ergebnis 0 = bestanden)."));
    Parser.addOption(selfTest);
    Parser.addPositionalArgument(QStringLiteral("datei"),
                                 QStringLiteral("Standortdatei (.kmsite) zum Importieren oder Config-Datei zum Laden."),
                                 QStringLiteral("[datei]"));
    return selfTest;
}

} // namespace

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
    // Help needs no display either: the options are the same, the toolkit without a window.
    bool selfTestAsked = false;
    bool helpAsked = false;
    for (int i = 1; i < argc; ++i) {
        selfTestAsked = selfTestAsked || std::strcmp(argv[i], "--self-test") == 0;
        helpAsked = helpAsked || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
                    std::strcmp(argv[i], "--help-all") == 0 || std::strcmp(argv[i], "-?") == 0;
    }
    if (helpAsked) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(Kelmar::ProgramName());
        QCoreApplication::setApplicationVersion(Kelmar::ProgramVersion());
        Kelmar::LoadQtGermanTranslations(core);
        QCommandLineParser parser;
        AddOptions(parser);
        parser.process(core); // prints the help and ends the program
        return 0;
    }
    // Without a reachable display the toolkit would end the program with an English message.
    const QString displayProblem =
        Kelmar::DisplayProblem(argc, argv, selfTestAsked ? QStringLiteral("Der Selbsttest") : Kelmar::ProgramName());
    if (!displayProblem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(displayProblem));
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(Kelmar::ProgramName());
    QApplication::setApplicationVersion(Kelmar::ProgramVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kelmar.Talmero"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("de.kelmar.Talmero")));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const bool translations = Kelmar::LoadQtGermanTranslations(app) != nullptr;

    QCommandLineParser parser;
    const QCommandLineOption selfTestOption = AddOptions(parser);
    parser.process(app);
    const bool selfTest = parser.isSet(selfTestOption);

    Kelmar::TSettingsFile settings(Kelmar::SettingsFileName(), Kelmar::DefaultPlinkPath());
    settings.Load(Kelmar::skDark, Kelmar::PortColumnCount, Kelmar::VlanColumnCount);
    Kelmar::TDemoStack demo;
    QString demoError;
    // The self-test runs on settings and a site folder of its own: the user's sites neither
    // keep it from its demo stack nor are touched by it. It uses the user's SSH client.
    QTemporaryDir checkDir;
    QString windowSettings = settings.FileName();
    bool installationOk = true;
    if (selfTest) {
        windowSettings = checkDir.filePath(QStringLiteral("settings.ini"));
        Kelmar::TIniFile ini(windowSettings);
        ini.WriteString(QStringLiteral("sites"), QStringLiteral("dir"), checkDir.filePath(QStringLiteral("Standorte")));
        ini.WriteString(QStringLiteral("ssh"), QStringLiteral("plink"), settings.Settings().SshClient);
        try {
            if (!checkDir.isValid())
                throw std::runtime_error("no temporary folder");
            ini.Save();
        } catch (const std::exception &) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("Selbsttest fehlgeschlagen: kein temporärer Ordner (%1).")
                                        .arg(checkDir.errorString())));
            return 1;
        }
        demo.StartAlways(QApplication::applicationDirPath(), checkDir.filePath(QStringLiteral("Standorte")), &demoError);
        installationOk = Kelmar::CheckInstallation({QApplication::applicationFilePath(), Kelmar::ProgramVersion(),
                                                    demo.IsRunning() ? demo.SimDir() : QString(), demoError,
                                                    settings.Settings().SshClient, translations,
                                                    settings.Settings().SitesDir});
        if (!demo.IsRunning()) {
            std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Selbsttest fehlgeschlagen: Demo-Stack nicht gestartet.")));
            return 1;
        }
    }
    const bool withDemo = selfTest || demo.StartIfWanted(QApplication::applicationDirPath(), settings.FileName(),
                                                         settings.Settings().SitesDir, &demoError);

    Kelmar::TQtUserInteraction screenUser;
    Kelmar::TUnattendedUser unattendedUser;
    Kelmar::IUserInteraction &user = selfTest ? static_cast<Kelmar::IUserInteraction &>(unattendedUser)
                                              : static_cast<Kelmar::IUserInteraction &>(screenUser);
    Kelmar::TFormMain window(user, selfTest ? QStringList() : parser.positionalArguments(), windowSettings);
    screenUser.SetParent(&window);
    if (withDemo)
        demo.HandOver(window);
    else if (!demoError.isEmpty())
        window.Log(QStringLiteral("Demo-Stack nicht gestartet: ") + demoError);
    std::unique_ptr<Kelmar::TSelfTest> check;
    if (selfTest) {
        check = std::make_unique<Kelmar::TSelfTest>(window, demo.SimDir(), installationOk);
        check->Start();
    }
    window.show();
    const int code = app.exec();
    return check && code == 0 ? check->ExitCode() : code;
}
