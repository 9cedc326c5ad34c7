// The apply sequence for one stack with its checks before and after, the backup file,
// and the port change table.
#include "ssh/applytoswitch.h"

#include "core/answershape.h"
#include "core/atomicfile.h"
#include "core/configsecrets.h"
#include "core/csvtext.h"
#include "core/environment.h"
#include "core/errors.h"
#include "core/namerules.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/saveanswer.h"
#include "core/secretfilter.h"
#include "core/switchcli.h"
#include "core/textutil.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

// Name candidates for a backup that must not replace another: FileName, then "-2", "-3", ...
// before the extension.
QString NumberedName(const QString &FileName, int Number)
{
    if (Number <= 1)
        return FileName;
    const QFileInfo info(FileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + u'-' + QString::number(Number) + (suffix.isEmpty() ? QString() : u'.' + suffix));
}

[[noreturn]] void RaiseWriteError(const QString &FileName, const QString &Reason)
{
    throw EFileError(u"Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(QDir::toNativeSeparators(FileName), Reason));
}

// The bytes of a backup: UTF-8 with a byte-order mark, CR LF line ends.
QByteArray BackupBytes(const QString &Config)
{
    QString text = Config;
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', LineBreak);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void MakeFolderOf(const QString &FileName)
{
    const QString dir = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(dir))
        RaiseWriteError(FileName, u"Der Ordner \"%1\" kann nicht angelegt werden."_s.arg(QDir::toNativeSeparators(dir)));
}

// Passes lines to the caller's log, if any.
// The apply's log: every line, the switch's answers among them, without the session's own
// passwords (a switch may echo them at any time).
class TApplyLog {
public:
    TApplyLog(const TLogProc &Log, const TSshParams &P) : FLog(Log), FSecrets{P.Password, P.EnablePassword} {}
    void operator()(const QString &Line) const
    {
        if (FLog)
            FLog(Clean(Line));
    }
    QString Clean(const QString &Text) const { return RemoveSecrets(Text, FSecrets); }

private:
    const TLogProc &FLog;
    QStringList FSecrets;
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
        return Left.size() == 1
            ? u"Nach dem Anwenden weicht noch 1 Befehl ab - NICHT gespeichert. Bitte prüfen."_s
            : u"Nach dem Anwenden weichen noch %1 Befehle ab - NICHT gespeichert. Bitte prüfen."_s.arg(Left.size());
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
        const QString name = c.NameChanged ? u"\"%1\" -> \"%2\""_s.arg(VisibleName(c.OldName), VisibleName(c.NewName))
                                           : VisibleName(c.NewName);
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

QString BackupDirName(const QString &Configured)
{
    const QString redirected = UserEnvironment("BACKUP_DIR");
    if (!redirected.isEmpty())
        return QDir::cleanPath(redirected);
    if (!Configured.trimmed().isEmpty())
        return QDir::cleanPath(Configured.trimmed());
    // Beside the program they would land in the build tree, or in a system folder that the
    // package's removal leaves behind; the user's data folder belongs to the user.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(BackupFolder);
}

QString BackupFileName(const QString &Dir, const QString &Host, int SshPort, const QDateTime &Time)
{
    const QString stamp = Time.toLocalTime().toString(u"yyyyMMdd-HHmmss"_s);
    return QDir(Dir).filePath(u"%1_%2_%3.cfg"_s.arg(SafeFileName(Host)).arg(SshPort).arg(stamp));
}

void WriteBackupFile(const QString &FileName, const QString &Config)
{
    MakeFolderOf(FileName);
    // A backup holds the whole configuration: readable by the user only.
    WriteFileAtomically(FileName, BackupBytes(Config), {.OwnerOnly = true});
}

QString WriteNewBackupFile(const QString &FileName, const QString &Config)
{
    constexpr int MaxNumber = 1000;
    MakeFolderOf(FileName);
    const QByteArray data = BackupBytes(Config);
    // Created only under a name still free, never over an existing file, so two applies in
    // the same second keep both backups.
    for (int n = 1; n <= MaxNumber; ++n) {
        const QString candidate = NumberedName(FileName, n);
        if (!QFile::exists(candidate) && WriteFileAtomically(candidate, data, {.OwnerOnly = true, .CreateOnly = true}))
            return QFileInfo(candidate).absoluteFilePath();
    }
    RaiseWriteError(FileName, u"Kein freier Dateiname."_s);
}

EApplyIncomplete::EApplyIncomplete(const QString &Reason, QString Sent, QString Backup)
    : ESshError(IncompleteApplyMessage(Reason, Sent, Backup)), LastSent(std::move(Sent)), BackupFile(std::move(Backup))
{
}

QString IncompleteApplyMessage(const QString &Reason, const QString &LastSent, const QString &BackupFile)
{
    const QString backup = u"Backup: "_s + QDir::toNativeSeparators(BackupFile);
    if (LastSent.isEmpty())
        return Reason + u"\r\nEs wurde noch kein Konfigurationsbefehl gesendet – der Switch ist unverändert. "_s + backup;
    return Reason
        + u"\r\nDie bis dahin gesendeten Befehle sind in der running-config aktiv, aber NICHT gespeichert. "
          u"Zuletzt gesendet: „%1“. "_s.arg(VisibleName(LastSent))
        + backup;
}

bool SameConfigText(const QString &A, const QString &B)
{
    const auto lines = [](const QString &Text) {
        QStringList result;
        for (QStringView line : QStringView(Text).split(u'\n')) {
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (!line.isEmpty())
                result << line.toString();
        }
        return result;
    };
    // A stored configuration has its secrets masked; the switch's own text is compared in the same form.
    return lines(MaskConfigSecrets(A)) == lines(MaskConfigSecrets(B));
}

TApplyResult ApplyToSwitch(const TSshParams &P, const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                           const QString &Expected, bool WriteMem, const TBackupProc &OnBackup, const TLogProc &Log,
                           const QString &BackupDir, TApplyTrace *Trace, const QString &BaseConfig)
{
    TApplyTrace unused;
    TApplyTrace &trace = Trace ? *Trace : unused;
    const TApplyLog log(Log, P);
    // Connecting, reading, the backup, sending, the verification, the save when asked, the status.
    TActionSteps steps(P.Steps, WriteMem ? 7 : 6);
    TPlinkSession session(P, Log); // closed by its destructor on every way out
    steps.Next(ConnectStep(P.Host));
    session.Open();

    steps.Next(u"Lese aktuelle Konfiguration"_s);
    log(u"Lese aktuelle Konfiguration ..."_s);
    const QString before = session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
    // An answer without the configuration's frame is no base to plan from and no backup.
    if (const QString problem = RunningConfigProblem(before); !problem.isEmpty()) {
        trace.Stage = TApplyStage::Refused;
        throw ESshError(log.Clean(problem) + u" Der Switch ist unverändert."_s);
    }
    QStringList commands;
    QStringList errors;
    PlanChanges(*ParseRunningConfig(before), Desired, Specs, commands, errors);
    const bool moved = !BaseConfig.isEmpty() && !SameConfigText(before, BaseConfig);
    if (moved || !errors.isEmpty() || CommandText(commands) != Expected)
        trace.Stage = TApplyStage::Refused;
    if (moved)
        throw ESshError(u"Die Konfiguration auf dem Switch weicht vom gespeicherten Stand ab, aus dem die Vorschau "
                        u"berechnet wurde. Bitte neu lesen, Soll prüfen und Vorschau wiederholen."_s);
    if (!errors.isEmpty())
        throw ESshError(u"Prüfung fehlgeschlagen: "_s + CommandText(errors));
    if (CommandText(commands) != Expected)
        throw ESshError(u"Die Konfiguration auf dem Switch weicht von der Vorschau ab (geändert oder Vorschau aus "
                        u"Datei). Bitte \"Vom Switch lesen\", Soll prüfen und Vorschau wiederholen."_s);

    steps.Next(u"Schreibe Backup"_s);
    const QString backupFile = WriteNewBackupFile(
        BackupFileName(BackupDir.isEmpty() ? BackupDirName() : BackupDir, P.Host, P.Port, QDateTime::currentDateTime()),
        before);
    const QString backupShown = QDir::toNativeSeparators(backupFile);
    log(u"Backup: "_s + backupShown);
    trace.BackupFile = backupFile;
    if (OnBackup)
        OnBackup(before);

    // From here on the switch changes: a cancel is refused, none may stop it half way. Every
    // failure from here on says what holds on the switch and where the backup is.
    if (P.Cancel && !P.Cancel->Lock())
        throw ESshCancelled();
    QString lastSent; // the last configuration line handed to the switch
    const auto incomplete = [&](const QString &Reason) {
        return EApplyIncomplete(log.Clean(Reason), lastSent, backupFile);
    };
    TApplyResult result;
    try {
        trace.Stage = TApplyStage::Sending;
        steps.Next(u"Sende "_s + CountText(commands.size(), u"Befehl"_s, u"Befehle"_s));
        session.Execute(Cli::ConfigureTerminal, P.Timeouts.ConfigCommandMs);
        QStringList errorLines;
        bool failed = false;
        for (const QString &line : std::as_const(commands)) {
            lastSent = line;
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
            throw incomplete(u"Der Switch hat einen Fehler gemeldet - Abbruch, NICHT gespeichert. Meldung des Switches: "_s
                             + errorLines.join(u" / "_s));

        trace.Stage = TApplyStage::Applied;
        steps.Next(u"Kontrolle"_s);
        log(u"Kontrolle ..."_s);
        result.ConfigText = session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
        if (const QString problem = RunningConfigProblem(result.ConfigText); !problem.isEmpty())
            throw incomplete(problem);
        result.NewState = ParseRunningConfig(result.ConfigText);
        errors.clear();
        PlanChanges(*result.NewState, Desired, Specs, commands, errors);
        const QString left = VerificationFailure(commands, errors);
        if (!left.isEmpty())
            throw incomplete(left);
        trace.Stage = TApplyStage::Verified;
        log(u"Alle Änderungen angewendet und geprüft."_s);

        if (WriteMem) {
            // A save the switch refuses, leaves unanswered or never ends must not pass as done;
            // an answer other than the firmware's success form is no confirmation either.
            QString failure;
            steps.Next(u"Speichere (write memory)"_s);
            try {
                const QString out = session.Execute(Cli::WriteMemory, P.Timeouts.WriteMemoryMs).trimmed();
                QString answer;
                const TSaveVerdict verdict = JudgeWriteMemoryAnswer(out, &answer);
                if (out.isEmpty()) {
                    failure = u"keine Antwort des Switches"_s;
                } else {
                    log(out);
                    if (verdict == TSaveVerdict::Refused) {
                        QStringList refused;
                        CliOutputHasError(out, &refused);
                        failure = refused.join(u" / "_s);
                    } else if (verdict == TSaveVerdict::Unconfirmed) {
                        result.SaveWarning =
                            u"Speichern nicht bestätigt – der Switch antwortete auf \"write memory\": „%1“. Die "
                            u"Änderungen sind in der running-config aktiv, aber möglicherweise NICHT gespeichert. "
                            u"Bitte am Switch prüfen. Backup: %2"_s.arg(VisibleName(answer), backupShown);
                    }
                }
            } catch (const ESshError &e) {
                failure = e.Message();
            }
            if (!failure.isEmpty())
                throw incomplete(u"\"write memory\" fehlgeschlagen (%1)."_s.arg(failure));
            trace.Stage = TApplyStage::Saved;
            if (result.SaveWarning.isEmpty())
                log(u"Konfiguration gespeichert."_s);
            else
                log(u"Warnung: "_s + result.SaveWarning);
        } else {
            log(u"Hinweis: nicht gespeichert - \"write memory\" fehlt noch."_s);
        }
    } catch (const EApplyIncomplete &) {
        throw;
    } catch (const ESshCancelled &) {
        throw;
    } catch (const EKelmarError &e) {
        throw incomplete(e.Message()); // a dropped connection, a time-out, an unreadable answer
    }

    result.BackupFile = QFileInfo(backupFile).absoluteFilePath();
    steps.Next(u"Lese Port-Status"_s);
    try {
        result.BriefText = session.Execute(Cli::ShowInterfacesBrief, P.Timeouts.ShowInterfacesBriefMs);
        if (const QString problem = InterfacesBriefProblem(result.BriefText); !problem.isEmpty())
            throw ESshError(problem);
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
