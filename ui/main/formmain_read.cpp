// Reading a stack: the configuration, port status and device tables over SSH, the port
// status and device tables alone (the conversations are those of ssh/stackread.h, run on a
// worker), and a configuration file loaded offline.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/textutil.h"
#include "sites/datetime.h"
#include "sites/stackreading.h"
#include "ssh/stackread.h"
#include "ui/userinteraction.h"

#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Minute precision is enough for the source text; two reads of one host within the same minute get
// the same text.
QString TimeStamp(TDateTime Time)
{
    return DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy hh:mm"_s);
}

// Sets the flag together with the three texts, so a reading carries the whole device part even
// where a text is empty. The full read and the status read both fill theirs here.
void PutDevices(TStackReading &Reading, const TDeviceTexts &Texts)
{
    Reading.HasDevices = true;
    Reading.MacText = Texts.Mac;
    Reading.ArpText = Texts.Arp;
    Reading.LldpText = Texts.Lldp;
}

} // namespace

// The connection parameters and the log procedure are captured by value before the worker starts,
// so the worker reads no controls. Its result comes back as a queued call and is handled on the
// window's thread.
void TFormMain::DoReadSwitch()
{
    CheckNotBusy();
    TSshParams p = CurrentSshParams();
    p.Steps = WorkerSteps();
    SaveBeforeConnecting();
    RunAsync(u"Konfiguration lesen von "_s + p.Host, [this, p, log = WorkerLog()] {
        // The shared pointer carries the result into the queued call without copying it, and lets
        // ReadSwitchDone move the state out of it.
        auto result = std::make_shared<TStackRead>(ReadStack(p, log));
        QMetaObject::invokeMethod(
            this,
            [this, result, host = p.Host, cancel = p.Cancel] {
                // Checked when the queued call runs, not when the worker ends, so a cancel in
                // between still counts. A null token means not cancelled.
                if (cancel && cancel->IsCancelled())
                    return; // cancelled after the last answer: nothing is stored
                ReadSwitchDone(host, *result);
            },
            Qt::QueuedConnection);
    }, p.Cancel);
}

// Without a selected stack nothing is stored, but the state is still shown. Result is spent
// afterwards, as its state is moved out.
void TFormMain::ReadSwitchDone(const QString &Host, TStackRead &Result)
{
    const TDateTime now = NowDateTime();
    const QString source = u"Switch "_s + Host + u", "_s + TimeStamp(now);
    if (FStack) {
        TStackReading reading;
        reading.Time = now;
        reading.HasConfig = true;
        reading.ConfigText = Result.ConfigText;
        reading.ConfigSource = source;
        reading.HasStatus = true;
        reading.StatusText = Result.BriefText;
        PutDevices(reading, Result.Devices);
        StoreReading(*FStack, reading);
    }
    // Takes no arguments: the device texts just read reach it only by way of the stored reading,
    // so it has to follow StoreReading.
    LoadDeviceTables();
    ShowState(std::move(Result.State), source, true);
    SaveSiteNow();
    // Counted after ShowState, so ports and VLANs are those of the new state. The first arg call
    // fills %1 and %2 together.
    Log(u"%1, %2 gelesen, %3 MAC-Adresse(n) an %4 Port(s)."_s.arg(CountText(FPlan.Rows().size(), u"Port"_s, u"Ports"_s),
                                                             CountText(FPlan.Vlans().size(), u"VLAN"_s, u"VLANs"_s))
            .arg(DeviceCount())
            .arg(FDevices.size()));
}

void TFormMain::DoRefreshStatus()
{
    CheckNotBusy();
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

// Replaces only the port status within the shown state. ShowState and RefreshAll are not called,
// so the plan and its previews are not reset here.
void TFormMain::RefreshStatusDone(const TStatusRead &Result)
{
    // The state can be gone by the time the queued call runs; the answer is then dropped and
    // nothing is stored.
    if (!FPlan.HasState())
        return;
    FPlan.SetPortStatus(Result.Status);
    const TDateTime now = NowDateTime();
    FStatusTime = now;
    if (FStack) {
        TStackReading reading;
        reading.Time = now;
        // Only status and devices are flagged; this query brings no configuration, so HasConfig is
        // not set.
        reading.HasStatus = true;
        reading.StatusText = Result.BriefText;
        PutDevices(reading, Result.Devices);
        StoreReading(*FStack, reading);
    }
    LoadDeviceTables();
    RefreshStatusLine();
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
    // An empty name means the dialog was cancelled; the shown state stays as it is.
    if (file.isEmpty())
        return;
    LoadConfigFile(file, true);
}

} // namespace Kelmar
