// Reading a stack: the configuration, port status and device tables over SSH, the port
// status and device tables alone (the conversations are those of ssh/stackread.h, run on a
// worker), and a configuration file loaded offline.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/textutil.h"
#include "plan/stackroundtrip.h"
#include "sites/datetime.h"
#include "ssh/stackread.h"
#include "ui/userinteraction.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Collects the parameters on the window's thread, reads on a worker and hands the result back
// through a queued call, so plan and widgets are touched by the window's thread only.
void TFormMain::DoReadSwitch()
{
    CheckNotBusy();
    TSshParams p = CurrentSshParams();
    p.Steps = WorkerSteps();
    SaveBeforeConnecting();
    RunAsync(u"Konfiguration lesen von "_s + p.Host, [this, p, log = WorkerLog()] {
        // Shared, because the queued call runs after the worker's function may have ended and must
        // keep the result alive.
        auto result = std::make_shared<TStackRead>(ReadStack(p, log));
        QMetaObject::invokeMethod(
            this,
            [this, result, host = p.Host, cancel = p.Cancel] {
                if (cancel && cancel->IsCancelled())
                    return; // cancelled after the last answer: nothing is stored
                ReadSwitchDone(host, *result);
            },
            Qt::QueuedConnection);
    }, p.Cancel);
}

void TFormMain::ReadSwitchDone(const QString &Host, TStackRead &Result)
{
    // Storing must come before ShowState, which takes the state out of Result. Without a selected
    // stack nothing is stored and only the source text is made.
    const QString source = FStack ? TStackRoundTrip::StoreRead(*FStack, Host, Result)
                                  : TStackRoundTrip::ReadSource(Host, NowDateTime());
    LoadDeviceTables();
    ShowState(std::move(Result.State), source, true);
    SaveSiteNow();
    // The counts come from the plan, so they are right only after ShowState has taken over the new
    // state.
    Log(u"%1, %2 gelesen, %3 MAC-Adresse(n) an %4 Port(s)."_s.arg(CountText(FPlan.Rows().size(), u"Port"_s, u"Ports"_s),
                                                             CountText(FPlan.Vlans().size(), u"VLAN"_s, u"VLANs"_s))
            .arg(DeviceCount())
            .arg(FDevices.size()));
}

void TFormMain::DoRefreshStatus()
{
    CheckNotBusy();
    // A status is merged into a loaded configuration, so there is nothing to refresh without one.
    RequireState();
    TSshParams p = CurrentSshParams();
    p.Steps = WorkerSteps();
    SaveBeforeConnecting();
    RunAsync(u"Port-Status abfragen von "_s + p.Host, [this, p, log = WorkerLog()] {
        auto result = std::make_shared<TStatusRead>(QueryStackStatus(p, log));
        QMetaObject::invokeMethod(
            this,
            [this, result, cancel = p.Cancel] {
                if (!(cancel && cancel->IsCancelled()))
                    RefreshStatusDone(*result);
            },
            Qt::QueuedConnection);
    }, p.Cancel);
}

void TFormMain::RefreshStatusDone(const TStatusRead &Result)
{
    // The call was queued, so the state may be gone by the time it runs.
    if (!FPlan.HasState())
        return;
    FPlan.SetPortStatus(Result.Status);
    // Set before the refreshes, as the status line and the front view show this time.
    FStatusTime = FStack ? TStackRoundTrip::StoreStatus(*FStack, Result) : NowDateTime();
    LoadDeviceTables();
    RefreshStatusLine();
    // Goes before port table and front view: it may reset the unit filter they both use.
    RefreshUnitList();
    RefreshPortGrid();
    RefreshFrontView();
    SaveSiteNow();
    Log(u"Status von %1 aktualisiert, %2 MAC-Adresse(n) an %3 Port(s)."_s.arg(CountText(Result.Status.size(), u"Port"_s, u"Ports"_s))
            .arg(DeviceCount())
            .arg(FDevices.size()));
}

void TFormMain::DoLoadConfigFile()
{
    CheckNotBusy();
    RequireStack();
    const QString file = FUser.OpenFile(u"Config-Datei laden"_s,
                                        u"Konfiguration (*.cfg *.txt *.conf);;Alle Dateien (*)"_s, QString());
    // An empty name means the dialog was cancelled, and the present configuration stays.
    if (file.isEmpty())
        return;
    LoadConfigFile(file, true);
}

} // namespace Kelmar
