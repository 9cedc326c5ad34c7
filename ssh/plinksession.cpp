// The plink session: process start, reader thread, waiting for prompts, login and enable,
// command execution and the classification of plink's failure texts.
#include "ssh/plinksession.h"

#include "core/keyfilepath.h"
#include "core/secretfilter.h"
#include "core/switchcli.h"
#include "core/textcodec.h"
#include "ssh/childprocess.h"
#include "ssh/sshkeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>

namespace Kelmar {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Patterns are tested on this many characters at the end of the output only.
constexpr qsizetype TailLength = 400;
// Characters of plink's output quoted when no common SSH method exists; the other failure messages
// quote up to TailLength.
constexpr qsizetype NoCipherTailLength = 300;
// Longest single sleep in WaitFor. A cancel does not signal FArrived, so it is noticed at the next
// wake-up, about 30 ms later at most.
constexpr auto PollInterval = 30ms;
// Each answered question uses up one wait, so the prompt must show by the sixth: at most five
// questions can come before it.
constexpr int LoginWaits = 6;
constexpr int EnableWaits = 5;
constexpr int CloseWaitMs = 2000;
// Step of ProbeHostKey's wait: its deadline is checked again at least this often while plink stays
// silent.
constexpr int ProbeWaitMs = 100;

const QRegularExpression &FingerprintRe()
{
    static const QRegularExpression re(u"SHA256:[A-Za-z0-9+/=]+"_s);
    return re;
}

// The result is empty when Text holds no fingerprint; callers test for that instead of a separate
// flag.
QString FirstFingerprint(const QString &Text)
{
    return FingerprintRe().match(Text).captured(0);
}

const QString &MsgHostKeyUnknown()
{
    static const QString m = u"Der SSH-Hostkey des Switches ist unbekannt."_s;
    return m;
}

const QString &MsgHostKeyOther()
{
    static const QString m = u"Der Switch meldet einen anderen SSH-Hostkey als für diesen Stack hinterlegt."_s;
    return m;
}

// Empty text passes, because user, host key and key file may be left out. A blank passes too, so
// paths with spaces work.
bool HasQuoteOrControl(const QString &Text)
{
    for (QChar c : Text)
        if (c == u'"' || c.unicode() < 32)
            return true;
    return false;
}

bool IsPlainHost(const QString &Host)
{
    // plink would read a host that starts with "-" as an option.
    if (Host.isEmpty() || Host.startsWith(u'-'))
        return false;
    for (QChar c : Host) {
        // Compared by code ranges, so letters outside ASCII such as "ü" are refused; ":" is let
        // through for IPv6 addresses.
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'-' || u == u'_' || u == u':';
        if (!ok)
            return false;
    }
    return true;
}

void CheckPlinkExists(const QString &PlinkPath)
{
    if (PlinkPath.isEmpty() || !QFileInfo::exists(PlinkPath))
        throw ESshError(u"plink.exe nicht gefunden: \"%1\""_s.arg(PlinkPath));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Free functions

QString PasswordProblem(const QString &Password, bool Enable)
{
    // The quote rule is for the login password alone; the enable password goes out through
    // SendLine as typed input.
    if (!Enable && Password.contains(u'"'))
        return u"Passwörter mit Anführungszeichen (\") werden nicht unterstützt"_s;
    // SendLine ends a line with a carriage return, so "abc\rxyz" would arrive as the answer "abc"
    // followed by a line "xyz". Tabs are refused as well.
    for (QChar c : Password)
        if (c.unicode() < 32 || c.unicode() == 0x7F)
            return (Enable ? u"Das Enable-Passwort"_s : u"Das Passwort"_s)
                + u" enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche Passwörter werden "
                  u"nicht unterstützt."_s;
    return {};
}

void CheckSshParams(const TSshParams &Params)
{
    for (const bool enable : {false, true})
        if (const QString problem = PasswordProblem(enable ? Params.EnablePassword : Params.Password, enable);
            !problem.isEmpty())
            throw ESshError(problem);
    if (!IsPlainHost(Params.Host))
        throw ESshError(u"Ungültige Switch-Adresse (Host): erlaubt sind nur Buchstaben, Ziffern, "
                        u"\".\", \"-\", \"_\" und \":\", und sie darf nicht mit \"-\" beginnen."_s);
    if (HasQuoteOrControl(Params.User))
        throw ESshError(u"Ungültiger Benutzername: Anführungszeichen und Steuerzeichen sind nicht erlaubt."_s);
    if (HasQuoteOrControl(Params.HostKey))
        throw ESshError(u"Ungültiger SSH-Hostkey: Anführungszeichen und Steuerzeichen sind nicht erlaubt."_s);
    if (HasQuoteOrControl(Params.KeyFile))
        throw ESshError(u"Ungültige SSH-Schlüsseldatei: Anführungszeichen und Steuerzeichen sind im Pfad nicht erlaubt."_s);
    if (const QString relative = RelativeKeyFileProblem(Params.KeyFile); !relative.isEmpty())
        throw ESshError(relative);
}

QString LoginLogLine(const TSshParams &Params)
{
    QString text = u"Login: "_s;
    if (Params.SiteLogin)
        text += u"Standort, "_s;
    // Tells whether the agent comes on top of another login. Key and agent give "Schlüssel ... +
    // SSH-Agent"; the agent alone is already named by its own branch and must not appear twice. A
    // key hides the password here because StartProcess does not offer the password beside a key.
    const bool own = !Params.KeyFile.isEmpty() || !Params.Password.isEmpty();
    if (!Params.KeyFile.isEmpty())
        text += u"Schlüssel "_s + QDir::toNativeSeparators(Params.KeyFile);
    else if (!Params.Password.isEmpty())
        text += u"Passwort"_s;
    else if (Params.UseAgent)
        text += u"SSH-Agent"_s;
    else
        text += u"ohne Passwort und Schlüssel"_s;
    if (own && Params.UseAgent)
        text += u" + SSH-Agent"_s;
    return text;
}

QStringList LoginArguments(const TSshParams &Params, const QString &KeyForPlink)
{
    QStringList args;
    if (!KeyForPlink.isEmpty())
        args << u"-i"_s << KeyForPlink;
    // Without it plink would try every key of a running agent, so an agent key could log in
    // although the stack names none.
    if (!Params.UseAgent)
        args << u"-noagent"_s;
    return args;
}

QString DefaultPlinkPath()
{
#ifdef Q_OS_WIN
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"plink.exe"_s);
    if (QFileInfo::exists(beside))
        return beside;
    // PuTTY's own setup installs into its folder under the program files.
    for (const char *root : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
        const QString folder = qEnvironmentVariable(root);
        const QString installed = QDir(folder).filePath(u"PuTTY/plink.exe"_s);
        if (!folder.isEmpty() && QFileInfo::exists(installed))
            return installed;
    }
#else
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"plink"_s);
    if (QFileInfo::exists(beside))
        return beside;
#endif
    const QString onPath = QStandardPaths::findExecutable(u"plink"_s);
    if (!onPath.isEmpty())
        return onPath;
    return beside;
}

// Runs a second, separate plink without "-hostkey" and reads the fingerprint from the text it
// prints. With "-batch" plink gives up on an unknown key instead of asking. A fingerprint that
// does not show within HostKeyProbeMs gives an empty result, not an error; bad parameters or a
// missing plink raise ESshError.
QString ProbeHostKey(const TSshParams &Params)
{
    CheckPlinkExists(Params.PlinkPath);
    CheckSshParams(Params);
    TChildProcess process;
    process.Start(Params.PlinkPath,
                  {u"-ssh"_s, u"-batch"_s, u"-P"_s, QString::number(Params.Port), Params.Host, Cli::Exit});
    process.CloseInput();
    QByteArray collected;
    char buffer[4096];
    const auto deadline = Clock::now() + std::chrono::milliseconds(Params.Timeouts.HostKeyProbeMs);
    while (Clock::now() < deadline) {
        // Silence leads back to the deadline check; the end of the output is seen by Read below,
        // which then returns 0 or less.
        if (!process.WaitForReadable(ProbeWaitMs))
            continue;
        const qsizetype n = process.Read(buffer, sizeof buffer);
        if (n <= 0)
            break; // plink has ended and everything is read
        collected.append(buffer, n);
        if (FingerprintRe().match(BytesToText(collected)).hasMatch())
            break;
    }
    process.Terminate(); // the destructor reaps it and closes every handle
    return FirstFingerprint(BytesToText(collected));
}

// ---------------------------------------------------------------------------------------
// Pure building blocks

QString TPlinkSession::CleanOutput(const QString &Piece)
{
    // A new filter for each call, so nothing carries over from an earlier piece. Flush adds what
    // the filter was still holding back at the end.
    TTerminalFilter filter;
    QString clean = filter.Feed(Piece);
    return clean + filter.Flush();
}

QString TPlinkSession::LastLine(const QString &Text)
{
    // Trailing blanks and line ends are skipped first, otherwise a text ending in a line feed
    // would give an empty last line. "Banner\nsw1# \r\n" gives "sw1#"; a text of blanks alone
    // gives an empty string.
    qsizetype end = Text.size();
    while (end > 0 && Text.at(end - 1).unicode() <= 32)
        --end;
    const qsizetype lf = Text.lastIndexOf(u'\n', end - 1);
    return Text.mid(lf + 1, end - lf - 1).trimmed();
}

bool TPlinkSession::IsSwitchPromptLine(const QString &Line)
{
    // The name must start with a letter or digit and holds no blanks: "SSH@sw1(config)#" matches,
    // "Welcome to sw1>" does not.
    static const QRegularExpression re(u"^(SSH@)?[A-Za-z0-9][A-Za-z0-9._-]{0,63}(\\([A-Za-z0-9._/-]{1,40}\\))?[>#]$"_s);
    return re.match(Line).hasMatch();
}

// For "sw1#" the result matches "\nsw1#", "\nsw1>" and "\nsw1(config)# " at the very end of the
// output. The leading line feed keeps a prompt in the middle of a line from matching, such as one
// followed by the echoed command.
QString TPlinkSession::PromptPatternFor(const QString &P)
{
    static const QRegularExpression modeSuffix(Cli::ModeSuffixPattern);
    qsizetype end = P.size();
    while (end > 0 && P.at(end - 1) == u' ')
        --end;
    // Cuts off the closing ">" or "#"; qMax keeps the length at 0 when P is empty.
    QString base = P.left(qMax<qsizetype>(end - 1, 0));
    base.remove(modeSuffix);
    // The name is escaped so that a dot in it stands for a dot and not for any character.
    return u"\\n"_s + QRegularExpression::escape(base) + u"(\\([^\\n\\)]*\\))?[>#] ?$"_s;
}

QString TPlinkSession::StripEchoAndPrompt(const QString &Out)
{
    // Blank lines before the echo: a marker's prompt that came late (see WaitFor).
    qsizetype echoStart = 0;
    while (echoStart < Out.size() && Out.at(echoStart).unicode() <= 32)
        ++echoStart;
    const qsizetype firstLf = Out.indexOf(u'\n', echoStart);
    if (firstLf < 0)
        return {};
    const qsizetype lastLf = Out.lastIndexOf(u'\n');
    if (lastLf <= firstLf)
        return {};
    return Out.mid(firstLf + 1, lastLf - firstLf - 1);
}

void TPlinkSession::RaiseExitError(const QString &Text, const TSshParams &Params)
{
    const QString lower = Text.toLower();
    const auto has = [&lower](QStringView fragment) { return lower.contains(fragment); };
    if (has(u"manually configured")) {
        // The classification matters more than the fingerprint: a failing probe leaves it empty.
        QString offered;
        try {
            offered = ProbeHostKey(Params);
        } catch (const ESshError &) {
        }
        throw EHostKeyUnknown(MsgHostKeyOther(), offered, true, Params.HostKey);
    }
    if (has(u"not cached") || has(u"not in the cache"))
        throw EHostKeyUnknown(MsgHostKeyUnknown(), FirstFingerprint(Text), false);
    if (has(u"does not match") || has(u"potential security breach") || has(u"identification has changed"))
        throw ESshError(u"WARNUNG: Der SSH-Hostkey des Switches hat sich geändert! Verbindung abgebrochen."_s);
    if (has(u"server refused our key"))
        throw ESshError(Params.KeyFile.isEmpty()
                            ? u"Anmeldung fehlgeschlagen: Der Switch nimmt den Schlüssel aus dem SSH-Agenten nicht an "
                              u"(Benutzer und den auf dem Switch hinterlegten Schlüssel prüfen)."_s
                            : u"Anmeldung fehlgeschlagen: Der Switch nimmt den SSH-Schlüssel \"%1\" nicht an (Benutzer "
                              u"und den auf dem Switch hinterlegten Schlüssel prüfen)."_s.arg(
                                  QDir::toNativeSeparators(Params.KeyFile)));
    if (has(u"access denied") || has(u"authentication failed") || has(u"permission denied"))
        throw ESshError(u"Anmeldung fehlgeschlagen (Benutzer/Passwort prüfen)."_s);
    if (has(u"cannot answer interactive prompts"))
        throw ESshError(u"Anmeldung fehlgeschlagen: Der Switch verlangt eine Anmeldung, für die weder ein Passwort "
                        u"noch ein passender SSH-Schlüssel vorliegt (Login des Stacks bzw. des Standorts prüfen)."_s);
    if (has(u"no matching"))
        throw ESshError(u"Keine gemeinsamen SSH-Verfahren mit dem Switch: "_s
                        + RemoveSecrets(Text.right(NoCipherTailLength), {Params.Password, Params.EnablePassword})
                              .trimmed());
    // Common network failures in German; plink's own words follow on a line of their own.
    // Recognised in the raw text, shown without the session's own secrets.
    const QString original = RemoveSecrets(Text.right(TailLength), {Params.Password, Params.EnablePassword}).trimmed();
    const QString where = u"%1 (SSH-Port %2)"_s.arg(Params.Host).arg(Params.Port);
    QString german;
    if (has(u"connection refused"))
        german = u"Verbindung abgelehnt: %1 nimmt keine SSH-Verbindung an (Adresse und SSH-Port prüfen)."_s.arg(where);
    else if (has(u"host does not exist") || has(u"name or service not known") || has(u"unable to resolve")
             || has(u"temporary failure in name resolution") || has(u"no address associated"))
        german = u"Switch-Adresse nicht gefunden: \"%1\" ist kein bekannter Hostname."_s.arg(Params.Host);
    else if (has(u"network is unreachable") || has(u"no route to host") || has(u"host is unreachable"))
        german = u"Netzwerk nicht erreichbar: kein Weg zu %1."_s.arg(where);
    else if (has(u"timed out"))
        german = u"Zeitüberschreitung beim Verbindungsaufbau: %1 antwortet nicht."_s.arg(where);
    if (!german.isEmpty())
        throw ESshError(german + u"\r\nplink: "_s + original);
    throw ESshError(u"Verbindung beendet: "_s + original);
}

// ---------------------------------------------------------------------------------------
// Session

TPlinkSession::TPlinkSession(const TSshParams &Params, TLogProc LogProc)
    : FParams(Params), FLog(std::move(LogProc))
{
}

// Close joins the reader thread; destroying a thread that is still joinable would end the program.
// An exception leaving a destructor would do the same, hence the catch.
TPlinkSession::~TPlinkSession()
{
    try {
        Close();
    } catch (...) {
    }
}

qint64 TPlinkSession::ProcessId() const
{
    return FProcess && FProcess->IsStarted() && !FProcess->HasExited() ? FProcess->ProcessId() : -1;
}

void TPlinkSession::Log(const QString &Line) const
{
    if (FLog)
        FLog(Line);
}

// Checks first, then builds the command line, starts plink, resets the shared state and finally
// starts the reader. A refused parameter or a failed start therefore leaves FProcess empty and no
// thread running.
void TPlinkSession::StartProcess()
{
    CheckPlinkExists(FParams.PlinkPath);
    CheckSshParams(FParams);

    // args is what plink really receives; logForm is the same command line written for the log. An
    // option added to one must be added to the other.
    QStringList args{u"-ssh"_s, u"-batch"_s, u"-t"_s, u"-P"_s, QString::number(FParams.Port),
                     u"-l"_s, FParams.User};
    QString logForm = u"\"%1\" -ssh -batch -t -P %2 -l \"%3\""_s.arg(FParams.PlinkPath).arg(FParams.Port).arg(FParams.User);
    if (!FParams.HostKey.isEmpty()) {
        args << u"-hostkey"_s << FParams.HostKey;
        logForm += u" -hostkey \"%1\""_s.arg(FParams.HostKey);
    }
    const QString keyForPlink = FParams.KeyFile.isEmpty()
        ? QString()
        : PlinkKeyFile(FParams.KeyFile, FParams.KeyCacheDir, PuttygenPath(FParams.PlinkPath));
    const QStringList login = LoginArguments(FParams, keyForPlink);
    args << login;
    for (const QString &arg : login)
        logForm += arg.startsWith(u'-') ? u' ' + arg : u" \""_s + QDir::toNativeSeparators(arg) + u'"';
    // With a key the password is kept for prompts inside the session and "enable" only, so
    // that a refused key ends the login instead of falling back to the password.
    const bool offerPassword = !FParams.Password.isEmpty() && FParams.KeyFile.isEmpty();

    auto process = std::make_unique<TChildProcess>();
    // The password reaches plink through an inherited pipe, never on its command line.
    // plink cannot read an empty password file, so an empty password is simply not given.
    // The log shows the hand-over as it is: the name of the pipe, which holds no secret.
    if (offerPassword) {
        // Must happen before Start, because plink inherits the pipe when it is created.
        const QString passwordFile = process->AddSecretInput(FParams.Password.toUtf8());
        args << u"-pwfile"_s << passwordFile;
        logForm += u" -pwfile \"%1\""_s.arg(QDir::toNativeSeparators(passwordFile));
    }
    // The host comes after every option: plink takes words behind the host as a command to run on
    // the switch.
    args << FParams.Host;
    logForm += u' ' + FParams.Host;
    Log(LoginLogLine(FParams));
    Log(u"> "_s + logForm);

    process->Start(FParams.PlinkPath, args);
    {
        // Output and filter state of an earlier connection must not reach the new one. FReceived
        // simply runs on, since waits compare it with a value taken shortly before.
        std::lock_guard guard(FLock);
        FBuffer.clear();
        FExited = false;
        FFilter = TTerminalFilter();
        FAnsweredPrompt = 0;
        FOverflow = false;
    }
    // FProcess has to be set before the thread starts, because ReaderLoop reads through it.
    FProcess = std::move(process);
    FReader = std::thread([this] { ReaderLoop(); });
}

// Runs on the FReader thread until the output ends or Close cancels the read. It hands text to the
// driving thread through FBuffer and wakes it with FArrived.
void TPlinkSession::ReaderLoop()
{
    char buffer[8192];
    QByteArray pending;
    for (;;) {
        const qsizetype n = FProcess->Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, n);
        // A read can end inside a character: "ü" is two bytes in UTF-8, and if only the first has
        // arrived it stays in pending until the next read completes it.
        const qsizetype cut = CompleteUtf8Length(pending.constData(), pending.size());
        if (cut > 0) {
            AppendOutput(BytesToText(pending.constData(), cut));
            pending.remove(0, cut);
        }
    }
    if (!pending.isEmpty())
        AppendOutput(BytesToText(pending));
    {
        // FExited is set under the same lock and after the last text, so a waiter that sees it
        // also sees the whole output. After an overflow the buffer stays empty.
        std::lock_guard guard(FLock);
        if (!FOverflow)
            FBuffer.append(FFilter.Flush());
        FExited = true;
    }
    FArrived.notify_all();
}

void TPlinkSession::AppendOutput(const QString &Piece)
{
    {
        // The lock also covers FFilter, whose prompt count and waiting state WaitFor reads on the
        // other thread.
        std::lock_guard guard(FLock);
        if (FOverflow)
            return; // the session is ending; what still comes is dropped
        // One filter over all pieces: a sequence or paging prompt cut between two reads is
        // removed as a whole.
        const int prompts = FFilter.PromptCount();
        const QString clean = FFilter.Feed(Piece);
        // A piece of nothing but control sequences wakes nobody. A paging prompt leaves no text
        // either, but it must go on, because WaitFor has to answer it.
        if (clean.isEmpty() && prompts == FFilter.PromptCount())
            return;
        FBuffer.append(clean);
        // Paging prompts are counted as well as characters: a piece holding just one such prompt
        // adds 0 + 1, so waiters comparing FReceived notice it.
        FReceived += quint64(clean.size()) + quint64(FFilter.PromptCount() - prompts);
        if (FBuffer.size() > FOutputLimit) {
            // A switch that writes without end must not fill the memory: the answer is dropped.
            FOverflow = true;
            FBuffer = QString();
        }
    }
    FArrived.notify_all();
}

void TPlinkSession::WriteRaw(const QString &Text)
{
    if (Text.isEmpty() || !FProcess)
        return;
    FProcess->Write(Text.toUtf8()); // a failed write shows up as the end of the output
}

void TPlinkSession::SendLine(const QString &Text)
{
    // Counts the call, whether or not a process is there to take the line.
    ++FLinesSent;
    WriteRaw(Text + u'\r');
}

// The end of an answer. A prompt line at the end of the output may also be a line of the
// answer that merely looks like one (a banner, a port name, an LLDP neighbour's text),
// followed by a pause. So a prompt line ends the answer only once it is confirmed: the
// session sends one empty line (the marker), and the switch, which reads its input only at
// the prompt, answers it with its echo and the same prompt again. Output after the prompt
// line other than exactly that (blank lines aside) shows that the switch was still
// writing: the line was part of the answer, the next prompt line becomes the one to
// confirm, and the marker sent already confirms it. Command answers (Confirm::Echo) count
// prompt lines only after the command's echo, so that a marker's prompt that arrives late
// stays before the next command's echo and never ends the next answer. One case stays
// ambiguous in principle: a look-alike that is the answer's very last line, directly
// before the real prompt; the answer then ends at the look-alike (that one line is lost),
// and the late marker prompt is skipped as said.
bool TPlinkSession::AnswerEndConfirmed(TAnswerEnd &End, bool Candidate, int MatchIndex, bool Echo, bool &SendMarker)
{
    const qsizetype size = FBuffer.size();
    if (End.Candidate >= 0 && size > End.Candidate) {
        const QStringView after = QStringView(FBuffer).mid(End.Candidate);
        if (after.front().unicode() <= 32 && after.trimmed() == End.CandidateLine)
            return true;
    }
    if (!Candidate || End.Candidate == size)
        return false; // more output that is no prompt line, or nothing new: wait
    if (Echo) {
        // The prompt line must follow a complete echo line (blank lines before it aside).
        const qsizetype lineStart = FBuffer.lastIndexOf(u'\n') + 1;
        if (QStringView(FBuffer).left(lineStart).trimmed().isEmpty())
            return false;
    }
    const QString line = LastLine(FBuffer);
    if (End.MarkerSent) {
        // The real prompt and the marker's answer may come in one piece: the prompt line
        // before the last one, when it is the same and came after the old candidate, ends it.
        qsizetype p = FBuffer.lastIndexOf(u'\n');
        while (p > 0 && FBuffer.at(p - 1).unicode() <= 32)
            --p;
        const qsizetype previous = p > 0 ? FBuffer.lastIndexOf(u'\n', p - 1) + 1 : 0;
        if (p > End.Candidate && QStringView(FBuffer).mid(previous, p - previous).trimmed() == line) {
            End.Candidate = p;
            return true;
        }
    }
    End.Candidate = size;
    End.CandidateLine = line;
    End.MatchIndex = MatchIndex;
    if (!End.MarkerSent) {
        End.MarkerSent = true;
        SendMarker = true;
    }
    return false;
}

TPlinkSession::TWaitResult TPlinkSession::WaitFor(const QList<const QRegularExpression *> &Patterns,
                                                  int TimeoutMs, bool Settle, int EarlyIndex, TConfirm Confirm)
{
    if (!FProcess) // never opened, or closed already
        RaiseExitError(QString(), FParams);
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    TAnswerEnd end;
    std::unique_lock lock(FLock);
    for (;;) {
        const bool exited = FExited;
        if (FOverflow) {
            lock.unlock();
            FTimedOut = true; // no later command may run on this session
            if (FProcess && FProcess->IsStarted())
                FProcess->Terminate();
            Close();
            Log(u"Verbindung getrennt: zu viel Ausgabe ohne Prompt."_s);
            throw ESshError(u"Der Switch sendet mehr als %1 MB Ausgabe, ohne dass ein Prompt folgt – Verbindung "
                            u"beendet."_s.arg(FOutputLimit / (1024 * 1024)));
        }
        // The switch waits at a paging prompt: one blank for each prompt.
        if (FFilter.AwaitingKey() && FFilter.PromptCount() != FAnsweredPrompt) {
            FAnsweredPrompt = FFilter.PromptCount();
            lock.unlock();
            WriteRaw(Cli::MoreAnswer);
            lock.lock();
            continue;
        }
        const QString tail = FBuffer.right(TailLength);

        int matchIndex = -1;
        for (qsizetype i = 0; i < Patterns.size(); ++i) {
            if (Patterns[i]->match(tail).hasMatch()) {
                matchIndex = int(i);
                break;
            }
        }

        const bool candidate = matchIndex >= 0
            && (Confirm == TConfirm::Echo
                || (Confirm == TConfirm::Prompt && matchIndex == EarlyIndex && FParams.EarlySettleMs > 0
                    && IsSwitchPromptLine(LastLine(tail))));
        if (end.Candidate >= 0 && matchIndex >= 0 && !candidate)
            end = TAnswerEnd(); // another question of the login came instead: the line was a look-alike
        if (candidate || end.Candidate >= 0) {
            bool sendMarker = false;
            const bool confirmed = AnswerEndConfirmed(end, candidate, matchIndex, Confirm == TConfirm::Echo, sendMarker);
            if (sendMarker) {
                lock.unlock();
                WriteRaw(u"\r"_s); // the marker: an empty line, not counted in LinesSent
                lock.lock();
            }
            if (confirmed) {
                TWaitResult result;
                result.Text = FBuffer.left(end.Candidate);
                FBuffer.clear();
                result.MatchIndex = end.MatchIndex;
                return result;
            }
            matchIndex = -1; // waits for the marker's answer
        }

        if (matchIndex >= 0 && Settle) {
            // A match followed by more output within the settle time does not count
            // (a banner line that merely looks like a prompt or question).
            const quint64 seen = FReceived;
            FArrived.wait_for(lock, std::chrono::milliseconds(qMax(0, FParams.SettleMs)),
                              [&] { return FReceived != seen || FExited; });
            if (FReceived != seen)
                continue;
        }
        if (matchIndex >= 0) {
            TWaitResult result;
            result.Text = std::exchange(FBuffer, QString());
            result.MatchIndex = matchIndex;
            return result;
        }

        if (FParams.Cancel && FParams.Cancel->IsCancelled())
            throw ESshCancelled(); // Close ends plink without waiting for it
        if (exited) {
            const QString text = FBuffer;
            lock.unlock();
            RaiseExitError(text, FParams);
        }
        const auto now = Clock::now();
        if (now > deadline) {
            const QString message = FBuffer.trimmed().isEmpty()
                ? u"Zeitüberschreitung beim Warten auf den Switch (keine Ausgabe)."_s
                : u"Zeitüberschreitung beim Warten auf den Switch. Letzte Ausgabe:\r\n"_s
                    + RemoveSecrets(FBuffer.right(TailLength), {FParams.Password, FParams.EnablePassword});
            lock.unlock();
            AbandonAfterTimeout();
            throw ESshError(message);
        }

        const quint64 seen = FReceived;
        FArrived.wait_until(lock, std::min(now + PollInterval, deadline + 1ms),
                            [&] { return FReceived != seen || FExited; });
    }
}

// Compares the fingerprint in plink's question with the stored one and answers the question in
// every case; the two refusals also raise EHostKeyUnknown, carrying the fingerprint seen.
void TPlinkSession::ConfirmHostKey(const QString &Text)
{
    const QString seen = FirstFingerprint(Text);
    const QString stored = FirstFingerprint(FParams.HostKey);
    // A stored value without a "SHA256:" fingerprint counts as none stored.
    if (stored.isEmpty()) {
        SendLine(Cli::HostKeyReject);
        throw EHostKeyUnknown(MsgHostKeyUnknown(), seen, false);
    }
    // A question that shows no fingerprint is treated like a different key, since there is nothing
    // to compare.
    if (seen.isEmpty() || seen != stored) {
        SendLine(Cli::HostKeyReject);
        throw EHostKeyUnknown(MsgHostKeyOther(), seen, true, stored);
    }
    Log(u"Hostkey geprüft: "_s + seen);
    SendLine(Cli::HostKeyAccept);
}

void TPlinkSession::Open()
{
    static const QRegularExpression promptRe(Cli::PromptPattern);
    static const QRegularExpression userRe(Cli::UserQuestionPattern);
    static const QRegularExpression passwordRe(Cli::PasswordQuestionPattern);
    static const QRegularExpression questionRe(Cli::HostKeyQuestionPattern);

    StartProcess();

    // Login: answer the in-band questions until a prompt shows.
    QString text;
    bool prompted = false;
    for (int wait = 0; wait < LoginWaits && !prompted; ++wait) {
        const TWaitResult r = WaitFor({&promptRe, &userRe, &passwordRe, &questionRe}, FParams.Timeouts.LoginMs, true, 0,
                                        TConfirm::Prompt);
        text = r.Text;
        switch (r.MatchIndex) {
        case 0:
            prompted = true;
            break;
        case 1:
            SendLine(FParams.User);
            break;
        case 2:
            SendLine(FParams.Password);
            break;
        case 3:
            ConfirmHostKey(text);
            break;
        }
    }
    if (!prompted)
        throw ESshError(u"Anmeldung am CLI fehlgeschlagen."_s);

    QString prompt = LastLine(text);
    if (prompt.endsWith(u'>')) {
        SendLine(Cli::Enable);
        for (int wait = 0; wait < EnableWaits; ++wait) {
            const TWaitResult r = WaitFor({&promptRe, &userRe, &passwordRe}, FParams.Timeouts.EnableMs, false);
            text = r.Text;
            if (r.MatchIndex == 0)
                break;
            if (r.MatchIndex == 1)
                SendLine(FParams.User);
            else
                SendLine(FParams.EnablePassword.isEmpty() ? FParams.Password : FParams.EnablePassword);
        }
        prompt = LastLine(text);
        if (!prompt.endsWith(u'#'))
            throw ESshError(u"Enable fehlgeschlagen - Enable-Passwort prüfen."_s);
    }

    FPrompt = prompt;
    FPromptRe = QRegularExpression(PromptPatternFor(prompt));
    FPromptRe.optimize();
    Log(u"Verbunden, Prompt: "_s + RemoveSecrets(prompt, {FParams.Password, FParams.EnablePassword}));
    Execute(Cli::SkipPageDisplay, FParams.Timeouts.SkipPageDisplayMs);
}

QString TPlinkSession::WithoutSecrets(const QString &Text) const
{
    return RemoveSecrets(Text, {FParams.Password, FParams.EnablePassword});
}

QString TPlinkSession::Execute(const QString &Command, int TimeoutMs)
{
    if (FTimedOut)
        throw ESshError(u"Die Verbindung zum Switch wurde nach einer Zeitüberschreitung getrennt; "
                        u"\"%1\" wurde nicht ausgeführt."_s.arg(Command));
    SendLine(Command);
    const TWaitResult r = WaitFor({&FPromptRe}, TimeoutMs, false, -1, TConfirm::Echo);
    return StripEchoAndPrompt(r.Text);
}

void TPlinkSession::AbandonAfterTimeout()
{
    // The switch may still be writing the late answer; no later command may receive it as
    // its own, so the connection ends here instead of waiting for the prompt.
    FTimedOut = true;
    // Killing plink first keeps Close from sending "exit" and from waiting out CloseWaitMs. FLock
    // must not be held here.
    if (FProcess && FProcess->IsStarted())
        FProcess->Terminate();
    Close();
    Log(u"Verbindung nach Zeitüberschreitung getrennt."_s);
}

// Ends plink, then the reader, then frees the process. The order matters because ReaderLoop uses
// FProcess until it is joined. A second call finds neither process nor thread and does nothing.
void TPlinkSession::Close()
{
    if (FProcess && FProcess->IsStarted()) {
        bool exited;
        {
            std::lock_guard guard(FLock);
            exited = FExited;
        }
        const bool cancelled = FParams.Cancel && FParams.Cancel->IsCancelled();
        // Repeated because one "exit" may leave just the current CLI mode. After a cancel nothing
        // is sent.
        if (!exited && !cancelled && !FProcess->HasExited())
            for (int i = 0; i < Cli::ExitRepeats; ++i)
                SendLine(Cli::Exit);
        // The cancel is tested first, so a cancelled session skips the wait; otherwise plink gets
        // up to 2000 ms to end by itself.
        if (cancelled || !FProcess->WaitForExit(CloseWaitMs))
            FProcess->Terminate();
        FProcess->CloseInput();
    }
    if (FReader.joinable()) {
        // plink has ended or been killed; the read is cancelled in case something else
        // still holds the output pipe open.
        FProcess->CancelRead();
        FReader.join();
    }
    FProcess.reset();
}

} // namespace Kelmar
