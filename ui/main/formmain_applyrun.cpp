// The apply job that "Anwenden" (one stack) and "Anwenden – alle Stacks" (one job per stack)
// both run: the checked apply sequence of ssh/applytoswitch.h on the worker, the backup
// handed to the site, and the completion that stores the configuration read afterwards into
// the job's stack and shows it when that stack is the selected one.
#include "ui/main/formmain.h"

#include "plan/applyrecord.h"
#include "sites/datetime.h"
#include "sites/stackreading.h"
#include "ssh/applytoswitch.h"
#include "ui/userinteraction.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

std::function<void(const TFormMain::TApplyJob &, const TLogProc &)> TFormMain::ApplyRunner()
{
    // Runs on a worker: only the log and queued calls reach the window. Queued calls run
    // in the order queued, so the backup is in the site before the result.
    return [this, recordFile = ChangeRecordFile()](const TApplyJob &Job, const TLogProc &log) {
        const auto backup = [this, stackId = Job.StackId](const TConfigBackup &Backup) {
            QMetaObject::invokeMethod(
                this, [this, stackId, Backup] { BackupTaken(stackId, Backup); }, Qt::QueuedConnection);
        };
        const TApplyRecordInfo record{recordFile, Job.StackId, Job.Name, Job.Via};
        auto result = std::make_shared<TApplyResult>(
            ApplyRecorded(record, Job.P, Job.Desired, Job.Specs, Job.Cmds, Job.WriteMem, backup, log, Job.BackupDir));
        QMetaObject::invokeMethod(this, [this, result, Job] { ApplyDone(Job, *result); }, Qt::QueuedConnection);
    };
}

void TFormMain::BackupTaken(const QString &StackId, const TConfigBackup &Backup)
{
    if (TSiteStack *stack = FSite ? FSite->StackById(StackId) : nullptr) {
        stack->AddBackup(Backup);
        ScheduleSiteSave();
    }
}

void TFormMain::ApplyDone(const TApplyJob &Job, TApplyResult &Result)
{
    TSiteStack *stack = FSite ? FSite->StackById(Job.StackId) : nullptr;
    if (!stack)
        return; // the site was closed meanwhile
    const TDateTime now = NowDateTime();
    const QString source = u"Switch "_s + Job.P.Host + u" (nach Änderung, "_s
        + DateTimeToQDateTime(now).toString(u"dd.MM.yyyy hh:mm"_s) + u")"_s;
    const bool statusRead = Result.StatusError.isEmpty();
    TStackReading reading;
    reading.Time = now;
    reading.HasConfig = true;
    reading.ConfigText = Result.ConfigText;
    reading.ConfigSource = source;
    reading.HasStatus = statusRead;
    reading.StatusText = Result.BriefText;
    StoreReading(*stack, reading);
    // Without a new status the one read before stays, with its own time, as a reopened
    // stack would show it.
    if (!statusRead && !stack->StatusText.isEmpty())
        Result.NewState->ApplyInterfacesBrief(stack->StatusText);
    // The plans the switch now holds are done; plans it does not hold stay (a colleague's,
    // merged into the site while the apply ran, were not part of it).
    {
        TStackPlan rest;
        rest.Show(std::make_unique<TSwitchState>(*Result.NewState), false);
        rest.ApplyPending(stack->PendingPorts, stack->PendingVlans);
        rest.CollectPending(stack->PendingPorts, stack->PendingVlans);
    }
    if (stack == FStack) {
        const QList<TPendingPort> ports = stack->PendingPorts;
        const QList<TPendingVlan> vlans = stack->PendingVlans;
        ShowState(std::move(Result.NewState), source, false);
        if (FPlan.ApplyPending(ports, vlans) > 0)
            RefreshAll();
        if (!statusRead) {
            FStatusTime = stack->StatusTime;
            RefreshStatusLine();
        }
    } else {
        // The new configuration time makes the cache parse the stack anew on its next use.
        FStackStates.Drop(Job.StackId);
        RefreshGroupGrid();
    }
    SaveSiteNow();
    if (!statusRead && Job.ShowStatusError)
        FUser.ShowMessage(u"Die Änderungen sind angewendet und geprüft, aber der Port-Status konnte danach nicht "
                          u"gelesen werden: "_s
                          + Result.StatusError);
    if (!Result.SaveWarning.isEmpty()) // applied and verified, but the save is not confirmed
        FUser.ShowMessage(Job.ShowStatusError ? u"Warnung: "_s + Result.SaveWarning
                                              : u"Stack „%1“ – Warnung: %2"_s.arg(Job.Name, Result.SaveWarning));
}

} // namespace Kelmar
