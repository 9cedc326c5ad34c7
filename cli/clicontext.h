// What every command of talmero-cli shares: its options, the settings with the per-user
// passwords, the site and stacks it works on, the SSH parameters of a stack, the output
// (JSON or text on stdout, messages on stderr) and the exit code of the run.
#pragma once

#include "cli/cli.h"
#include "core/errors.h"
#include "plan/stackplan.h"
#include "plan/stackroundtrip.h"
#include "settings/appsettings.h"
#include "sites/sitemodel.h"
#include "ssh/plinksession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace Kelmar {

// A usage error: exit code 64.
class ECliUsage : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

// A refusal of the whole run: exit code 1.
class ECliRefused : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

struct TCliOptions {
    QString Command;
    QString Site;
    QString Stack;
    bool AllStacks = false;
    bool Json = false;
    bool NoDevices = false;
    bool Yes = false;
    bool AcceptWarnings = false; // apply stacks whose preview has warnings
    bool WriteMemory = false;
    bool PasswordStdin = false;
    bool Verbose = false;
    QString PortsFile;
    QString VlansFile;
    QString AcceptHostKey;
    int Sessions = 0; // --sessions: stacks talked to at once; 0: the setting "Gleichzeitige Verbindungen"
};

// Parses the arguments after the program name; raises ECliUsage. "--help" sets Command "help".
TCliOptions ParseCliArgs(const QStringList &Args);

class TCliContext {
public:
    explicit TCliContext(TCliOptions Options);

    const TCliOptions &Options() const { return FOptions; }
    TSettingsFile &Settings() { return FSettings; }

    // The site folder of the settings.
    QString SitesDir() const;
    // Loads the site named by --site (its name, id or file name); raises ECliRefused.
    TSite &LoadSite();
    TSite &Site() { return *FSite; }
    // The stacks named by --stack or all of the site with --all-stacks; without either, Whole
    // decides: all stacks, or a usage error. Raises ECliRefused for an unknown stack.
    QList<TSiteStack *> SelectedStacks(bool WholeByDefault);
    // Saves the site through the merging save; a true conflict raises ECliRefused.
    void SaveSite();
    // The round trip of the loaded site's stacks (plan/stackroundtrip.h).
    TStackRoundTrip &Trip() { return *FTrip; }
    // How many stacks are talked to at once: --sessions, else the setting.
    int Sessions() const;

    // The stack's stored state as a plan (TStackRoundTrip::StoredPlan); Problem says why there
    // is no state, in the command line's words.
    std::unique_ptr<TStackPlan> PlanOf(TSiteStack &Stack, QString *Problem);
    // The checks' options of the stack (its address and the uplinks of its device tables).
    TApplyCheckOptions CheckOptionsOf(const TSiteStack &Stack);

    // The SSH parameters of the stack; empty Reason when it is ready to connect, otherwise why
    // not (no address, no user, no password, a password that cannot be used). Unbound: the
    // stored password is bound to other connection data and no password was given anew
    // (Reason is BindingRefusal's text; the stack ends with CliUnbound).
    TSshParams SshParamsOf(const TSiteStack &Stack, QString &Reason, bool &Unbound);
    // The passwords given for this run: --password-stdin's lines, else asked on the terminal
    // without echo (the enable password too when AskEnable). False when none was given.
    bool GivenPasswords(const QString &Who, bool AskEnable, QString &Password, QString &Enable);
    // Stores the host key confirmed with --accept-host-key after a successful connection.
    void KeepAcceptedHostKey(TSiteStack &Stack, const TSshParams &P);
    // The message of a failed connection: a host key refusal with the fingerprint and how to
    // confirm it.
    static QString HostKeyMessage(const EHostKeyUnknown &E);

    // Messages on stderr, through the screen filter (names from a site file or a switch may
    // hold control characters and escape sequences).
    void Message(const QString &Text) const;
    // One line of text output on stdout (not with --json); it never holds a tab or a line
    // break of its own.
    void Out(const QString &Line) const;
    // One tab-separated line of fields: each field filtered so that it holds no tab or line
    // break, so a script reads exactly these fields.
    void Out(const QStringList &Fields) const;
    // The JSON document of the run on stdout.
    void OutJson(const QJsonObject &Document);
    // With --json, when no document was written yet: one naming the error and the exit code.
    void OutJsonError(const QString &Command, const QString &Error);

    // The exit code so far, raised to Code by severity (Failed > NotSaved > Refused > Differences > Done).
    void Raise(int Code);
    int ExitCode() const { return FExit; }

private:
    void ReadStdinPasswords();

    TCliOptions FOptions;
    TSettingsFile FSettings;
    std::unique_ptr<TSite> FSite;
    std::unique_ptr<TStackRoundTrip> FTrip;
    bool FStdinRead = false;
    bool FJsonWritten = false;
    std::optional<QString> FStdinPassword;
    QString FStdinEnable;
    QHash<QString, QString> FPrompted; // login holder -> password typed at the prompt
    int FExit = CliDone;
};

// "1/1/5", "lag3".
QString PortJson(TPortKey Port);
// A port row's current and planned values: port, untagged, tagged, name and the planned three.
QJsonObject PortRowJson(const TPortRow &Row);
QJsonArray VlanArray(const TVlanIds &Vids);

// The commands (clicommands.cpp: offline; cliswitch.cpp: over SSH).
void CliSites(TCliContext &C);
void CliShow(TCliContext &C);
void CliPlan(TCliContext &C);
void CliPreview(TCliContext &C);
void CliRead(TCliContext &C);
void CliDrift(TCliContext &C);
void CliApply(TCliContext &C);
// clilogin.cpp: stores a stack's password as the window does, bound to what the stack names now.
void CliLogin(TCliContext &C);

} // namespace Kelmar
