// The apply sequence for one stack with its checks before and after, the backup file,
// and the port change table.
#include "ssh/applytoswitch.h"

#include "core/csvtext.h"
#include "core/errors.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

const QString LineBreak = u"\r\n"_s;
const QString BackupFolder = u"backups"_s;
constexpr qsizetype PortWidth = 10;
constexpr qsizetype UntaggedWidth = 36;
constexpr qsizetype TaggedWidth = 44;
constexpr qsizetype RuleLength = 110;

// One row of the change table: "%-10s %-36s %-44s %s" (longer texts are not cut).
QString TableRow(const QString &Port, const QString &Untagged, const QString &Tagged, const QString &Name)
{
    return Port.leftJustified(PortWidth) + u' ' + Untagged.leftJustified(UntaggedWidth) + u' '
        + Tagged.leftJustified(TaggedWidth) + u' ' + Name;
}

QString OrDash(const QString &Text) { return Text.isEmpty() ? u"-"_s : Text; }

// True when a file can be created inside Dir (created first when missing).
bool CanWriteInto(const QString &Dir)
{
    if (!QDir().mkpath(Dir))
        return false;
    QTemporaryFile probe(QDir(Dir).filePath(u"write-test-XXXXXX"_s));
    return probe.open(); // removed again when probe goes away
}

// Passes lines to the caller's log, if any.
class TApplyLog {
public:
    explicit TApplyLog(const TLogProc &Log) : FLog(Log) {}
    void operator()(const QString &Line) const
    {
        if (FLog)
            FLog(Line);
    }

private:
    const TLogProc &FLog;
};

} // namespace

QString CommandText(const QStringList &Commands)
{
    QString text;
    for (const QString &line : Commands)
        text += line + LineBreak;
    return text;
}

QString VerificationFailure(const QStringList &Left, const QStringList &Errors)
{
    // The planner writes no commands when it finds errors, so a count alone would say "0".
    if (!Errors.isEmpty())
        return u"Nach dem Anwenden schlägt die Prüfung fehl - NICHT gespeichert. Bitte prüfen: "_s
            + CommandText(Errors);
    if (!Left.isEmpty())
        return u"Nach dem Anwenden weichen noch %1 Befehle ab - NICHT gespeichert. Bitte prüfen."_s.arg(Left.size());
    return {};
}

QStringList ChangeListLines(const TPortChanges &Changes, const TSwitchState *State, const TVlanLabelProc &VlanLabel)
{
    if (Changes.isEmpty())
        return {u"Keine Port-Änderungen."_s};
    const auto label = [State, &VlanLabel](int Vid) -> QString {
        if (State) {
            const QString name = State->VlanName(Vid);
            return name.isEmpty() ? QString::number(Vid) : u"%1 (%2)"_s.arg(Vid).arg(name);
        }
        return VlanLabel ? VlanLabel(Vid) : QString::number(Vid);
    };
    QStringList lines;
    lines.reserve(Changes.size() + 2);
    lines << TableRow(u"Port"_s, u"Untagged"_s, u"Tagged"_s, u"Name"_s) << QString(RuleLength, u'-');
    for (const TPortChange &c : Changes) {
        const QString untagged = c.NewUntagged == c.OldUntagged
            ? label(c.NewUntagged)
            : label(c.OldUntagged) + u" -> "_s + label(c.NewUntagged);
        const QString oldTagged = VlanListToStr(c.OldTagged);
        const QString newTagged = VlanListToStr(c.NewTagged);
        const QString tagged = oldTagged != newTagged ? OrDash(oldTagged) + u" -> "_s + OrDash(newTagged) : oldTagged;
        const QString name = c.NameChanged ? u"\"%1\" -> \"%2\""_s.arg(c.OldName, c.NewName) : c.NewName;
        lines << TableRow(PortToStr(c.Port), untagged, tagged, name);
    }
    return lines;
}

void LogChangeList(const TPortChanges &Changes, const TSwitchState *State, const TLogProc &Log,
                   const TVlanLabelProc &VlanLabel)
{
    if (!Log)
        return;
    for (const QString &line : ChangeListLines(Changes, State, VlanLabel))
        Log(line);
}

QString BackupDirName()
{
    const QString redirected = qEnvironmentVariable("KELMAR_BACKUP_DIR");
    if (!redirected.isEmpty())
        return QDir::cleanPath(redirected);
    return BackupDirFor(QCoreApplication::applicationDirPath());
}

QString BackupDirFor(const QString &ProgramDir)
{
    const QString beside = QDir(ProgramDir).filePath(BackupFolder);
    if (CanWriteInto(beside))
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(BackupFolder);
}

QString BackupFileName(const QString &Dir, const QString &Host, const QDateTime &Time)
{
    const QString stamp = Time.toLocalTime().toString(u"yyyyMMdd-HHmmss"_s);
    return QDir(Dir).filePath(u"%1_%2.cfg"_s.arg(SafeFileName(Host), stamp));
}

void WriteBackupFile(const QString &FileName, const QString &Config)
{
    const auto fail = [&FileName](const QString &Reason) {
        throw EFileError(u"Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(QDir::toNativeSeparators(FileName), Reason));
    };
    const QString dir = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(dir))
        fail(u"Der Ordner \"%1\" kann nicht angelegt werden."_s.arg(QDir::toNativeSeparators(dir)));
    QString text = Config;
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', LineBreak);
    const QByteArray data = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QSaveFile file(FileName);
    // A backup holds the whole configuration: readable by the user only, set while still empty.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size() || !file.commit())
        fail(file.errorString());
}

TApplyResult ApplyToSwitch(const TSshParams &P, const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                           const QString &Expected, bool WriteMem, const TBackupProc &OnBackup, const TLogProc &Log,
                           const QString &BackupDir, TApplyTrace *Trace)
{
    TApplyTrace unused;
    TApplyTrace &trace = Trace ? *Trace : unused;
    const TApplyLog log(Log);
    TPlinkSession session(P, Log); // closed by its destructor on every way out
    session.Open();

    log(u"Lese aktuelle Konfiguration ..."_s);
    const QString before = session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
    QStringList commands;
    QStringList errors;
    PlanChanges(*ParseRunningConfig(before), Desired, Specs, commands, errors);
    if (!errors.isEmpty() || CommandText(commands) != Expected)
        trace.Stage = TApplyStage::Refused;
    if (!errors.isEmpty())
        throw ESshError(u"Prüfung fehlgeschlagen: "_s + CommandText(errors));
    if (CommandText(commands) != Expected)
        throw ESshError(u"Die Konfiguration auf dem Switch weicht von der Vorschau ab (geändert oder Vorschau aus "
                        u"Datei). Bitte \"Vom Switch lesen\", Soll prüfen und Vorschau wiederholen."_s);

    const QString backupFile = BackupFileName(BackupDir.isEmpty() ? BackupDirName() : BackupDir, P.Host,
                                              QDateTime::currentDateTime());
    WriteBackupFile(backupFile, before);
    log(u"Backup: "_s + QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath()));
    trace.BackupFile = QFileInfo(backupFile).absoluteFilePath();
    if (OnBackup)
        OnBackup(before);

    // From here on the switch changes: a cancel is refused, none may stop it half way.
    if (P.Cancel && !P.Cancel->Lock())
        throw ESshCancelled();
    trace.Stage = TApplyStage::Sending;
    session.Execute(Cli::ConfigureTerminal, P.Timeouts.ConfigCommandMs);
    QStringList errorLines;
    bool failed = false;
    for (const QString &line : std::as_const(commands)) {
        trace.Sent.append(line);
        const QString out = session.Execute(line, P.Timeouts.ConfigCommandMs);
        log(u"  "_s + line);
        if (CliOutputHasError(out, &errorLines)) {
            log(u"  !! "_s + errorLines.join(LineBreak).trimmed());
            trace.FailedLine = line;
            trace.Answer = errorLines.join(u'\n').trimmed();
            failed = true;
            break;
        }
    }
    session.Execute(Cli::End, P.Timeouts.ConfigCommandMs);
    if (failed)
        throw ESshError(u"Der Switch hat einen Fehler gemeldet - Abbruch, NICHT gespeichert. Bereits ausgeführte "
                        u"Befehle sind nur in der running-config aktiv. Backup: "_s
                        + QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath()));

    trace.Stage = TApplyStage::Applied;
    log(u"Kontrolle ..."_s);
    TApplyResult result;
    result.ConfigText = session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
    result.NewState = ParseRunningConfig(result.ConfigText);
    errors.clear();
    PlanChanges(*result.NewState, Desired, Specs, commands, errors);
    const QString left = VerificationFailure(commands, errors);
    if (!left.isEmpty())
        throw ESshError(left);
    trace.Stage = TApplyStage::Verified;
    log(u"Alle Änderungen angewendet und geprüft."_s);

    if (WriteMem) {
        // A save the switch refuses, leaves unanswered or never ends must not pass as done.
        QString failure;
        try {
            const QString out = session.Execute(Cli::WriteMemory, P.Timeouts.WriteMemoryMs).trimmed();
            QStringList refused;
            if (out.isEmpty()) {
                failure = u"keine Antwort des Switches"_s;
            } else {
                log(out);
                if (CliOutputHasError(out, &refused))
                    failure = refused.join(u" / "_s);
            }
        } catch (const ESshError &e) {
            failure = e.Message();
        }
        if (!failure.isEmpty())
            throw ESshError(u"\"write memory\" fehlgeschlagen (%1) - die Änderungen sind in der running-config "
                            u"aktiv, aber NICHT gespeichert. Backup: %2"_s
                                .arg(failure, QDir::toNativeSeparators(QFileInfo(backupFile).absoluteFilePath())));
        trace.Stage = TApplyStage::Saved;
        log(u"Konfiguration gespeichert."_s);
    } else {
        log(u"Hinweis: nicht gespeichert - \"write memory\" fehlt noch."_s);
    }

    result.BackupFile = QFileInfo(backupFile).absoluteFilePath();
    try {
        result.BriefText = session.Execute(Cli::ShowInterfacesBrief, P.Timeouts.ShowInterfacesBriefMs);
        result.NewState->ApplyInterfacesBrief(result.BriefText);
    } catch (const ESshError &e) {
        // The change is applied, verified and (when asked) saved; only the link states are missing.
        result.BriefText.clear();
        result.StatusError = e.Message();
        log(u"Warnung: Port-Status nach dem Anwenden nicht lesbar: "_s + e.Message());
    }
    return result;
}

} // namespace Kelmar
