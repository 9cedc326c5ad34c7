// Reading a stack: the configuration, port status and device tables over SSH, the port
// status and device tables alone, and a configuration file loaded offline.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/portstatus.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "sites/datetime.h"
#include "ssh/ssherror.h"
#include "ui/main/userinteraction.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

QString TimeStamp(TDateTime Time)
{
    return DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy hh:mm"_s);
}

// What the worker of a read hands to the window.
struct TReadResult {
    QString Cfg;
    QString Brief;
    TDeviceTexts Texts;
    std::unique_ptr<TSwitchState> NewState;
};

} // namespace

void TFormMain::DoReadSwitch()
{
    CheckNotBusy();
    const TSshParams p = CurrentSshParams();
    RunAsync(u"Konfiguration lesen von "_s + p.Host, [this, p] {
        auto result = std::make_shared<TReadResult>();
        const TLogProc log = [this](const QString &Line) { Log(Line); };
        {
            TPlinkSession session(p, log); // closed when it goes out of scope, also on failure
            session.Open();
            Log(Cli::ShowRunningConfig + u" ..."_s);
            result->Cfg = session.Execute(Cli::ShowRunningConfig, Cli::ShowRunningConfigTimeoutMs);
            Log(Cli::ShowInterfacesBrief + u" ..."_s);
            result->Brief = session.Execute(Cli::ShowInterfacesBrief, Cli::ShowInterfacesBriefTimeoutMs);
            result->Texts = QueryDeviceTables(session, log);
        }
        result->NewState = ParseRunningConfig(result->Cfg);
        result->NewState->ApplyInterfacesBrief(result->Brief);
        QMetaObject::invokeMethod(
            this,
            [this, result, host = p.Host, cancel = p.Cancel] {
                if (cancel && cancel->IsCancelled())
                    return; // cancelled after the last answer: nothing is stored
                ReadSwitchDone(host, result->Cfg, result->Brief, result->Texts, std::move(result->NewState));
            },
            Qt::QueuedConnection);
    }, p.Cancel);
}

void TFormMain::ReadSwitchDone(const QString &Host, const QString &Cfg, const QString &Brief,
                               const TDeviceTexts &Texts, std::unique_ptr<TSwitchState> NewState)
{
    const TDateTime now = NowDateTime();
    const QString source = u"Switch "_s + Host + u", "_s + TimeStamp(now);
    if (FStack) {
        FStack->ConfigText = Cfg;
        FStack->ConfigTime = now;
        FStack->ConfigSource = source;
        FStack->StatusText = Brief;
        FStack->StatusTime = now;
        FStack->MacText = Texts.Mac;
        FStack->ArpText = Texts.Arp;
        FStack->LldpText = Texts.Lldp;
        FStack->DevicesTime = now;
    }
    LoadDeviceTables();
    ShowState(std::move(NewState), source, true);
    SaveSiteNow();
    Log(u"%1 Ports, %2 VLANs gelesen, %3 MAC-Adresse(n) an %4 Port(s)."_s.arg(FPlan.Rows().size())
            .arg(FPlan.Vlans().size())
            .arg(DeviceCount())
            .arg(FDevices.size()));
}

void TFormMain::DoRefreshStatus()
{
    CheckNotBusy();
    RequireState();
    const TSshParams p = CurrentSshParams();
    RunAsync(u"Port-Status abfragen von "_s + p.Host, [this, p] {
        const TLogProc log = [this](const QString &Line) { Log(Line); };
        QString brief;
        TDeviceTexts texts;
        {
            TPlinkSession session(p, log);
            session.Open();
            Log(Cli::ShowInterfacesBrief + u" ..."_s);
            brief = session.Execute(Cli::ShowInterfacesBrief, Cli::ShowInterfacesBriefTimeoutMs);
            texts = QueryDeviceTables(session, log);
        }
        const TPortStatusMap st = ParseInterfacesBrief(brief);
        if (st.isEmpty())
            throw ESshError(u"Keine Port-Zeilen in \"show interfaces brief\" gefunden."_s);
        QMetaObject::invokeMethod(
            this,
            [this, brief, texts, st, cancel = p.Cancel] {
                if (!(cancel && cancel->IsCancelled()))
                    RefreshStatusDone(brief, texts, st);
            },
            Qt::QueuedConnection);
    }, p.Cancel);
}

void TFormMain::RefreshStatusDone(const QString &Brief, const TDeviceTexts &Texts, const TPortStatusMap &St)
{
    if (!FPlan.HasState())
        return;
    FPlan.SetPortStatus(St);
    const TDateTime now = NowDateTime();
    FStatusTime = now;
    if (FStack) {
        FStack->StatusText = Brief;
        FStack->StatusTime = now;
        FStack->MacText = Texts.Mac;
        FStack->ArpText = Texts.Arp;
        FStack->LldpText = Texts.Lldp;
        FStack->DevicesTime = now;
    }
    LoadDeviceTables();
    RefreshStatusLine();
    RefreshUnitList();
    RefreshPortGrid();
    RefreshFrontView();
    SaveSiteNow();
    Log(u"Status von %1 Ports aktualisiert, %2 MAC-Adresse(n) an %3 Port(s)."_s.arg(St.size())
            .arg(DeviceCount())
            .arg(FDevices.size()));
}

void TFormMain::DoLoadConfigFile()
{
    CheckNotBusy();
    RequireStack();
    const QString file = FUser.OpenFile(u"Config-Datei laden"_s,
                                        u"Konfiguration (*.cfg *.txt *.conf);;Alle Dateien (*)"_s, QString());
    if (file.isEmpty())
        return;
    LoadConfigFile(file, true);
}

} // namespace Kelmar
