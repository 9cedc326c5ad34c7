// The program's only link to a switch: PuTTY's plink run as a child process. The session
// logs in (SSH password or in-band prompts), enters privileged mode, switches paging off
// and runs one command at a time, returning its output without echo and prompt.
// plink's failure texts become German messages (ESshError, EHostKeyUnknown).
#pragma once

#include "core/switchcli.h"
#include "core/terminalfilter.h"
#include "ssh/actionsteps.h"
#include "ssh/canceltoken.h"
#include "ssh/ssherror.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Kelmar {

class TChildProcess;

// How long the session waits for the switch (and plink) before it gives up, in milliseconds.
// The defaults are those the switch needs for a large stack (core/switchcli.h).
struct TSshTimeouts {
    int LoginMs = Cli::LoginTimeoutMs;                     // each wait of the login
    int EnableMs = Cli::EnableTimeoutMs;                   // each wait after "enable"
    int SkipPageDisplayMs = Cli::SkipPageDisplayTimeoutMs;
    int ShowRunningConfigMs = Cli::ShowRunningConfigTimeoutMs;
    int ShowInterfacesBriefMs = Cli::ShowInterfacesBriefTimeoutMs;
    int ConfigCommandMs = Cli::ConfigCommandTimeoutMs;     // "configure terminal", every line, "end"
    int WriteMemoryMs = Cli::WriteMemoryTimeoutMs;
    int ShowMacAddressMs = Cli::ShowMacAddressTimeoutMs;
    int ShowArpMs = Cli::ShowArpTimeoutMs;
    int ShowLldpMs = Cli::ShowLldpTimeoutMs;
    int HostKeyProbeMs = Cli::HostKeyProbeTimeoutMs;       // ProbeHostKey's whole run
};

// Everything needed to reach one stack.
struct TSshParams {
    QString PlinkPath;      // full path of plink
    QString Host;           // switch address (name or IP)
    int Port = 22;          // SSH port
    QString User;           // login user
    QString Password;       // login password
    QString EnablePassword; // password for "enable"; empty = use Password
    QString HostKey;        // stored host key fingerprint ("SHA256:..."); empty = none stored
    QString KeyFile;        // private key for the login (plink -i; "~/" allowed); empty = none
    QString KeyCacheDir;    // where OpenSSH keys converted for plink are kept (the user's own folder)
    bool UseAgent = false;  // plink may take keys from the SSH agent / Pageant; otherwise -noagent
    bool SiteLogin = false; // the login is the site's (named in the log, never the secret)
    // Quiet time after a login prompt or question before it counts: a banner that merely
    // looks like one is followed by more output within it.
    int SettleMs = 700;
    // Above 0: a login prompt line of the switch's own shape (IsSwitchPromptLine) counts as
    // soon as the marker exchange confirms it (see TPlinkSession::Execute), without a quiet
    // time; 0 or less: it waits SettleMs like every other login match.
    int EarlySettleMs = 100;
    std::shared_ptr<TCancelToken> Cancel; // the user's cancel; none: the action runs to its end
    TStepProc Steps;                      // told of each step of the action (a progress display); may be empty
    TSshTimeouts Timeouts;
};

// Receives one log line; may be empty (no logging). Called on the thread that drives the session.
using TLogProc = std::function<void(const QString &)>;

// Refuses values that would make an unsafe or broken plink command line; raises ESshError
// naming the field. Nothing is started.
void CheckSshParams(const TSshParams &Params);

// The one rule for passwords, asked where a password is entered and again by CheckSshParams
// before connecting. Why the password cannot be used, as a German message naming the login
// or the enable password; empty when it can be used. A line break or another control
// character would end the answer early and send the rest as command lines; the login
// password also must not hold a double quote (it cannot be passed on plink's command line).
QString PasswordProblem(const QString &Password, bool Enable);

// How the login is named in the log: "Login: " with "Standort, " for a site's login, then
// "Schlüssel <file>", "Passwort" or "SSH-Agent", and "+ SSH-Agent" when the agent may help.
QString LoginLogLine(const TSshParams &Params);

// plink's options of the login besides user and password file: "-i <file>" for a key and
// "-noagent" unless the agent may be used. KeyForPlink is the file plink reads (a converted
// copy of an OpenSSH key).
QStringList LoginArguments(const TSshParams &Params, const QString &KeyForPlink);

// "plink" beside the program if it exists, else the plink found on PATH, else the path
// beside the program.
QString DefaultPlinkPath();

// Asks the switch for its host key without logging in; the fingerprint or empty.
QString ProbeHostKey(const TSshParams &Params);

class TPlinkSession {
public:
    TPlinkSession(const TSshParams &Params, TLogProc LogProc);
    ~TPlinkSession();

    TPlinkSession(const TPlinkSession &) = delete;
    TPlinkSession &operator=(const TPlinkSession &) = delete;

    // Starts plink, logs in, enters privileged mode, prepares the prompt pattern and
    // switches paging off. Every error passes on; the object is then only closed.
    void Open();
    // Runs one command and returns its output without the echoed command and the prompt.
    // The answer ends at a prompt line only when nothing else can be meant: after the prompt
    // line the session sends one empty line (the marker) and takes the end as confirmed when
    // the switch answers with exactly that line's echo and the same prompt again; any other
    // output shows the prompt line was part of the answer, and reading goes on to the next
    // prompt line. Prompt lines count only after the command's echo. Markers are not counted
    // in LinesSent. After a time-out the session is closed: every later command raises ESshError unsent.
    QString Execute(const QString &Command, int TimeoutMs);
    // Text built from the switch's answers without this session's passwords, for messages
    // and the log.
    QString WithoutSecrets(const QString &Text) const;
    // Ends the connection; safe to call more than once.
    void Close();

    // The prompt seen after login (such as "ICX7450-STACK#").
    QString Prompt() const { return FPrompt; }
    // Number of lines sent to plink so far (commands, answers, "exit"), passwords included
    // only as a count.
    int LinesSent() const { return FLinesSent; }
    // At most this many characters of output may wait for a prompt (one command's answer, or
    // the login); past it the session ends with ESshError. Far above any real configuration.
    static constexpr qsizetype DefaultOutputLimit = qsizetype(64) * 1024 * 1024;
    void SetOutputLimit(qsizetype Chars) { FOutputLimit = Chars; }
    // Process id of plink while it runs, otherwise -1.
    qint64 ProcessId() const;

    // Building blocks of the session, public so they can be checked on their own.
    // Removes terminal control sequences, carriage returns, NUL and backspace characters and
    // paging prompts (TTerminalFilter over one piece; the session keeps one filter across pieces).
    static QString CleanOutput(const QString &Piece);
    // The last line of Text, control characters and blanks trimmed.
    static QString LastLine(const QString &Text);
    // Whether Line has the shape of a switch prompt: an optional "SSH@", a host name (letters,
    // digits, ".", "-", "_"), an optional mode in parentheses, then ">" or "#". Lines of
    // banners such as "#####" or a sentence ending in ">" do not.
    static bool IsSwitchPromptLine(const QString &Line);
    // The pattern that recognises the prompt P in every configuration mode.
    static QString PromptPatternFor(const QString &P);
    // The command's output inside Out: without the echoed first line (blank lines before it
    // skipped) and the prompt line.
    static QString StripEchoAndPrompt(const QString &Out);
    // Classifies plink's last output after it ended and raises the matching error.
    // ProbeHostKey is asked only for a "manually configured" key mismatch.
    [[noreturn]] static void RaiseExitError(const QString &Text, const TSshParams &Params);

private:
    struct TWaitResult {
        QString Text;
        int MatchIndex = -1;
    };
    // Which prompt matches WaitFor confirms by the marker exchange before they count.
    enum class TConfirm {
        None,
        Prompt, // the login: a match of EarlyIndex whose last line is a switch prompt line
        Echo,   // a command's answer: every prompt line after the command's echo
    };
    // How far the confirmation of an answer's end has come.
    struct TAnswerEnd {
        qsizetype Candidate = -1; // the output's length when it ended in the prompt line to confirm
        QString CandidateLine;    // that prompt line, trimmed
        int MatchIndex = -1;      // the pattern that matched it
        bool MarkerSent = false;  // the one marker of this wait has been sent
    };

    void Log(const QString &Line) const;
    void StartProcess();
    void ReaderLoop();
    void AppendOutput(const QString &Piece);
    void WriteRaw(const QString &Text);
    void SendLine(const QString &Text);
    // Settle: a match counts only after the quiet time. Confirm: matches confirmed by the
    // marker exchange instead (AnswerEndConfirmed); EarlyIndex names the pattern of the prompt.
    TWaitResult WaitFor(const QList<const QRegularExpression *> &Patterns, int TimeoutMs, bool Settle,
                        int EarlyIndex = -1, TConfirm Confirm = TConfirm::None);
    // Under FLock: whether the candidate prompt line of End is confirmed by the output after it.
    // Candidate: the output ends in a prompt line matched by pattern MatchIndex, which becomes
    // the candidate when none is pending (Echo: only after a complete echo line). SendMarker
    // is set when the marker is to be sent now.
    bool AnswerEndConfirmed(TAnswerEnd &End, bool Candidate, int MatchIndex, bool Echo, bool &SendMarker);
    void ConfirmHostKey(const QString &Text);
    void AbandonAfterTimeout();

    TSshParams FParams;
    TLogProc FLog;
    std::unique_ptr<TChildProcess> FProcess;
    std::thread FReader;
    mutable std::mutex FLock;           // guards FBuffer, FReceived and FExited
    std::condition_variable FArrived;   // signalled on new output and when the output ends
    QString FBuffer;                    // output received and not yet consumed
    quint64 FReceived = 0;              // grows with every piece of output appended
    bool FExited = false;               // the output pipe has ended (plink has exited)
    TTerminalFilter FFilter;            // the output's control sequences and paging prompts
    int FAnsweredPrompt = 0;            // the paging prompt (FFilter's count) answered last
    qsizetype FOutputLimit = DefaultOutputLimit;
    bool FOverflow = false;             // more output than FOutputLimit waited for a prompt
    QRegularExpression FPromptRe;       // the switch prompt after login
    QString FPrompt;
    int FLinesSent = 0;
    bool FTimedOut = false;             // a wait timed out; the connection has been ended
};

} // namespace Kelmar
