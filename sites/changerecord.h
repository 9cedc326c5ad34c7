// The change record of a site: one entry per apply (single stack or across stacks, from the
// window or the command line), appended to a file of its own beside the site file, so that
// older program versions, which read only the site file, never see it. Each entry is one line
// of the site file's compact ASCII JSON; appends from several programs and machines wait for
// each other through a lock file, so none is lost and none is written into another.
#pragma once

#include "core/applytrace.h"
#include "sites/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Kelmar {

inline constexpr QLatin1StringView ChangeRecordFolder{"Verlauf"};
inline constexpr QLatin1StringView ChangeRecordExtension{".kmhistory"};

// How far an apply got.
enum class TChangeResult { Refused, Failed, Applied, Verified, Saved };

// "refused", "failed", "applied", "verified", "saved": the stored form.
QString ChangeResultKey(TChangeResult Result);
// "abgelehnt", "fehlgeschlagen", "angewendet", "geprüft", "gespeichert".
QString ChangeResultText(TChangeResult Result);

struct TChangeRecord {
    QString Id; // a fresh id per record
    TDateTime Time = 0;
    QString User;
    QString Machine;
    QString StackId;
    QString StackName;
    QString Host;
    QString Via;          // "Fenster", "Alle Stacks", "Kommandozeile"
    QStringList Commands; // the configuration lines sent, in order
    QString FailedLine;   // the line the switch refused
    QString Answer;       // the switch's answer to it
    TChangeResult Result = TChangeResult::Failed;
    QString Message;      // why it was refused or failed; empty when it went through
    QString Backup;       // file name of the backup written before the change

    bool operator==(const TChangeRecord &) const = default;
};

// A record of an apply run now by this user on this machine: its outcome from the trace and
// the error raised (empty when the apply returned).
TChangeRecord ChangeRecordOfApply(const TApplyTrace &Trace, const QString &Error);

// The record file of a site: "Verlauf/<site id>.kmhistory" in the site file's folder, so it
// follows the site through renames.
QString ChangeRecordFileName(const QString &SiteFileName, const QString &SiteId);

// One record as its line (without line end), and back; false for a line that is no record.
QByteArray ChangeRecordToJson(const TChangeRecord &Record);
bool ChangeRecordFromJson(QByteArrayView Line, TChangeRecord &Record);

// Appends the record under the file's lock ("<file>.lock"), flushed to the disk before the
// lock is released; a line left unfinished by a crashed writer is closed first. Creates the
// folder when missing. Raises EFileError when the file cannot be written or stays locked.
void AppendChangeRecord(const QString &FileName, const TChangeRecord &Record);

// The records of the file in the order written; no file gives none. Lines that are no
// record are skipped and counted in Damaged. Raises EFileError when the file cannot be read.
QList<TChangeRecord> LoadChangeRecords(const QString &FileName, int *Damaged = nullptr);

// Newest first; only records of StackId (all when empty) that hold Text (case ignored) in
// any of their texts (all when empty).
QList<TChangeRecord> FilterChangeRecords(const QList<TChangeRecord> &Records, const QString &StackId,
                                         const QString &Text);

// The records as CSV lines (header first) for WriteCsvFile; one line per record, line breaks
// inside a field become blanks, the command lines are joined by " | ".
QStringList ChangeRecordCsvLines(const QList<TChangeRecord> &Records);

// The record as text for the viewer: one field a line, then the command lines.
QString ChangeRecordDetails(const TChangeRecord &Record);

} // namespace Kelmar
