// The apply job that "Anwenden" (one stack) and "Anwenden – alle Stacks" (one job per stack)
// both run: the round trip's apply under the stack's apply lock on the worker, the backup
// handed to the site, and the completion that stores the result into the job's stack (the
// round trip decides what is stored and which plans stay), shows it when that stack is the
// selected one, saves the site and then releases the lock.
#include "ui/main/formmain.h"

#include "plan/stackroundtrip.h"
#include "ssh/applytoswitch.h"
#include "ui/userinteraction.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

std::function<void(const TFormMain::TApplyJob &, const TLogProc &)> TFormMain::ApplyRunner()
{
    // Runs on a worker: only the log and queued calls reach the window. Queued calls run
    // in the order queued, so the backup is in the site before the result.
    return [this](const TApplyJob &Job, const TLogProc &log) {
        const auto backup = [this, stackId = Job.StackId](const TConfigBackup &Backup) {
            QMetaObject::invokeMethod(
                this, [this, stackId, Backup] { BackupTaken(stackId, Backup); }, Qt::QueuedConnection);
        };
        auto run = std::make_shared<TStackApplyRun>(RunStackApply(Job, backup, log));
        QMetaObject::invokeMethod(this, [this, run, Job] { ApplyDone(Job, *run); }, Qt::QueuedConnection);
    };
}

void TFormMain::BackupTaken(const QString &StackId, const TConfigBackup &Backup)
{
    if (TSiteStack *stack = FSite ? FSite->StackById(StackId) : nullptr) {
        stack->AddBackup(Backup);
        ScheduleSiteSave();
    }
}

void TFormMain::ApplyDone(const TApplyJob &Job, TStackApplyRun &Run)
{
    TApplyResult &Result = Run.Result;
    TSiteStack *stack = FSite ? FSite->StackById(Job.StackId) : nullptr;
    if (!stack)
        return; // the site was closed meanwhile
    const TApplyCompletion done = TStackRoundTrip::CompleteApply(*stack, Job, Result);
    if (stack == FStack) {
        const QList<TPendingPort> ports = stack->PendingPorts;
        const QList<TPendingVlan> vlans = stack->PendingVlans;
        ShowState(std::move(Result.NewState), done.Source, false);
        if (FPlan.ApplyPending(ports, vlans) > 0)
            RefreshAll();
        if (!done.StatusRead) {
            FStatusTime = stack->StatusTime;
            RefreshStatusLine();
        }
    } else {
        // The new configuration time makes the cache parse the stack anew on its next use.
        FStackStates.Drop(Job.StackId);
        RefreshGroupGrid();
    }
    const bool saved = SaveSiteNow();
    Run.Lock.reset(); // completed: the next apply of this stack may begin
    if (!saved) {
        // Applied is applied: the site file lags behind the switch until the next read.
        const QString text = AppliedNotSavedMessage(Job.Name, Job.WriteMem && Result.SaveWarning.isEmpty(),
                                                    Result.BackupFile, u"siehe Protokoll"_s);
        Log(text);
        FUser.ShowMessage(text);
    }
    if (!done.StatusRead && Job.ShowStatusError)
        FUser.ShowMessage(u"Die Änderungen sind angewendet und geprüft, aber der Port-Status konnte danach nicht "
                          u"gelesen werden: "_s
                          + Result.StatusError);
    if (!Result.SaveWarning.isEmpty()) // applied and verified, but the save is not confirmed
        FUser.ShowMessage(Job.ShowStatusError ? u"Warnung: "_s + Result.SaveWarning
                                              : u"Stack „%1“ – Warnung: %2"_s.arg(Job.Name, Result.SaveWarning));
}

} // namespace Kelmar
