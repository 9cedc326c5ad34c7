// The window of the window and end-to-end tests over a temporary folder: settings file, site
// folder and the backup folder of applies all inside it, a scripted user answering the boxes,
// sites written as files for the window to open, stacks pointed at running sims, the log read
// back, and the two-unit fixture stack of tests/ui/data shown without a switch.
#pragma once

#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "scripteduser.h"
#include "settings/inifile.h"
#include "simsite.h"
#include "simssh.h"
#include "sites/datetime.h"
#include "sites/sitefile.h"
#include "ui/main/formmain.h"
#include "windowplanning.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <array>
#include <memory>

namespace KelmarTest {

// Tag of a kit whose window a test opens itself, after writing its sites and settings.
struct TOpenLater {};
inline constexpr TOpenLater OpenLater{};

struct TWindowKit {
    TTempFolder Folder;
    TScriptedUser User;
    QString SiteFile; // the site file written last
    std::unique_ptr<Kelmar::TFormMain> Window; // after the folders and the user: goes first

    // The window at once, over the empty site folder, with the given program arguments.
    explicit TWindowKit(const QStringList &Arguments = {}) : TWindowKit(OpenLater) { Open(Arguments); }
    explicit TWindowKit(TOpenLater) { qputenv("TALMERO_BACKUP_DIR", QFile::encodeName(BackupDir())); }
    ~TWindowKit()
    {
        Window.reset();
        if (FHadBackupDir)
            qputenv("TALMERO_BACKUP_DIR", FOldBackupDir);
        else
            qunsetenv("TALMERO_BACKUP_DIR");
    }
    TWindowKit(const TWindowKit &) = delete;
    TWindowKit &operator=(const TWindowKit &) = delete;

    QString SettingsFile() const { return Folder.FilePath(QStringLiteral("settings.ini")); }
    QString SitesDir() const { return Folder.FilePath(QStringLiteral("Standorte")); }
    QString BackupDir() const { return Folder.FilePath(QStringLiteral("backups")); }
    QStringList BackupFiles() const { return QDir(BackupDir()).entryList(QDir::Files); }
    QStringList SiteFiles() const
    {
        return QDir(SitesDir()).entryList({QStringLiteral("*.kmsite")}, QDir::Files, QDir::Name);
    }

    // The settings file: the site folder (the kit's own unless given) and further values
    // (section, key, value).
    void WriteSettings(const QList<std::array<QString, 3>> &Values = {}, const QString &Sites = {})
    {
        Kelmar::TIniFile ini(SettingsFile());
        ini.WriteString(QStringLiteral("sites"), QStringLiteral("dir"), Sites.isEmpty() ? SitesDir() : Sites);
        for (const auto &v : Values)
            ini.WriteString(v[0], v[1], v[2]);
        ini.Save();
    }

    // Writes Site into the site folder; the file's name is returned and kept in SiteFile.
    QString SaveSite(Kelmar::TSite &Site)
    {
        QDir().mkpath(SitesDir());
        SiteFile = Kelmar::SiteFileName(SitesDir(), Site.Name, QString());
        Site.SaveToFile(SiteFile);
        return SiteFile;
    }
    std::unique_ptr<Kelmar::TSite> StoredSite() const { return Kelmar::TSite::LoadFromFile(SiteFile); }

    // Starts the window (again) as the program starts: over the settings file, written first
    // unless a test wrote it, with the short login settle of test sessions.
    Kelmar::TFormMain &Open(const QStringList &Arguments = {})
    {
        Window.reset();
        if (!QFile::exists(SettingsFile()))
            WriteSettings();
        Window = std::make_unique<Kelmar::TFormMain>(User, Arguments, SettingsFile());
        Window->SetLoginSettleMs(TestSettleMs);
        // The site is saved at the next turn of the event loop instead of after the pause that
        // gathers a user's typing: tests wait for the save itself, not for the pause.
        SetSaveDelay(0);
        return *Window;
    }
    // The pause between a change and the site's save; a pause already running starts anew
    // with it.
    void SetSaveDelay(int Ms)
    {
        if (auto *saveTimer = Window->findChild<QTimer *>(QStringLiteral("siteSaveTimer")))
            saveTimer->setInterval(Ms);
        else
            QTest::qFail("the window has no timer \"siteSaveTimer\"", __FILE__, __LINE__);
    }
    // Site as the only site of the site folder, the window over it.
    Kelmar::TFormMain &OpenSite(Kelmar::TSite &Site)
    {
        SaveSite(Site);
        return Open();
    }

    // Site SiteName with the one stack StackName on the server, the window over it and the
    // password typed in.
    Kelmar::TFormMain &OpenServer(int Port, const QString &User, const QString &Password, const QString &HostKey,
                                  const QString &SiteName = QStringLiteral("Labor"),
                                  const QString &StackName = QStringLiteral("Sim"))
    {
        Kelmar::TSite site;
        site.Name = SiteName;
        PointAt(*site.AddStack(StackName), Port, User, HostKey);
        OpenSite(site);
        Window->edPassword->setText(Password);
        return *Window;
    }
    Kelmar::TFormMain &Open(const TSimSwitch &Sim, const QString &SiteName = QStringLiteral("Labor"),
                            const QString &StackName = QStringLiteral("Sim"))
    {
        return OpenServer(Sim.Port(), Sim.Options().User, Sim.Options().Password, Sim.Fingerprint(), SiteName, StackName);
    }

    bool Idle() const { return !Window->Busy(); }
    QString Log() const { return Window->LogView->toPlainText(); }
    QStringList LogLines() const { return Log().split(u'\n'); }
    bool Logged(const QString &Line) const { return LogLines().contains(Line); }
    // Log lines that start with Prefix.
    int Count(const QString &Prefix) const
    {
        int n = 0;
        for (const QString &l : LogLines())
            n += l.startsWith(Prefix) ? 1 : 0;
        return n;
    }

    // Site "Labor" with stack "Lab", the fixture's device tables, and the fixture
    // configuration with its port status shown.
    void ShowFixture(bool WithStatus = true, bool WithDevices = true)
    {
        auto site = std::make_unique<Kelmar::TSite>();
        site->Name = QStringLiteral("Labor");
        site->FileName = SitesDir() + QStringLiteral("/Labor.kmsite");
        Kelmar::TSiteStack *stack = site->AddStack(QStringLiteral("Lab"));
        if (WithDevices) {
            stack->MacText = FixtureText(QStringLiteral("mac.txt"));
            stack->ArpText = FixtureText(QStringLiteral("arp.txt"));
            stack->LldpText = FixtureText(QStringLiteral("lldp.txt"));
            stack->DevicesTime = Kelmar::NowDateTime();
        }
        Window->SetSite(std::move(site), stack);
        Window->LoadDeviceTables();
        Window->ShowState(FixtureState(WithStatus), QStringLiteral("Testdaten"), false);
    }
    static std::unique_ptr<Kelmar::TSwitchState> FixtureState(bool WithStatus = true)
    {
        auto state = Kelmar::ParseRunningConfig(FixtureText(QStringLiteral("two-unit-config.txt")));
        if (WithStatus)
            state->ApplyInterfacesBrief(FixtureText(QStringLiteral("status.txt")));
        return state;
    }
    // A file of the two-unit fixture stack.
    static QString FixtureText(const QString &Name)
    {
        return Kelmar::ReadTextFile(QStringLiteral(TALMERO_SOURCE_DIR "/tests/ui/data/") + Name);
    }

    // Ports of the table rows in display order.
    QList<Kelmar::TPortKey> TablePorts() const
    {
        QList<Kelmar::TPortKey> ports;
        for (int i : Window->PortOrder())
            ports << Window->Plan().Rows().at(i).Port;
        return ports;
    }
    const Kelmar::TPortRow &Row(Kelmar::TPortKey Port) { return Window->Plan().Rows()[Window->FindOrAddRow(Port)]; }
    const Kelmar::TPortRow &Row(const QString &Port) { return Row(Kelmar::ParsePort(Port)); }

    // Planning through the window's dialogs and commands (windowplanning.h).
    TWindowPlanning Plans() { return TWindowPlanning{*Window, User, SitesDir()}; }
    bool PlanPort(Kelmar::TPortKey Port, int Untagged, const Kelmar::TVlanIds &Tagged, const QString &Name)
    {
        return Plans().Port(Port, Untagged, Tagged, Name);
    }
    bool PlanUntagged(Kelmar::TPortKey Port, int Untagged) { return Plans().Untagged(Port, Untagged); }
    bool PlanTagged(Kelmar::TPortKey Port, const Kelmar::TVlanIds &Tagged) { return Plans().Tagged(Port, Tagged); }
    bool PlanName(Kelmar::TPortKey Port, const QString &Name) { return Plans().Name(Port, Name); }
    bool PlanNewVlan(int Vid, const QString &Name) { return Plans().NewVlan(Vid, Name); }
    bool PlanVlanName(int Vid, const QString &Name) { return Plans().VlanName(Vid, Name); }
    bool PlanVlanDeletion(int Vid) { return Plans().VlanDeletion(Vid); }
    void PlanStored(const QList<Kelmar::TPendingPort> &Ports, const QList<Kelmar::TPendingVlan> &Vlans)
    {
        Plans().Stored(Ports, Vlans, FixtureText(QStringLiteral("two-unit-config.txt")),
                       FixtureText(QStringLiteral("status.txt")));
    }

private:
    // Applies keep their backups in the kit's folder, never the user's; the variable is
    // restored when the kit goes.
    bool FHadBackupDir = qEnvironmentVariableIsSet("TALMERO_BACKUP_DIR");
    QByteArray FOldBackupDir = qgetenv("TALMERO_BACKUP_DIR");
};

#define WAIT_IDLE(kit) QTRY_VERIFY_WITH_TIMEOUT((kit).Idle(), 120000)
#define WAIT_LOGGED(kit, line) QTRY_VERIFY_WITH_TIMEOUT((kit).Logged(line), 120000)

} // namespace KelmarTest
