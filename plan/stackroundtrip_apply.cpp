// An apply of one stack under its apply lock, its completion on the stack, the merging save
// after it, and the report of an applied change that the site file does not hold yet.
#include "plan/stackroundtrip.h"

#include "plan/applyrecord.h"
#include "sites/changerecord.h"
#include "sites/datetime.h"
#include "sites/stackreading.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace Kelmar {

TStackApplyJob TStackRoundTrip::ApplyJob(const TSiteStack &Stack, const TSshParams &P,
                                         const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                                         const QStringList &Commands, bool WriteMem, const QString &Via) const
{
    TStackApplyJob job;
    job.StackId = Stack.Id;
    job.Name = Stack.DisplayName();
    job.SiteFile = FSite.FileName;
    job.RecordFile = FSite.FileName.isEmpty() ? QString() : ChangeRecordFileName(FSite.FileName, FSite.Id);
    job.P = P;
    job.Desired = Desired;
    job.Specs = Specs;
    job.Cmds = CommandText(Commands);
    job.BaseConfig = Stack.ConfigText;
    job.WriteMem = WriteMem;
    job.Via = Via;
    job.BackupDir = BackupDirName(FSettings.Settings().BackupDir);
    return job;
}

TStackApplyRun RunStackApply(const TStackApplyJob &Job, const std::function<void(const TConfigBackup &)> &OnBackup,
                             const TLogProc &Log, TApplyTrace *Trace)
{
    TStackApplyRun run;
    // Taken before the re-read: a second apply of this stack is refused before it connects.
    if (!Job.SiteFile.isEmpty())
        run.Lock = TStackApplyLock::Take(Job.SiteFile, Job.StackId, Job.Name);
    const TApplyRecordInfo record{Job.RecordFile, Job.StackId, Job.Name, Job.Via};
    run.Result = ApplyRecorded(record, Job.P, Job.Desired, Job.Specs, Job.Cmds, Job.WriteMem, OnBackup, Log,
                               Job.BackupDir, Trace, Job.BaseConfig);
    return run;
}

TApplyCompletion TStackRoundTrip::CompleteApply(TSiteStack &Stack, const TStackApplyJob &Job, TApplyResult &Result)
{
    TApplyCompletion done;
    const TDateTime now = NowDateTime();
    done.Source = ReadSource(Job.P.Host, now, true);
    done.StatusRead = Result.StatusError.isEmpty();
    TStackReading reading;
    reading.Time = now;
    reading.HasConfig = true;
    reading.ConfigText = Result.ConfigText;
    reading.ConfigSource = done.Source;
    reading.HasStatus = done.StatusRead;
    reading.StatusText = Result.BriefText;
    StoreReading(Stack, reading);
    // Without a new status the one read before stays, with its own time, as a reopened
    // stack would show it.
    if (!done.StatusRead && !Stack.StatusText.isEmpty() && Result.NewState)
        Result.NewState->ApplyInterfacesBrief(Stack.StatusText);
    // The plans the switch now holds are done; plans it does not hold stay (a colleague's,
    // merged into the site while the apply ran, were not part of it).
    if (Result.NewState) {
        TStackPlan rest;
        rest.Show(std::make_unique<TSwitchState>(*Result.NewState), false);
        rest.ApplyPending(Stack.PendingPorts, Stack.PendingVlans);
        rest.CollectPending(Stack.PendingPorts, Stack.PendingVlans);
    }
    return done;
}

TAppliedSave TStackRoundTrip::SaveUnattended() const
{
    TAppliedSave save;
    try {
        save.Outcome = SaveSiteChecked(FSite, nullptr);
        const TSiteSaveOutcome &outcome = save.Outcome;
        save.Saved = outcome.Saved;
        if (!outcome.Saved) {
            QStringList lines;
            for (const TSiteConflict &c : outcome.Conflicts)
                lines << c.Text();
            save.Problem = u"Standort wurde von %1 geändert, und beide haben dasselbe geändert: %2"_s.arg(
                outcome.OtherText(), lines.join(u"; "_s));
        }
    } catch (const EKelmarError &e) {
        save.Saved = false;
        save.Problem = e.Message();
    }
    return save;
}

QString AppliedNotSavedMessage(const QString &StackName, bool WriteMemSaved, const QString &BackupFile,
                               const QString &Problem)
{
    return u"Stack \"%1\": Die Änderungen sind auf dem Switch angewendet und geprüft%2. Backup: %3. Die "
           u"Standort-Datei konnte danach nicht gespeichert werden (%4) und enthält die neue Konfiguration noch "
           u"nicht – das nächste \"Vom Switch lesen\" bringt den Standort wieder auf den Stand des Switches."_s
        .arg(StackName,
             WriteMemSaved ? u" und mit \"write memory\" gespeichert"_s
                           : u", aber NICHT mit \"write memory\" gespeichert"_s,
             QDir::toNativeSeparators(BackupFile), Problem);
}

} // namespace Kelmar
