// talmero-cli's commands that talk to the switches: read, drift and apply. The stacks are
// taken in bounded parallel sessions (ssh/stackpool.h, "Gleichzeitige Verbindungen" or
// --sessions) through the round trip the window uses (plan/stackroundtrip.h); each stack's
// result is stored as soon as it is done, and its messages and JSON entry come in the order
// of the site.
#include "cli/clicontext.h"
#include "core/screentext.h"
#include "core/textutil.h"

#include "sites/datetime.h"
#include "ssh/stackpool.h"
#include "ssh/stackread.h"

#include <QDir>
#include <QJsonArray>

#include <functional>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// One stack of a run over the switches: filled before the sessions, by its session and by its
// completion; shown in the site's order.
struct TStackRun {
    TSiteStack *Stack = nullptr;
    QJsonObject Entry;
    QStringList Messages; // stderr
    QList<QStringList> Out; // stdout lines (text output), as their fields
    QList<int> Codes;     // exit codes this stack raises the run's to
    QString NotSaved;     // read, drift: why the site file could not take the reading
    qsizetype Shown = 0;  // messages written so far
    bool Connect = false; // the stack has a session to run
    TSshParams P;
    // read, drift
    std::unique_ptr<TStackRead> Read;
    // apply
    TStackApplyJob Job;
    int Commands = 0;
    std::unique_ptr<TStackApplyRun> Applied;

    void Raise(int Code) { Codes << Code; }
    void Say(const QString &Text) { Messages << u"Stack \"%1\": %2"_s.arg(Stack->DisplayName(), Text); }
    void Status(const QString &Status, const QString &Reason = {})
    {
        Entry.insert(u"status"_s, Status);
        if (!Reason.isEmpty())
            Entry.insert(u"reason"_s, Reason);
    }
    void Refuse(const QString &Status, const QString &Why)
    {
        this->Status(Status, Why);
        Say(Why);
        Raise(CliRefused);
    }
    // The stored password is bound to other connection data: nothing is sent.
    void Unbound(const QString &Refusal)
    {
        Status(u"unbound"_s, Refusal);
        Messages << Refusal;
        Raise(CliUnbound);
    }
    void HostKeyRefused(const EHostKeyUnknown &E)
    {
        Refuse(u"refused"_s, TCliContext::HostKeyMessage(E));
        if (!E.Fingerprint.isEmpty())
            Entry.insert(u"fingerprint"_s, E.Fingerprint);
    }
};

// The site file's saves of a read or drift: a completion that stored its reading saves the
// site unless another one is saving it, which then takes the reading along, so sessions are
// not held up by saves one after the other; Flush saves what is left after the sessions. A
// save that fails is noted on every stack whose reading it held.
class TReadSaves {
public:
    TReadSaves(TCliContext &C, std::mutex &Site) : FC(C), FSite(Site) {}

    // Under the site's mutex: Run's reading is in the site.
    void Stored(TStackRun &Run) { FUnsaved.push_back(&Run); }
    // Outside it: saves unless a save runs already.
    void Save()
    {
        std::unique_lock<std::mutex> saving(FSaving, std::try_to_lock);
        if (!saving.owns_lock())
            return;
        for (;;) {
            const std::lock_guard<std::mutex> lock(FSite);
            if (FUnsaved.empty())
                return;
            const std::vector<TStackRun *> batch = std::exchange(FUnsaved, {});
            const TAppliedSave save = FC.Trip().SaveUnattended();
            TStackRun &first = *batch.front();
            if (save.Outcome.Merged)
                first.Messages << u"Standort wurde von %1 geändert – zusammengeführt."_s.arg(save.Outcome.OtherText());
            first.Messages << save.Outcome.Notes;
            if (!save.Saved)
                for (TStackRun *run : batch)
                    run->NotSaved = save.Problem;
        }
    }
    // After the sessions: the last save, then the stacks whose reading no save took, in the
    // site's order, refused.
    void Flush(std::vector<TStackRun> &Runs)
    {
        Save();
        for (TStackRun &run : Runs) {
            for (qsizetype i = run.Shown; i < run.Messages.size(); ++i) // what a later save added
                FC.Message(run.Messages.at(i));
            if (run.NotSaved.isEmpty())
                continue;
            run.Status(u"refused"_s, run.NotSaved + u" – nichts gespeichert"_s);
            FC.Message(u"Stack \"%1\": %2 – nichts gespeichert."_s.arg(run.Stack->DisplayName(), run.NotSaved));
            FC.Raise(CliRefused);
        }
    }

private:
    TCliContext &FC;
    std::mutex &FSite;
    std::mutex FSaving;
    std::vector<TStackRun *> FUnsaved;
};

// Runs Session for every run that connects, at most C.Sessions() at once, and Complete after
// it (never two at once, under Site, which a session's backup takes too), then Saves' save
// when given; writes each stack's session log (--verbose), messages and output in the site's
// order.
void RunStacks(TCliContext &C, std::vector<TStackRun> &Runs, std::mutex &Site,
               const std::function<void(TStackRun &, const TLogProc &)> &Session,
               const std::function<void(TStackRun &)> &Complete, TReadSaves *Saves = nullptr)
{
    TStackPoolProcs procs;
    procs.Work = [&](int Index, const TLogProc &Log) {
        TStackRun &run = Runs[size_t(Index)];
        if (run.Connect)
            Session(run, C.Options().Verbose ? Log : TLogProc());
    };
    procs.Finished = [&](int Index, const TStackOutcome &Outcome) {
        TStackRun &run = Runs[size_t(Index)];
        if (!Outcome.Ok) { // the session's own catch missed it
            run.Status(u"failed"_s, Outcome.Error);
            run.Say(u"FEHLER: "_s + Outcome.Error);
            run.Raise(CliFailed);
            return;
        }
        if (!run.Connect)
            return;
        {
            const std::lock_guard<std::mutex> lock(Site);
            try {
                Complete(run);
            } catch (const EKelmarError &e) {
                run.Status(u"refused"_s, e.Message());
                run.Say(e.Message());
                run.Raise(CliRefused);
            }
        }
        if (Saves)
            Saves->Save();
    };
    procs.Block = [&](int Index, const TStackOutcome &Outcome) {
        TStackRun &run = Runs[size_t(Index)];
        for (const QString &line : Outcome.LogLines)
            std::cerr << ScreenText(line).toStdString() << '\n';
        for (const QString &m : run.Messages)
            C.Message(m);
        run.Shown = run.Messages.size();
        for (const QStringList &o : run.Out)
            C.Out(o);
        for (const int code : run.Codes)
            C.Raise(code);
    };
    RunStackPool(int(Runs.size()), C.Sessions(), procs);
}

// The runs of a read or drift: the SSH parameters of every stack (asked for one after the
// other, a prompt included); a stack that is not ready is skipped.
std::vector<TStackRun> ReadRuns(TCliContext &C)
{
    std::vector<TStackRun> runs;
    for (TSiteStack *stack : C.SelectedStacks(true)) {
        TStackRun run;
        run.Stack = stack;
        run.Entry = QJsonObject{{u"name"_s, stack->DisplayName()}, {u"host"_s, stack->Host}};
        QString reason;
        bool unbound = false;
        run.P = C.SshParamsOf(*stack, reason, unbound);
        if (unbound) {
            run.Unbound(reason);
        } else if (!reason.isEmpty()) {
            run.Refuse(u"skipped"_s, reason + u" – übersprungen."_s);
            run.Entry.insert(u"reason"_s, reason);
        } else {
            run.Connect = true;
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

void ReadSession(TCliContext &C, TStackRun &Run, const TLogProc &Log)
{
    try {
        Run.Read = std::make_unique<TStackRead>(ReadStack(Run.P, Log, !C.Options().NoDevices));
    } catch (const EHostKeyUnknown &e) {
        Run.HostKeyRefused(e);
    } catch (const EKelmarError &e) {
        Run.Status(u"failed"_s, e.Message());
        Run.Say(u"FEHLER: "_s + e.Message());
        Run.Raise(CliFailed);
    }
}

// Stores a read into its stack (the site file follows through Saves); true when it was stored.
bool StoreRead(TCliContext &C, TStackRun &Run, TReadSaves &Saves)
{
    if (!Run.Read)
        return false;
    TStackRoundTrip::StoreRead(*Run.Stack, Run.P.Host, *Run.Read, !C.Options().NoDevices);
    C.KeepAcceptedHostKey(*Run.Stack, Run.P);
    Saves.Stored(Run);
    Run.Status(u"read"_s);
    Run.Entry.insert(u"ports"_s, int(Run.Read->State->AllPorts().size()));
    Run.Entry.insert(u"vlans"_s, int(Run.Read->State->Vlans.size()));
    return true;
}

} // namespace

// ---------------------------------------------------------------- read

// Reads the stacks the arguments name, side by side, and stores each reading; Stored then
// runs on each stack whose reading was stored. Returns the runs in site order.
std::vector<TStackRun> ReadAndStore(TCliContext &C, const std::function<void(TStackRun &)> &Stored)
{
    C.LoadSite();
    std::vector<TStackRun> runs = ReadRuns(C);
    std::mutex site;
    TReadSaves saves(C, site);
    RunStacks(
        C, runs, site, [&C](TStackRun &Run, const TLogProc &Log) { ReadSession(C, Run, Log); },
        [&C, &saves, &Stored](TStackRun &Run) {
            if (StoreRead(C, Run, saves))
                Stored(Run);
        },
        &saves);
    saves.Flush(runs);
    return runs;
}

void CliRead(TCliContext &C)
{
    std::vector<TStackRun> runs = ReadAndStore(C, [](TStackRun &Run) {
        Run.Say(u"%1, %2 gelesen."_s.arg(CountText(Run.Entry.value(u"ports"_s).toInt(), u"Port"_s, u"Ports"_s),
                                          CountText(Run.Entry.value(u"vlans"_s).toInt(), u"VLAN"_s, u"VLANs"_s)));
    });
    QJsonArray stacks;
    for (TStackRun &run : runs) {
        C.Out(QStringList{run.Stack->DisplayName(), run.Entry.value(u"status"_s).toString()});
        stacks.append(run.Entry);
    }
    C.OutJson(QJsonObject{{u"command"_s, u"read"_s}, {u"site"_s, C.Site().Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

// ---------------------------------------------------------------- drift

namespace {

// What drifts on a stack just read: ports against their plan or group, open VLAN plans.
void DriftOf(TCliContext &C, TStackRun &Run)
{
    TSiteStack &stack = *Run.Stack;
    QString problem;
    const auto plan = C.PlanOf(stack, &problem);
    QJsonArray ports;
    for (const TPortRow &row : plan->Rows()) {
        if (!row.Changed())
            continue;
        const TSiteGroup *group = plan->ConfiguredGroupOf(row.Port);
        QJsonObject port = PortRowJson(row);
        port.insert(u"reason"_s, group ? u"group"_s : u"plan"_s);
        port.insert(u"group"_s, group ? QJsonValue(group->Name) : QJsonValue(QJsonValue::Null));
        ports.append(port);
        Run.Out << QStringList{stack.DisplayName(), PortJson(row.Port),
                               u"Ist %1 / %2 / %3"_s.arg(row.IstU).arg(VlanListToStr(row.IstT), row.IstName),
                               u"Soll %1 / %2 / %3"_s.arg(row.SollU).arg(VlanListToStr(row.SollT), row.SollName),
                               group ? u"Gruppe "_s + group->Name : u"Plan"_s};
    }
    QJsonArray vlans;
    for (const TVlanPlan &v : plan->Vlans()) {
        if (!v.Status().isEmpty())
            vlans.append(QJsonObject{{u"vlan"_s, v.Vid}, {u"name"_s, v.IstName}, {u"plannedName"_s, v.Name},
                                     {u"status"_s, v.Status()}});
    }
    Run.Entry.insert(u"ports"_s, ports);
    Run.Entry.insert(u"vlans"_s, vlans);
    if (!ports.isEmpty() || !vlans.isEmpty()) {
        Run.Raise(CliDifferences);
        Run.Say(u"%1 Port(s), %2 VLAN(s) weichen ab."_s.arg(ports.size()).arg(vlans.size()));
    } else {
        Run.Say(u"keine Abweichung."_s);
    }
}

} // namespace

void CliDrift(TCliContext &C)
{
    std::vector<TStackRun> runs = ReadAndStore(C, [&C](TStackRun &Run) { DriftOf(C, Run); });
    QJsonArray stacks;
    for (const TStackRun &run : runs)
        stacks.append(run.Entry);
    C.OutJson(QJsonObject{{u"command"_s, u"drift"_s}, {u"site"_s, C.Site().Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

// ---------------------------------------------------------------- apply

namespace {

// Everything of an apply that needs no switch: the stored plan, its preview, the warnings and
// the SSH parameters; a stack with nothing to send or that is refused ends here.
void PrepareApply(TCliContext &C, TStackRun &Run)
{
    TSiteStack &stack = *Run.Stack;
    QString problem;
    const auto plan = C.PlanOf(stack, &problem);
    if (!plan->HasState()) {
        if (C.Trip().HasPlans(stack))
            Run.Refuse(u"skipped"_s, problem);
        else // never read, nothing planned: nothing to apply
            Run.Status(u"unchanged"_s, problem);
        return;
    }
    const TPreview preview = plan->Preview(C.CheckOptionsOf(stack));
    if (!preview.Errors.isEmpty()) {
        Run.Refuse(u"refused"_s, u"Die Vorschau enthält Fehler: "_s + preview.Errors.join(u" / "_s));
        Run.Entry.insert(u"errors"_s, QJsonArray::fromStringList(preview.Errors));
        return;
    }
    if (preview.Commands.isEmpty()) {
        Run.Status(u"unchanged"_s);
        Run.Say(u"keine Änderungen."_s);
        return;
    }
    Run.Entry.insert(u"commands"_s, QJsonArray::fromStringList(preview.Commands));
    Run.Entry.insert(u"warnings"_s, QJsonArray::fromStringList(preview.Warnings));
    if (!preview.Warnings.isEmpty() && !C.Options().AcceptWarnings) {
        Run.Refuse(u"refused"_s, u"Die Vorschau hat Warnungen (%1) – nach Prüfung mit --accept-warnings anwenden."_s.arg(
                                     preview.Warnings.join(u" / "_s)));
        return;
    }
    QString reason;
    bool unbound = false;
    Run.P = C.SshParamsOf(stack, reason, unbound);
    if (unbound) {
        Run.Unbound(reason);
        return;
    }
    if (!reason.isEmpty()) {
        Run.Refuse(u"skipped"_s, reason + u" – übersprungen."_s);
        return;
    }
    Run.Job = C.Trip().ApplyJob(stack, Run.P, plan->DesiredPorts(), plan->VlanSpecs(), preview.Commands,
                                C.Options().WriteMemory, u"Kommandozeile"_s);
    Run.Commands = int(preview.Commands.size());
    Run.Connect = true;
}

void ApplySession(TCliContext &C, TStackRun &Run, std::mutex &Site, const TLogProc &Log)
{
    // The backup goes into the site at once: a failure later still finds it there. A save that
    // cannot be made now is made with the result.
    const auto onBackup = [&C, &Run, &Site](const TConfigBackup &Backup) {
        const std::lock_guard<std::mutex> lock(Site);
        Run.Stack->AddBackup(Backup);
        if (const TAppliedSave save = C.Trip().SaveUnattended(); !save.Saved)
            Run.Say(u"Backup noch nicht im Standort gespeichert: "_s + save.Problem);
    };
    TApplyTrace trace;
    try {
        Run.Applied = std::make_unique<TStackApplyRun>(RunStackApply(Run.Job, onBackup, Log, &trace));
    } catch (const EStackBusy &e) {
        Run.Refuse(u"refused"_s, e.Message());
    } catch (const EApplyIncomplete &e) {
        Run.Status(u"failed"_s, e.Message());
        Run.Entry.insert(u"backup"_s, QDir::toNativeSeparators(e.BackupFile));
        Run.Say(u"FEHLER: "_s + e.Message());
        Run.Messages << u"Backup: "_s + QDir::toNativeSeparators(e.BackupFile);
        Run.Raise(CliFailed);
    } catch (const EHostKeyUnknown &e) {
        Run.HostKeyRefused(e);
    } catch (const EKelmarError &e) {
        if (trace.Stage == TApplyStage::Refused) {
            Run.Refuse(u"refused"_s, e.Message());
        } else {
            Run.Status(u"failed"_s, e.Message());
            Run.Say(u"FEHLER: "_s + e.Message());
            Run.Raise(CliFailed);
        }
    }
}

// The completion of an applied stack: stored, the plans the switch now holds done, the site
// saved. An applied change is reported as applied also when the site cannot be saved then.
void CompleteApply(TCliContext &C, TStackRun &Run)
{
    if (!Run.Applied)
        return;
    TApplyResult &result = Run.Applied->Result;
    TSiteStack &stack = *Run.Stack;
    const TApplyCompletion done = TStackRoundTrip::CompleteApply(stack, Run.Job, result);
    C.KeepAcceptedHostKey(stack, Run.P);
    const TAppliedSave save = C.Trip().SaveUnattended();
    Run.Applied->Lock.reset(); // the completion is done: the next apply of the stack may begin
    const bool memorySaved = Run.Job.WriteMem && result.SaveWarning.isEmpty();
    const QString backup = QDir::toNativeSeparators(result.BackupFile);
    Run.Status(u"applied"_s);
    Run.Entry.insert(u"verified"_s, true);
    Run.Entry.insert(u"writeMemory"_s, memorySaved);
    Run.Entry.insert(u"backup"_s, backup);
    Run.Entry.insert(u"siteSaved"_s, save.Saved);
    if (save.Outcome.Merged)
        Run.Say(u"Standort wurde von %1 geändert – zusammengeführt."_s.arg(save.Outcome.OtherText()));
    for (const QString &note : save.Outcome.Notes)
        Run.Messages << note;
    if (save.Saved) {
        Run.Say(u"%1 Befehl(e) angewendet und geprüft%2. Backup: %3"_s.arg(Run.Commands)
                    .arg(memorySaved ? u", gespeichert"_s : QString(), backup));
        // Plans the switch does not hold yet (a colleague's, merged in by this save) stay.
        if (const qsizetype open = stack.PendingPorts.size() + stack.PendingVlans.size(); open > 0)
            Run.Say(u"%1 vorgemerkte Änderung(en) bleiben vorgemerkt (nicht Teil dieser Vorschau)."_s.arg(open));
    } else {
        Run.Entry.insert(u"reason"_s, save.Problem);
        Run.Messages << AppliedNotSavedMessage(stack.DisplayName(), memorySaved, result.BackupFile, save.Problem);
        Run.Raise(CliNotSaved);
    }
    if (!done.StatusRead)
        Run.Say(u"Port-Status danach nicht gelesen: "_s + result.StatusError);
    if (!result.SaveWarning.isEmpty()) {
        Run.Entry.insert(u"warning"_s, result.SaveWarning);
        Run.Messages << u"Stack \"%1\" – Warnung: %2"_s.arg(stack.DisplayName(), result.SaveWarning);
        Run.Raise(CliFailed);
    }
}

} // namespace

void CliApply(TCliContext &C)
{
    TSite &site = C.LoadSite();
    std::vector<TStackRun> runs;
    for (TSiteStack *stack : C.SelectedStacks(false)) {
        TStackRun run;
        run.Stack = stack;
        run.Entry = QJsonObject{{u"name"_s, stack->DisplayName()}, {u"host"_s, stack->Host}};
        PrepareApply(C, run);
        runs.push_back(std::move(run));
    }
    std::mutex siteLock;
    RunStacks(C, runs, siteLock,
              [&C, &siteLock](TStackRun &Run, const TLogProc &Log) { ApplySession(C, Run, siteLock, Log); },
              [&C](TStackRun &Run) { CompleteApply(C, Run); });
    QJsonArray stacks;
    for (const TStackRun &run : runs) {
        C.Out(QStringList{run.Stack->DisplayName(), run.Entry.value(u"status"_s).toString(),
                          run.Entry.value(u"backup"_s).toString()});
        stacks.append(run.Entry);
    }
    C.OutJson(QJsonObject{{u"command"_s, u"apply"_s}, {u"site"_s, site.Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

} // namespace Kelmar
