// The embedded demo stack: the simulator started on 127.0.0.1 and the demo site pointing at it.
#include "ui/start/demostack.h"

#include "core/errors.h"
#include "settings/appsettings.h"
#include "sites/sitefile.h"
#include "sites/sitemodel.h"
#include "ui/main/formmain.h"
#include "ui/programinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Starts a simulator on the local address under a new random password and writes a site whose
// stack entry carries the port and host key that this simulator reports. StartIfWanted and
// StartAlways check their own conditions and then share StartIn, which starts the simulator before
// it writes the site, because the entry needs the reported values. PrepareSite leaves the stack id
// in the object, and HandOver has to come after it, since it files the password and its binding
// under that id.
const QString DemoUser = u"super"_s;
const QString DemoHost = u"127.0.0.1"_s;
constexpr int StartTimeoutMs = 30000;

QString RandomPassword()
{
    // Leaves out I, O, l, 0 and 1, which are easily confused when read or typed; 57 characters
    // remain.
    static const QString alphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789"_s;
    QString pw;
    // bounded() excludes its argument, so the index stays within 0 to 56.
    for (int i = 0; i < 20; ++i)
        pw += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return pw;
}

QString ErrorText(const std::exception &e)
{
    // The program's own exceptions carry their text as a QString; for others what() is read as
    // UTF-8.
    if (const auto *k = dynamic_cast<const EKelmarError *>(&e))
        return k->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

const QString TDemoStack::SiteMarker =
    u"Demo: simulierter Ruckus ICX Stack auf 127.0.0.1, vom Programm bei jedem Start neu gestartet."_s;

TDemoStack::~TDemoStack() = default;

QString TDemoStack::FindSimDir(const QString &AppDir)
{
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("TALMERO_SIM_DIR");
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    // The order is the priority: a folder named by the environment is tried before these, and the
    // first complete one wins.
    candidates << AppDir + u"/sim"_s << DataDirFromProgramDir(AppDir) + u"/sim"_s << AppDir + u"/../../sim"_s
               << AppDir + u"/../sim"_s;
    for (const QString &dir : candidates) {
        // Both the script and the demo configuration must be there; a folder holding just one of
        // them is passed over and the search goes on.
        if (QFileInfo::exists(dir + u"/fastiron_sim.py"_s) && QFileInfo::exists(dir + u"/stacks/demo/running-config.txt"_s))
            return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    }
    return {};
}

bool TDemoStack::IsDemoSite(const TSite &Site)
{
    // The notes must match exactly. Once someone edits them, the site counts as the user's own,
    // and Wanted then answers false.
    return Site.Notes == SiteMarker;
}

bool TDemoStack::Wanted(const QString &SettingsFile, const QString &SitesDir)
{
    const TSettingsFile settings(SettingsFile);
    // An old single switch in the settings settles the question before a site file is opened.
    if (settings.Exists() && settings.HasLegacySwitch())
        return false;
    for (const TSiteEntry &entry : ListSites(SitesDir)) {
        try {
            // A single site without the marker is enough to refuse; an empty folder passes the
            // loop and gives true.
            if (!IsDemoSite(*TSite::LoadFromFile(entry.FileName)))
                return false;
        } catch (const std::exception &) {
            return false; // a site of the user's that cannot be read is still the user's
        }
    }
    return true;
}

bool TDemoStack::Start(const QString &SimDir, QString *Error)
{
    // Kept in the object because the simulator gets it here and the window later, in HandOver.
    FPassword = RandomPassword();
    const QString stack = SimDir + u"/stacks/demo/"_s;
    TSimOptions options;
    options.ScriptPath = SimDir + u"/fastiron_sim.py"_s;
    options.ConfigFile = stack + u"running-config.txt"_s;
    options.StatusFile = stack + u"status.txt"_s;
    options.MacFile = stack + u"mac.txt"_s;
    options.ArpFile = stack + u"arp.txt"_s;
    options.LldpFile = stack + u"lldp.txt"_s;
    options.User = DemoUser;
    options.Password = FPassword;
    FSim = std::make_unique<TSimStack>(options);
    if (!FSim->Start(Error, StartTimeoutMs))
        return false;
    // Port and key are known only after a successful start, so a failed first start leaves 0 and
    // an empty string.
    FPort = FSim->Port();
    FFingerprint = FSim->Fingerprint();
    return true;
}

bool TDemoStack::PrepareSite(const QString &SitesDir, QString *Error)
{
    std::unique_ptr<TSite> site;
    for (const TSiteEntry &entry : ListSites(SitesDir)) {
        // A file that cannot be read is skipped here, whereas in Wanted it stops the demo:
        // StartAlways gets here without asking Wanted.
        try {
            auto loaded = TSite::LoadFromFile(entry.FileName);
            if (IsDemoSite(*loaded)) {
                site = std::move(loaded);
                break;
            }
        } catch (const std::exception &) {
        }
    }
    if (!site) {
        site = std::make_unique<TSite>();
        site->Name = u"Demo (simuliert)"_s;
        site->Notes = SiteMarker;
    }
    // The demo stack is the one pointing at this machine. Stacks the user added to the demo
    // site or pointed at a switch of their own are left alone; without one a new one is added.
    TSiteStack *stack = nullptr;
    for (const auto &s : site->Stacks) {
        if (s->Host == DemoHost) {
            stack = s.get();
            break;
        }
    }
    if (!stack)
        stack = site->AddStack(u"Demo-Stack ICX7450"_s);
    stack->Host = DemoHost;
    stack->User = DemoUser;
    // Overwrites what an earlier run saved, so that the entry matches the simulator running now.
    stack->SshPort = FPort;
    stack->HostKey = FFingerprint; // fresh each run, confirmed here: the program started this peer itself
    stack->HostKeyHost = DemoHost;
    try {
        // A site created above has no file name yet and gets one from the folder and its name; a
        // site that was found goes back to its own file.
        const QString file = site->FileName.isEmpty() ? SiteFileName(SitesDir, site->Name, QString()) : site->FileName;
        site->SaveToFile(file);
    } catch (const std::exception &e) {
        if (Error)
            *Error = ErrorText(e);
        return false;
    }
    FStackId = stack->Id;
    FSiteFile = site->FileName;
    return true;
}

void TDemoStack::HandOver(TFormMain &Window) const
{
    // The program started this peer and knows its address, port and key: the session's
    // password is bound to exactly them.
    Window.SettingsFile().BindSecrets(FStackId, FStackId, TSecretBinding{DemoHost, FPort, FFingerprint});
    Window.SetSessionPassword(FStackId, FPassword);
    Window.Log(u"Demo: simulierter Stack läuft auf %1:%2 (Benutzer \"%3\", Passwort nur für diese Sitzung). "
               u"Jetzt \"Vom Switch lesen\" drücken."_s
                   .arg(DemoHost)
                   .arg(FPort)
                   .arg(DemoUser));
}

bool TDemoStack::StartIfWanted(const QString &AppDir, const QString &SettingsFile, const QString &SitesDir,
                               QString *Error)
{
    // Only the exact value "1" switches the demo off.
    if (qEnvironmentVariable("TALMERO_NO_DEMO") == u"1"_s)
        return false;
    const QString simDir = FindSimDir(AppDir);
    // Wanted comes last because it opens the site files. A false from here leaves *Error
    // untouched, which lets a caller tell "not wanted" from a failed start.
    if (simDir.isEmpty() || !QFileInfo::exists(TSimStack::PythonPath()) || !Wanted(SettingsFile, SitesDir))
        return false;
    return StartIn(SitesDir, simDir, Error);
}

bool TDemoStack::StartAlways(const QString &AppDir, const QString &SitesDir, QString *Error)
{
    const QString simDir = FindSimDir(AppDir);
    // Error may be null; the reason is then dropped and only the false remains.
    const auto fail = [Error](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    if (simDir.isEmpty())
        return fail(u"Simulator (sim/fastiron_sim.py mit dem Demo-Stack) nicht gefunden."_s);
    if (!QFileInfo::exists(TSimStack::PythonPath()))
        return fail(TSimStack::PythonPath() + u" nicht gefunden (Paket python3)."_s);
    return StartIn(SitesDir, simDir, Error);
}

bool TDemoStack::StartIn(const QString &SitesDir, const QString &SimDir, QString *Error)
{
    if (!Start(SimDir, Error))
        return false;
    FSimDir = SimDir;
    if (!PrepareSite(SitesDir, Error)) {
        // Without a site pointing at it the simulator is of no use; dropping the object also makes
        // IsRunning answer false.
        FSim.reset();
        return false;
    }
    return true;
}

} // namespace Kelmar
