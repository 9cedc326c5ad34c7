// Applying planned changes to one stack, and the port change table of the log.
// ApplyToSwitch runs on a background worker: it touches no widget and no site object,
// logs through its callback and hands the backup text out through another callback.
#pragma once

#include "core/applytrace.h"
#include "core/planner.h"
#include "core/switchstate.h"
#include "ssh/plinksession.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Kelmar {

// Receives the configuration saved as backup (the text read before the change).
using TBackupProc = std::function<void(const QString &)>;
// Label of a VLAN id in the change table when no switch state is given, such as "10 (Clients)".
using TVlanLabelProc = std::function<QString(int)>;

// What a successful apply hands back.
struct TApplyResult {
    std::unique_ptr<TSwitchState> NewState; // read after the change, with the port status merged
    QString ConfigText;                     // "show running-config" after the change
    QString BriefText;                      // "show interfaces brief" after the change
    QString BackupFile;                     // full path of the backup written before the change
    // Not empty when the changes were applied and verified (and saved, when asked) but the
    // port status could not be read afterwards: why not. NewState then has no port status.
    QString StatusError;
    // Not empty when "write memory" was asked for and the switch answered neither with its
    // success form nor with an error ("Speichern nicht bestätigt ..."): a warning, no success.
    QString SaveWarning;
};

// A failure after the switch may have begun to change (after the backup): its message says
// what holds on the switch (IncompleteApplyMessage), and the backup can be shown.
class EApplyIncomplete : public ESshError {
public:
    EApplyIncomplete(const QString &Reason, QString LastSent, QString BackupFile);

    QString LastSent;   // the last configuration line sent; empty when none was
    QString BackupFile; // full path of the backup written before the change
};

// Reason, then what holds on the switch: without LastSent, that no configuration line was
// sent and the switch is unchanged; with it, that the lines sent so far are active in the
// running configuration, NOT saved, and which line was sent last; in both cases where the
// backup is.
QString IncompleteApplyMessage(const QString &Reason, const QString &LastSent, const QString &BackupFile);

// Opens a session, re-reads and re-plans (a re-read without the configuration's shape,
// RunningConfigProblem, is refused before anything else: no plan, no backup), refuses when the commands differ from Expected,
// writes the backup, runs the commands inside "configure terminal" (stopping at the first
// error the switch reports), verifies by reading and planning again, stores with
// "write memory" only when WriteMem and the verification found nothing left, and reads the
// port status. Raises ESshError (or the error of the session, the parser or the backup
// file) on any failure before the backup; every failure after it, a "write memory" that the
// switch refuses or leaves unanswered included, raises EApplyIncomplete. The session is
// closed in every case. Only a failure of the final status read and an unconfirmed save
// do not raise: the changes are in place by then, so they end in StatusError and SaveWarning.
// BackupDir empty: BackupDirName(). Trace (optional) follows the steps, also
// when it raises; its backup file is set before OnBackup is called. BaseConfig (optional) is
// the configuration the preview was computed from: a re-read configuration that differs from
// it (SameConfigText) is refused like changed commands, before the backup.
TApplyResult ApplyToSwitch(const TSshParams &P, const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                           const QString &Expected, bool WriteMem, const TBackupProc &OnBackup, const TLogProc &Log,
                           const QString &BackupDir = {}, TApplyTrace *Trace = nullptr,
                           const QString &BaseConfig = {});

// True when two "show running-config" texts hold the same lines (line ends, trailing blanks
// and empty lines aside).
bool SameConfigText(const QString &A, const QString &B);

// The text Expected is compared with: every command line followed by a line break.
QString CommandText(const QStringList &Commands);

// The failure after the verification: Left and Errors are what planning against the
// configuration read after the change gave. Empty when both are empty.
QString VerificationFailure(const QStringList &Left, const QStringList &Errors);

// The port change table: "Keine Port-Änderungen." or a header, a rule and one row per change.
// VLANs are labelled with State's names when State is given, otherwise with VlanLabel (the
// number alone when that is empty too).
QStringList ChangeListLines(const TPortChanges &Changes, const TSwitchState *State,
                            const TVlanLabelProc &VlanLabel = {});
// Writes ChangeListLines to Log, one call per line.
void LogChangeList(const TPortChanges &Changes, const TSwitchState *State, const TLogProc &Log,
                   const TVlanLabelProc &VlanLabel = {});

// The backup folder: $TALMERO_BACKUP_DIR (or the older $KELMAR_BACKUP_DIR) when set, else
// Configured when not empty (the folder the settings name), else "backups" in the user's application-data folder
// (QStandardPaths::AppDataLocation), never the program's own folder. Nothing is created.
QString BackupDirName(const QString &Configured = {});
// "<host>_<ssh port>_<yyyymmdd-hhnnss>.cfg" inside Dir, the time local, the host trimmed and
// made a valid file name on every platform (an IPv6 address's ":" and the like become "_").
// Two stacks behind one address differ in their SSH port.
QString BackupFileName(const QString &Dir, const QString &Host, int SshPort, const QDateTime &Time);
// Creates the folder when missing and writes Config as UTF-8 with a byte-order mark and
// CR LF line ends, replacing the file atomically; raises EFileError.
void WriteBackupFile(const QString &FileName, const QString &Config);
// Like WriteBackupFile, but never replaces a file: when FileName exists, "-2", "-3", ... is
// put before its extension. The file appears whole or not at all. Returns the full path
// written; raises EFileError.
QString WriteNewBackupFile(const QString &FileName, const QString &Config);

} // namespace Kelmar
