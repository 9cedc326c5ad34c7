// An apply with its backup and change record.
#include "plan/applyrecord.h"

#include "core/configsecrets.h"
#include "core/secretfilter.h"
#include "sites/changerecord.h"
#include "sites/datetime.h"
#include "sites/workstation.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

TApplyResult ApplyRecorded(const TApplyRecordInfo &Info, const TSshParams &P, const QList<TDesiredPort> &Desired,
                           const QList<TVlanSpec> &Specs, const QString &Expected, bool WriteMem,
                           const std::function<void(const TConfigBackup &)> &OnBackup, const TLogProc &Log,
                           const QString &BackupDir, TApplyTrace *Trace, const QString &BaseConfig)
{
    TApplyTrace own;
    TApplyTrace &trace = Trace ? *Trace : own;
    const TBackupProc backup = [&trace, &OnBackup](const QString &Text) {
        if (OnBackup)
            OnBackup(TConfigBackup{NowDateTime(), MaskConfigSecrets(Text), CurrentUserName(), CurrentMachineName(),
                                   QFileInfo(trace.BackupFile).fileName()});
    };
    const auto record = [&](const QString &Error) {
        if (Info.File.isEmpty())
            return;
        TChangeRecord r = ChangeRecordOfApply(trace, Error);
        // The shared record never holds what the switch echoed of this session's passwords.
        r.Answer = RemoveSecrets(r.Answer, {P.Password, P.EnablePassword});
        r.Message = RemoveSecrets(r.Message, {P.Password, P.EnablePassword});
        r.StackId = Info.StackId;
        r.StackName = Info.StackName;
        r.Host = P.Host;
        r.Via = Info.Via;
        try {
            AppendChangeRecord(Info.File, r);
        } catch (const EKelmarError &e) {
            if (Log)
                Log(u"Warnung: "_s + e.Message());
        }
    };
    try {
        TApplyResult result =
            ApplyToSwitch(P, Desired, Specs, Expected, WriteMem, backup, Log, BackupDir, &trace, BaseConfig);
        record(QString());
        return result;
    } catch (const EKelmarError &e) {
        record(e.Message());
        throw;
    } catch (const std::exception &e) {
        record(QString::fromUtf8(e.what()));
        throw;
    }
}

} // namespace Kelmar
