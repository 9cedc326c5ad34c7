// talmero-cli's commands that talk to the switches: read, drift and apply, one stack after
// the other, each through the same conversations as the window (ssh/stackread.h,
// plan/applyrecord.h) and stored into the site as the window stores them.
#include "cli/clicontext.h"
#include "core/textutil.h"

#include "plan/applyrecord.h"
#include "sites/changerecord.h"
#include "sites/datetime.h"
#include "sites/stackreading.h"
#include "ssh/stackread.h"

#include <QDir>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

QString TimeStamp(TDateTime Time)
{
    return DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy hh:mm"_s);
}

// Reads the stack and stores the reading into it (and the site file). Fills Entry with the
// outcome; true when it was read.
bool ReadAndStore(TCliContext &C, TSiteStack &Stack, QJsonObject &Entry)
{
    QString reason;
    const TSshParams p = C.SshParamsOf(Stack, reason);
    if (!reason.isEmpty()) {
        Entry.insert(u"status"_s, u"skipped"_s);
        Entry.insert(u"reason"_s, reason);
        C.Message(u"Stack \"%1\": %2 – übersprungen."_s.arg(Stack.DisplayName(), reason));
        C.Raise(CliRefused);
        return false;
    }
    try {
        TStackRead result = ReadStack(p, C.Log(), !C.Options().NoDevices);
        const TDateTime now = NowDateTime();
        TStackReading reading;
        reading.Time = now;
        reading.HasConfig = true;
        reading.ConfigText = result.ConfigText;
        reading.ConfigSource = u"Switch "_s + p.Host + u", "_s + TimeStamp(now);
        reading.HasStatus = true;
        reading.StatusText = result.BriefText;
        if (!C.Options().NoDevices) {
            reading.HasDevices = true;
            reading.MacText = result.Devices.Mac;
            reading.ArpText = result.Devices.Arp;
            reading.LldpText = result.Devices.Lldp;
        }
        StoreReading(Stack, reading);
        C.KeepAcceptedHostKey(Stack, p);
        C.SaveSite();
        Entry.insert(u"status"_s, u"read"_s);
        Entry.insert(u"ports"_s, int(result.State->AllPorts().size()));
        Entry.insert(u"vlans"_s, int(result.State->Vlans.size()));
        return true;
    } catch (const EHostKeyUnknown &e) {
        const QString text = TCliContext::HostKeyMessage(e);
        Entry.insert(u"status"_s, u"refused"_s);
        Entry.insert(u"reason"_s, text);
        if (!e.Fingerprint.isEmpty())
            Entry.insert(u"fingerprint"_s, e.Fingerprint);
        C.Message(u"Stack \"%1\": %2"_s.arg(Stack.DisplayName(), text));
        C.Raise(CliRefused);
    } catch (const EKelmarError &e) {
        Entry.insert(u"status"_s, u"failed"_s);
        Entry.insert(u"reason"_s, e.Message());
        C.Message(u"Stack \"%1\": FEHLER: %2"_s.arg(Stack.DisplayName(), e.Message()));
        C.Raise(CliFailed);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- read

void CliRead(TCliContext &C)
{
    C.LoadSite();
    QJsonArray stacks;
    for (TSiteStack *stack : C.SelectedStacks(true)) {
        QJsonObject entry{{u"name"_s, stack->DisplayName()}, {u"host"_s, stack->Host}};
        if (ReadAndStore(C, *stack, entry)) {
            C.Message(u"Stack \"%1\": %2, %3 gelesen."_s.arg(stack->DisplayName(),
                                                         CountText(entry.value(u"ports"_s).toInt(), u"Port"_s, u"Ports"_s),
                                                         CountText(entry.value(u"vlans"_s).toInt(), u"VLAN"_s, u"VLANs"_s)));
            C.Out(QStringList{stack->DisplayName(), u"read"_s}.join(u'\t'));
        } else {
            C.Out(QStringList{stack->DisplayName(), entry.value(u"status"_s).toString()}.join(u'\t'));
        }
        stacks.append(entry);
    }
    C.OutJson(QJsonObject{{u"command"_s, u"read"_s}, {u"site"_s, C.Site().Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

// ---------------------------------------------------------------- drift

void CliDrift(TCliContext &C)
{
    C.LoadSite();
    QJsonArray stacks;
    for (TSiteStack *stack : C.SelectedStacks(true)) {
        QJsonObject entry{{u"name"_s, stack->DisplayName()}, {u"host"_s, stack->Host}};
        if (!ReadAndStore(C, *stack, entry)) {
            stacks.append(entry);
            continue;
        }
        QString problem;
        const auto plan = C.PlanOf(*stack, &problem);
        QJsonArray ports;
        for (const TPortRow &row : plan->Rows()) {
            if (!row.Changed())
                continue;
            const TSiteGroup *group = plan->ConfiguredGroupOf(row.Port);
            ports.append(QJsonObject{{u"port"_s, PortJson(row.Port)},
                                     {u"untagged"_s, row.IstU},
                                     {u"tagged"_s, VlanArray(row.IstT)},
                                     {u"name"_s, row.IstName},
                                     {u"plannedUntagged"_s, row.SollU},
                                     {u"plannedTagged"_s, VlanArray(row.SollT)},
                                     {u"plannedName"_s, row.SollName},
                                     {u"reason"_s, group ? u"group"_s : u"plan"_s},
                                     {u"group"_s, group ? QJsonValue(group->Name) : QJsonValue(QJsonValue::Null)}});
            C.Out(QStringList{stack->DisplayName(), PortJson(row.Port),
                              u"Ist %1 / %2 / %3"_s.arg(row.IstU).arg(VlanListToStr(row.IstT), row.IstName),
                              u"Soll %1 / %2 / %3"_s.arg(row.SollU).arg(VlanListToStr(row.SollT), row.SollName),
                              group ? u"Gruppe "_s + group->Name : u"Plan"_s}
                      .join(u'\t'));
        }
        QJsonArray vlans;
        for (const TVlanPlan &v : plan->Vlans()) {
            if (!v.Status().isEmpty())
                vlans.append(QJsonObject{{u"vlan"_s, v.Vid}, {u"name"_s, v.IstName}, {u"plannedName"_s, v.Name},
                                         {u"status"_s, v.Status()}});
        }
        entry.insert(u"ports"_s, ports);
        entry.insert(u"vlans"_s, vlans);
        if (!ports.isEmpty() || !vlans.isEmpty()) {
            C.Raise(CliDifferences);
            C.Message(u"Stack \"%1\": %2 Port(s), %3 VLAN(s) weichen ab."_s.arg(stack->DisplayName())
                          .arg(ports.size())
                          .arg(vlans.size()));
        } else {
            C.Message(u"Stack \"%1\": keine Abweichung."_s.arg(stack->DisplayName()));
        }
        stacks.append(entry);
    }
    C.OutJson(QJsonObject{{u"command"_s, u"drift"_s}, {u"site"_s, C.Site().Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

// ---------------------------------------------------------------- apply

void CliApply(TCliContext &C)
{
    TSite &site = C.LoadSite();
    QJsonArray stacks;
    const auto refuse = [&C](QJsonObject &Entry, const TSiteStack &Stack, const QString &Status, const QString &Why) {
        Entry.insert(u"status"_s, Status);
        Entry.insert(u"reason"_s, Why);
        C.Message(u"Stack \"%1\": %2"_s.arg(Stack.DisplayName(), Why));
        C.Raise(CliRefused);
    };
    for (TSiteStack *stack : C.SelectedStacks(false)) {
        QJsonObject entry{{u"name"_s, stack->DisplayName()}, {u"host"_s, stack->Host}};
        QString problem;
        const auto plan = C.PlanOf(*stack, &problem);
        if (!plan->HasState()) {
            if (C.HasPlans(*stack)) {
                refuse(entry, *stack, u"skipped"_s, problem);
            } else { // never read, nothing planned: nothing to apply
                entry.insert(u"status"_s, u"unchanged"_s);
                entry.insert(u"reason"_s, problem);
            }
            stacks.append(entry);
            continue;
        }
        const TPreview preview = plan->Preview(C.CheckOptionsOf(*stack));
        if (!preview.Errors.isEmpty()) {
            refuse(entry, *stack, u"refused"_s, u"Die Vorschau enthält Fehler: "_s + preview.Errors.join(u" / "_s));
            entry.insert(u"errors"_s, QJsonArray::fromStringList(preview.Errors));
            stacks.append(entry);
            continue;
        }
        if (preview.Commands.isEmpty()) {
            entry.insert(u"status"_s, u"unchanged"_s);
            C.Message(u"Stack \"%1\": keine Änderungen."_s.arg(stack->DisplayName()));
            stacks.append(entry);
            continue;
        }
        entry.insert(u"commands"_s, QJsonArray::fromStringList(preview.Commands));
        entry.insert(u"warnings"_s, QJsonArray::fromStringList(preview.Warnings));
        if (!preview.Warnings.isEmpty() && !C.Options().AcceptWarnings) {
            refuse(entry, *stack, u"refused"_s,
                   u"Die Vorschau hat Warnungen (%1) – nach Prüfung mit --accept-warnings anwenden."_s.arg(
                       preview.Warnings.join(u" / "_s)));
            stacks.append(entry);
            continue;
        }
        QString reason;
        const TSshParams p = C.SshParamsOf(*stack, reason);
        if (!reason.isEmpty()) {
            refuse(entry, *stack, u"skipped"_s, reason + u" – übersprungen."_s);
            stacks.append(entry);
            continue;
        }
        const TApplyRecordInfo info{ChangeRecordFileName(site.FileName, site.Id), stack->Id, stack->DisplayName(),
                                    u"Kommandozeile"_s};
        const auto onBackup = [&C, stack](const TConfigBackup &Backup) {
            stack->AddBackup(Backup);
            C.SaveSite();
        };
        TApplyTrace trace;
        try {
            TApplyResult result = ApplyRecorded(info, p, plan->DesiredPorts(), plan->VlanSpecs(),
                                                CommandText(preview.Commands), C.Options().WriteMemory, onBackup,
                                                C.Log(), BackupDirName(C.Settings().Settings().BackupDir), &trace,
                                                stack->ConfigText);
            const TDateTime now = NowDateTime();
            TStackReading reading;
            reading.Time = now;
            reading.HasConfig = true;
            reading.ConfigText = result.ConfigText;
            reading.ConfigSource = u"Switch "_s + p.Host + u" (nach Änderung, "_s + TimeStamp(now) + u")"_s;
            reading.HasStatus = result.StatusError.isEmpty();
            reading.StatusText = result.BriefText;
            StoreReading(*stack, reading);
            stack->PendingPorts.clear();
            stack->PendingVlans.clear();
            C.KeepAcceptedHostKey(*stack, p);
            C.SaveSite();
            entry.insert(u"status"_s, u"applied"_s);
            entry.insert(u"backup"_s, QDir::toNativeSeparators(result.BackupFile));
            C.Message(u"Stack \"%1\": %2 Befehl(e) angewendet und geprüft%3. Backup: %4"_s.arg(stack->DisplayName())
                          .arg(preview.Commands.size())
                          .arg(C.Options().WriteMemory && result.SaveWarning.isEmpty() ? u", gespeichert"_s
                                                                                       : QString(),
                               QDir::toNativeSeparators(result.BackupFile)));
            if (!result.StatusError.isEmpty())
                C.Message(u"Stack \"%1\": Port-Status danach nicht gelesen: %2"_s.arg(stack->DisplayName(),
                                                                                     result.StatusError));
            if (!result.SaveWarning.isEmpty()) {
                entry.insert(u"warning"_s, result.SaveWarning);
                C.Message(u"Stack \"%1\" – Warnung: %2"_s.arg(stack->DisplayName(), result.SaveWarning));
                C.Raise(CliFailed);
            }
        } catch (const EApplyIncomplete &e) {
            entry.insert(u"status"_s, u"failed"_s);
            entry.insert(u"reason"_s, e.Message());
            entry.insert(u"backup"_s, QDir::toNativeSeparators(e.BackupFile));
            C.Message(u"Stack \"%1\": FEHLER: %2"_s.arg(stack->DisplayName(), e.Message()));
            C.Message(u"Backup: "_s + QDir::toNativeSeparators(e.BackupFile));
            C.Raise(CliFailed);
        } catch (const EHostKeyUnknown &e) {
            refuse(entry, *stack, u"refused"_s, TCliContext::HostKeyMessage(e));
            if (!e.Fingerprint.isEmpty())
                entry.insert(u"fingerprint"_s, e.Fingerprint);
        } catch (const EKelmarError &e) {
            if (trace.Stage == TApplyStage::Refused) {
                refuse(entry, *stack, u"refused"_s, e.Message());
            } else {
                entry.insert(u"status"_s, u"failed"_s);
                entry.insert(u"reason"_s, e.Message());
                C.Message(u"Stack \"%1\": FEHLER: %2"_s.arg(stack->DisplayName(), e.Message()));
                C.Raise(CliFailed);
            }
        }
        C.Out(QStringList{stack->DisplayName(), entry.value(u"status"_s).toString(),
                          entry.value(u"backup"_s).toString()}
                  .join(u'\t'));
        stacks.append(entry);
    }
    C.OutJson(QJsonObject{{u"command"_s, u"apply"_s}, {u"site"_s, site.Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

} // namespace Kelmar
