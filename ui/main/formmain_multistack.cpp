// Preview and apply across all stacks of the open site: the cached states of the stacks that
// are not selected; the VLAN names of the site, the readiness of any stack and the all-stacks
// preview with its text come from the round trip (plan/stackroundtrip.h); the apply run takes
// the stacks in bounded parallel sessions (ssh/stackpool.h) through the same apply job as a
// single stack (formmain_applyrun.cpp).
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/textutil.h"
#include "plan/grouprule.h"
#include "plan/previewticket.h"
#include "sites/datetime.h"
#include "ssh/applytoswitch.h"
#include "ssh/canceltoken.h"
#include "ssh/ssherror.h"
#include "ssh/stackpool.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString NoMultiPreviewMessage =
    u"Bitte zuerst \"Vorschau – alle Stacks\" ausführen (nach jeder Änderung erneut)."_s;

// The busy indicator's step while stacks are applied: "Wende Änderungen an … 2/5" (2 stacks done).
const QString ApplyAllStep = u"Wende Änderungen an"_s;

// How the preview pane names a preview of all stacks.
const QString AllStacksTarget = u"alle Stacks"_s;

int LineCount(const QString &Text)
{
    return int(Text.split(u"\r\n"_s, Qt::SkipEmptyParts).size());
}

} // namespace

void TFormMain::ConnectMultiStackControls()
{
    for (QPushButton *b : {btnMultiPreview, btnMultiApply, btnReadAll})
        b->setEnabled(true);
    for (QAction *a : {miMultiPreview, miMultiApply, miReadAll})
        a->setEnabled(true);
    connect(btnReadAll, &QPushButton::clicked, this, [this] { RunCommand([this] { DoReadAllStacks(); }); });
    connect(miReadAll, &QAction::triggered, this, [this] { RunCommand([this] { DoReadAllStacks(); }); });
    connect(btnMultiPreview, &QPushButton::clicked, this, [this] { RunCommand([this] { DoMultiPreview(); }); });
    connect(miMultiPreview, &QAction::triggered, this, [this] { RunCommand([this] { DoMultiPreview(); }); });
    connect(btnMultiApply, &QPushButton::clicked, this, [this] { RunCommand([this] { DoMultiApply(); }); });
    connect(miMultiApply, &QAction::triggered, this, [this] { RunCommand([this] { DoMultiApply(); }); });
}

const TSwitchState *TFormMain::StackState(const TSiteStack *Stack)
{
    if (!Stack)
        return nullptr;
    if (Stack == FStack)
        return FPlan.State();
    return FStackStates.Get(*Stack, [this](const QString &Line) { Log(Line); });
}

QHash<int, QString> TFormMain::CollectVlanNames()
{
    if (!FSite)
        return RoundTrip().VlanNames(FStack, FPlan.Vlans(), [](const TSiteStack &) { return nullptr; });
    return RoundTrip().VlanNames(FStack, FPlan.Vlans(), [this](const TSiteStack &Stack) { return StackState(&Stack); });
}

bool TFormMain::StackReadiness(const TSiteStack &Stack, QString &Reason)
{
    const TBindingCheck binding = RoundTrip().CheckLogin(Stack, &Stack == FStack ? edHost->text() : Stack.Host);
    Reason = binding.MayUse() ? TStackRoundTrip::NotReadyReason(Stack, SshParamsOf(Stack), LoginOf(Stack), true)
                              : u"Verbindungsdaten geändert (%1) – gespeichertes Passwort nicht verwendet; den Stack "
                                u"einmal auswählen und \"Vom Switch lesen\""_s.arg(binding.Changes());
    return Reason.isEmpty();
}

void TFormMain::DoMultiPreview()
{
    CheckNotBusy();
    RequireStack();
    SaveSiteNow();
    FMultiPending.clear();
    FMultiWarnings.clear();
    const TSitePreview preview = RoundTrip().PreviewAll(
        [this](const TSiteStack &Stack) { return StackState(&Stack); }, CollectVlanNames(),
        [this](const TSiteStack &Stack) { return CheckOptionsOf(&Stack); },
        [this](const TSiteStack &Stack) {
            QString reason;
            StackReadiness(Stack, reason);
            return reason;
        });
    for (const TStackPreviewEntry &entry : preview.Stacks) {
        if (entry.Kind != TStackPreviewEntry::Changes || !entry.NotReady.isEmpty())
            continue;
        FMultiPending.insert(entry.StackId, entry.Preview.Commands.join(u"\r\n"_s) + u"\r\n"_s);
        if (!entry.Preview.Warnings.isEmpty())
            FMultiWarnings.insert(entry.StackId, entry.Preview.Warnings);
    }
    // Every line goes to the log and to the preview pane.
    TPreviewTicket ticket = NewPreviewTicket(FSite->Name, AllStacksTarget, QDateTime::currentDateTime());
    ticket.Lines = preview.Lines;
    ticket.Commands = preview.Commands;
    ticket.Warnings = preview.Warnings;
    ticket.Errors = preview.Errors;
    Log(QString());
    for (const QString &line : preview.Lines)
        Log(line);
    ShowPreview(ticket);
    if (preview.Failed > 0)
        FUser.ShowError(u"Die Vorschau enthält Fehler - siehe Protokoll."_s);
}

void TFormMain::DoMultiApply()
{
    CheckNotBusy();
    RequireStack();
    if (FMultiPending.isEmpty()) {
        FUser.ShowMessage(NoMultiPreviewMessage);
        return;
    }
    SaveSiteNow();
    const QHash<int, QString> names = CollectVlanNames();
    const bool writeMem = cbWriteMem->isChecked();
    QList<TApplyJob> jobs;
    QString list;
    QStringList warnings; // "Stack: warning", for the second confirmation
    for (const auto &stackPtr : FSite->Stacks) {
        const TSiteStack &stack = *stackPtr;
        const auto pending = FMultiPending.constFind(stack.Id);
        if (pending == FMultiPending.cend())
            continue;
        const TSwitchState *state = StackState(&stack);
        if (!state)
            continue;
        const TDesiredState desired = StackDesired(*FSite, stack, *state, &names);
        TApplyJob job;
        static_cast<TStackApplyJob &>(job) =
            RoundTrip().ApplyJob(stack, SshParamsOf(stack), desired.Desired, desired.Specs,
                                 pending->split(u"\r\n"_s, Qt::SkipEmptyParts), writeMem, u"Alle Stacks"_s);
        jobs.append(job);
        list += u"  • %1 (%2): %3\r\n"_s.arg(stack.DisplayName(), stack.Host,
                                             CountText(LineCount(*pending), u"Befehl"_s, u"Befehle"_s));
        for (const QString &w : FMultiWarnings.value(stack.Id)) {
            list += u"      "_s + w + u"\r\n"_s;
            warnings.append(u"Stack \"%1\": %2"_s.arg(stack.DisplayName(), w));
        }
    }
    if (jobs.isEmpty())
        return;
    const QString note = writeMem ? u"Je Stack wird vorher der Stand geprüft und ein Backup angelegt, danach gespeichert (write memory)."_s
                                  : u"Es wird NICHT gespeichert (write memory ist aus)."_s;
    if (!FUser.Confirm(u"Änderungen auf %1 Stack(s) ausführen?\r\n\r\n%2\r\n%3"_s.arg(jobs.size()).arg(list, note), false)
        || !ConfirmWarnings(warnings, u"%1 Stack(s)"_s.arg(jobs.size())))
        return;
    // The run's cancel reaches every stack whose session has not begun to configure; a stack
    // past that point runs to its end.
    const auto cancel = NewCancelToken();
    for (TApplyJob &job : jobs)
        job.P.Cancel = std::make_shared<TCancelToken>(std::function<void()>{}, cancel);
    const int workers = FSettingsFile.Settings().ParallelSessions;
    auto progress = std::make_shared<std::pair<int, int>>(0, 0); // done, failed; the window's thread only
    const int total = int(jobs.size());
    RunAsync(u"Anwenden auf %1 Stack(s) des Standorts „%2“, %3 gleichzeitig"_s.arg(jobs.size())
                 .arg(FSite->Name)
                 .arg(std::min(workers, total)),
             [this, jobs, workers, total, progress, cancel, run = ApplyRunner(), log = WorkerLog(),
              block = WorkerLogBlock()] {
        int applied = 0, failedCount = 0, notStarted = 0;
        QString failures;
        TStackPoolProcs procs;
        procs.Cancelled = [cancel] { return cancel->IsCancelled(); };
        procs.Work = [&](int Index, const TLogProc &Log) { run(jobs[Index], Log); };
        procs.Finished = [&](int, const TStackOutcome &Outcome) {
            QMetaObject::invokeMethod(
                this,
                [this, progress, total, failed = !Outcome.Ok && !Outcome.Cancelled] {
                    ++progress->first;
                    if (failed)
                        ++progress->second;
                    StackProgress(progress->first, progress->second, total);
                    ShowStep(ApplyAllStep, progress->first, total);
                },
                Qt::QueuedConnection);
        };
        procs.Block = [&](int Index, const TStackOutcome &Outcome) {
            const TApplyJob &job = jobs[Index];
            QStringList lines{QString(), u"--- Stack \"%1\" (%2) ---"_s.arg(job.Name, job.P.Host)};
            lines += Outcome.LogLines;
            if (Outcome.Ok) {
                ++applied;
            } else if (Outcome.Cancelled) {
                lines << u"Stack \"%1\": nicht gestartet (abgebrochen) – der Switch ist unverändert."_s.arg(job.Name);
                ++notStarted;
            } else {
                lines << u"FEHLER Stack \"%1\": %2"_s.arg(job.Name, Outcome.Error);
                failures += u"\r\n"_s + job.Name + u": "_s + Outcome.Error;
                ++failedCount;
            }
            block(lines);
        };
        RunStackPool(total, workers, procs);
        log(QString());
        if (notStarted > 0)
            log(u"Fertig: %1 Stack(s) angewendet, %2 mit Fehler, %3 nicht gestartet (abgebrochen)."_s.arg(applied)
                    .arg(failedCount)
                    .arg(notStarted));
        else
            log(u"Fertig: %1 Stack(s) angewendet, %2 mit Fehler."_s.arg(applied).arg(failedCount));
        if (failedCount > 0)
            throw ESshError(u"%1 von %2 Stack(s) wurden nicht angewendet:%3"_s.arg(failedCount).arg(total).arg(failures));
    }, cancel, true);
    ShowStep(ApplyAllStep, 0, total);
}

} // namespace Kelmar
