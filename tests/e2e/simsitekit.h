// The window over a site folder in a temporary folder, for end-to-end tests against simulated
// stacks: stacks pointed at running sims, backups of applies kept in the test's folder.
#pragma once

#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "ui/main/formmain.h"
#include "scripteduser.h"
#include "windowplanning.h"
#include "simssh.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>

namespace KelmarTest {

struct TSimSiteKit {
    TTempFolder Folder;
    TScriptedUser User;
    QString SiteFile;
    bool HadBackupDir = qEnvironmentVariableIsSet("TALMERO_BACKUP_DIR");
    QByteArray OldBackupDir = qgetenv("TALMERO_BACKUP_DIR");
    std::unique_ptr<Kelmar::TFormMain> Window; // last: goes before the folders it uses

    TSimSiteKit() { qputenv("TALMERO_BACKUP_DIR", QFile::encodeName(Folder.FilePath(QStringLiteral("backups")))); }
    ~TSimSiteKit()
    {
        Window.reset();
        if (HadBackupDir)
            qputenv("TALMERO_BACKUP_DIR", OldBackupDir);
        else
            qunsetenv("TALMERO_BACKUP_DIR");
    }

    // Address, port, user and confirmed host key of the sim.
    static void PointAt(Kelmar::TSiteStack &Stack, const TSimSwitch &Sim)
    {
        Stack.Host = QStringLiteral("127.0.0.1");
        Stack.User = Sim.Options().User;
        Stack.SshPort = Sim.Port();
        Stack.HostKey = Sim.Fingerprint();
        Stack.HostKeyHost = QStringLiteral("127.0.0.1");
    }

    // Saves Site as the only site of the site folder and opens the window over it (short login settle).
    Kelmar::TFormMain &OpenSite(Kelmar::TSite &Site)
    {
        const QString sites = Folder.FilePath(QStringLiteral("Standorte"));
        Kelmar::TIniFile ini(Folder.FilePath(QStringLiteral("settings.ini")));
        ini.WriteString(QStringLiteral("sites"), QStringLiteral("dir"), sites);
        ini.Save();
        QDir().mkpath(sites);
        SiteFile = Kelmar::SiteFileName(sites, Site.Name, QString());
        Site.SaveToFile(SiteFile);
        Window = std::make_unique<Kelmar::TFormMain>(User, QStringList{}, Folder.FilePath(QStringLiteral("settings.ini")));
        Window->SetLoginSettleMs(TestSettleMs);
        return *Window;
    }

    // A site with one stack on the sim, the sim's password typed into the window.
    Kelmar::TFormMain &Open(const TSimSwitch &Sim, const QString &SiteName = QStringLiteral("Labor"),
                            const QString &StackName = QStringLiteral("Sim"))
    {
        Kelmar::TSite site;
        site.Name = SiteName;
        PointAt(*site.AddStack(StackName), Sim);
        OpenSite(site);
        Window->edPassword->setText(Sim.Options().Password);
        return *Window;
    }

    bool Idle() const { return !Window->Busy(); }
    // Planning through the window's dialogs (windowplanning.h).
    TWindowPlanning Plans() { return TWindowPlanning{*Window, User, Folder.FilePath(QStringLiteral("Standorte"))}; }
};

} // namespace KelmarTest
