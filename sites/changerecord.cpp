// The change record of a site: its lines, the locked append and the reading back.
#include "sites/changerecord.h"

#include "core/csvtext.h"
#include "core/errors.h"
#include "core/nofollowfile.h"
#include "sites/jsonwriter.h"
#include "sites/sitemodel.h"
#include "sites/workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <algorithm>
#include <array>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// How long an append waits for another writer, and when a lock left by a writer on another
// machine counts as abandoned (one on this machine is known dead at once).
constexpr int LockWaitMs = 40000;
constexpr int StaleLockMs = 30000;

struct TResultName {
    TChangeResult Result;
    QLatin1StringView Key;
    QString Text;
};

const std::array<TResultName, 5> &ResultNames()
{
    static const std::array<TResultName, 5> names{{
        {TChangeResult::Refused, "refused"_L1, u"abgelehnt"_s},
        {TChangeResult::Failed, "failed"_L1, u"fehlgeschlagen"_s},
        {TChangeResult::Applied, "applied"_L1, u"angewendet"_s},
        {TChangeResult::Verified, "verified"_L1, u"geprüft"_s},
        {TChangeResult::Saved, "saved"_L1, u"gespeichert"_s},
    }};
    return names;
}

[[noreturn]] void Fail(const QString &FileName, const QString &Reason)
{
    throw EFileError(u"Verlauf \"%1\" kann nicht geschrieben werden: %2"_s.arg(QDir::toNativeSeparators(FileName),
                                                                              Reason));
}

bool SyncToDisk(QFile &File)
{
    if (!File.flush())
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(HANDLE(_get_osfhandle(File.handle())));
#else
    return ::fsync(File.handle()) == 0;
#endif
}

QString TimeText(TDateTime Time) { return DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy HH:mm:ss"_s); }

QString StackText(const TChangeRecord &R)
{
    return R.Host.isEmpty() || R.Host == R.StackName ? R.StackName : u"%1 (%2)"_s.arg(R.StackName, R.Host);
}

} // namespace

QString ChangeResultKey(TChangeResult Result)
{
    for (const TResultName &n : ResultNames())
        if (n.Result == Result)
            return n.Key;
    return {};
}

QString ChangeResultText(TChangeResult Result)
{
    for (const TResultName &n : ResultNames())
        if (n.Result == Result)
            return n.Text;
    return {};
}

TChangeRecord ChangeRecordOfApply(const TApplyTrace &Trace, const QString &Error)
{
    TChangeRecord r;
    r.Id = NewId();
    r.Time = NowDateTime();
    r.User = CurrentUserName();
    r.Machine = CurrentMachineName();
    r.Commands = Trace.Sent;
    r.FailedLine = Trace.FailedLine;
    r.Answer = Trace.Answer;
    r.Message = Error;
    r.Backup = Trace.BackupFile.isEmpty() ? QString() : QFileInfo(Trace.BackupFile).fileName();
    switch (Trace.Stage) {
    case TApplyStage::Opening:
    case TApplyStage::Sending:
        r.Result = TChangeResult::Failed;
        break;
    case TApplyStage::Refused:
        r.Result = TChangeResult::Refused;
        break;
    case TApplyStage::Applied:
        r.Result = TChangeResult::Applied;
        break;
    case TApplyStage::Verified:
        r.Result = TChangeResult::Verified;
        break;
    case TApplyStage::Saved:
        r.Result = TChangeResult::Saved;
        break;
    }
    return r;
}

QString ChangeRecordFileName(const QString &SiteFileName, const QString &SiteId)
{
    const QDir folder(QDir(QFileInfo(SiteFileName).absolutePath()).filePath(QString(ChangeRecordFolder)));
    return folder.filePath(SiteId + ChangeRecordExtension);
}

QByteArray ChangeRecordToJson(const TChangeRecord &R)
{
    TJsonWriter w(512 + 64 * R.Commands.size());
    w.BeginObject();
    w.KeyString(u"id", R.Id);
    w.KeyString(u"time", DateTimeToIso(R.Time));
    w.KeyString(u"user", R.User);
    w.KeyString(u"machine", R.Machine);
    w.KeyString(u"stack", R.StackId);
    w.KeyString(u"stackname", R.StackName);
    w.KeyString(u"host", R.Host);
    w.KeyString(u"via", R.Via);
    w.KeyString(u"result", ChangeResultKey(R.Result));
    w.Key(u"commands");
    w.BeginArray();
    for (const QString &line : R.Commands)
        w.String(line);
    w.EndArray();
    w.KeyString(u"failedline", R.FailedLine);
    w.KeyString(u"answer", R.Answer);
    w.KeyString(u"message", R.Message);
    w.KeyString(u"backup", R.Backup);
    w.EndObject();
    return w.TakeData();
}

bool ChangeRecordFromJson(QByteArrayView Line, TChangeRecord &R)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QString result = o.value("result"_L1).toString();
    const auto name = std::find_if(ResultNames().cbegin(), ResultNames().cend(),
                                   [&result](const TResultName &n) { return n.Key == result; });
    const TDateTime time = IsoToDateTime(o.value("time"_L1).toString());
    if (name == ResultNames().cend() || time == 0)
        return false;
    R = TChangeRecord();
    R.Id = o.value("id"_L1).toString();
    R.Time = time;
    R.User = o.value("user"_L1).toString();
    R.Machine = o.value("machine"_L1).toString();
    R.StackId = o.value("stack"_L1).toString();
    R.StackName = o.value("stackname"_L1).toString();
    R.Host = o.value("host"_L1).toString();
    R.Via = o.value("via"_L1).toString();
    R.Result = name->Result;
    for (const QJsonValue v : o.value("commands"_L1).toArray())
        R.Commands.append(v.toString());
    R.FailedLine = o.value("failedline"_L1).toString();
    R.Answer = o.value("answer"_L1).toString();
    R.Message = o.value("message"_L1).toString();
    R.Backup = o.value("backup"_L1).toString();
    return true;
}

void AppendChangeRecord(const QString &FileName, const TChangeRecord &Record)
{
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder))
        Fail(FileName, u"Der Ordner \"%1\" kann nicht angelegt werden."_s.arg(QDir::toNativeSeparators(folder)));
    // The shared folder is outside input: neither the folder, the lock nor the file may lead elsewhere.
    if (IsSymbolicLink(folder))
        Fail(FileName, SymbolicLinkRefusal(folder));
    if (IsSymbolicLink(FileName + u".lock"_s))
        Fail(FileName, SymbolicLinkRefusal(FileName + u".lock"_s));
    QLockFile lock(FileName + u".lock"_s);
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs))
        Fail(FileName, lock.error() == QLockFile::LockFailedError
                           ? u"Er ist von einem anderen Programm gesperrt."_s
                           : u"Die Sperrdatei kann nicht angelegt werden."_s);
    QFile file(FileName);
    QString why;
    if (!OpenNoFollow(file, QIODevice::ReadWrite, &why))
        Fail(FileName, why);
    QByteArray data = ChangeRecordToJson(Record) + '\n';
    const qint64 size = file.size();
    if (size > 0) {
        // A writer that died mid-line left no line end: the new record starts a line of its own.
        char last = '\n';
        if (!file.seek(size - 1) || !file.getChar(&last))
            Fail(FileName, file.errorString());
        if (last != '\n')
            data.prepend('\n');
    }
    if (!file.seek(size) || file.write(data) != data.size() || !SyncToDisk(file))
        Fail(FileName, file.errorString());
    file.close();
}

QList<TChangeRecord> LoadChangeRecords(const QString &FileName, int *Damaged)
{
    if (Damaged)
        *Damaged = 0;
    QList<TChangeRecord> records;
    QFile file(FileName);
    if (!file.exists() && !IsSymbolicLink(FileName))
        return records;
    QString why;
    if (!OpenNoFollow(file, QIODevice::ReadOnly, &why))
        throw EFileError(u"Verlauf \"%1\" kann nicht gelesen werden: %2"_s.arg(QDir::toNativeSeparators(FileName), why));
    const QByteArray data = file.readAll();
    for (qsizetype start = 0; start < data.size();) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView line = QByteArrayView(data).sliced(start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty())
            continue;
        TChangeRecord record;
        if (ChangeRecordFromJson(line, record))
            records.append(std::move(record));
        else if (Damaged)
            ++*Damaged;
    }
    return records;
}

QList<TChangeRecord> FilterChangeRecords(const QList<TChangeRecord> &Records, const QString &StackId,
                                         const QString &Text)
{
    const QString text = Text.trimmed();
    const auto holds = [&text](const TChangeRecord &R) {
        if (text.isEmpty())
            return true;
        for (const QString *field : {&R.User, &R.Machine, &R.StackName, &R.Host, &R.Via, &R.FailedLine, &R.Answer,
                                     &R.Message, &R.Backup})
            if (field->contains(text, Qt::CaseInsensitive))
                return true;
        if (ChangeResultText(R.Result).contains(text, Qt::CaseInsensitive))
            return true;
        for (const QString &line : R.Commands)
            if (line.contains(text, Qt::CaseInsensitive))
                return true;
        return false;
    };
    QList<TChangeRecord> result;
    for (const TChangeRecord &r : Records)
        if ((StackId.isEmpty() || r.StackId == StackId) && holds(r))
            result.append(r);
    std::stable_sort(result.begin(), result.end(),
                     [](const TChangeRecord &a, const TChangeRecord &b) { return a.Time > b.Time; });
    return result;
}

QStringList ChangeRecordCsvLines(const QList<TChangeRecord> &Records)
{
    QStringList lines{u"zeit;benutzer;rechner;stack;host;weg;ergebnis;befehle;fehlerzeile;antwort;meldung;sicherung"_s};
    for (const TChangeRecord &r : Records) {
        QStringList cells{TimeText(r.Time), r.User,   r.Machine,   r.StackName,
                          r.Host,           r.Via,    ChangeResultText(r.Result), r.Commands.join(u" | "_s),
                          r.FailedLine,     r.Answer, r.Message,   r.Backup};
        for (QString &cell : cells)
            cell = CsvQuote(cell.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' '));
        lines.append(cells.join(u';'));
    }
    return lines;
}

QString ChangeRecordDetails(const TChangeRecord &R)
{
    QStringList lines{u"Zeit:        "_s + TimeText(R.Time), u"Benutzer:    "_s + R.User,
                      u"Rechner:     "_s + R.Machine,         u"Stack:       "_s + StackText(R),
                      u"Weg:         "_s + R.Via,             u"Ergebnis:    "_s + ChangeResultText(R.Result)};
    if (!R.Backup.isEmpty())
        lines << u"Sicherung:   "_s + R.Backup;
    if (!R.Message.isEmpty())
        lines << u"Meldung:     "_s + R.Message;
    if (!R.FailedLine.isEmpty()) {
        lines << u"Fehlerzeile: "_s + R.FailedLine;
        lines << u"Antwort:     "_s + QString(R.Answer).replace(u'\n', u"\n             "_s);
    }
    lines << QString() << u"Gesendete Befehle (%1):"_s.arg(R.Commands.size());
    for (const QString &line : R.Commands)
        lines << u"  "_s + line;
    return lines.join(u'\n');
}

} // namespace Kelmar
