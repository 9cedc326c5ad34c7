// TStackRoundTrip: a stack's round trip around its plan, for every front end (the window and
// talmero-cli). It loads a stack's stored state and plans, stores what a switch read gave,
// knows the host key that holds for an address, the SSH parameters and the readiness of a
// stack, the options of the checks before an apply and the VLAN names of the site, previews
// all stacks (text included), runs an apply under the stack's apply lock and completes it:
// the plans the switch now holds are done, every other plan stays (a colleague's merged in
// meanwhile included), the new configuration and status are stored. The front ends keep only
// their own part: widgets and questions, or arguments, JSON and exit codes.
//
// Files: stackroundtrip.cpp (stored state, readings, logins, host keys, readiness, checks),
// stackroundtrip_preview.cpp (all stacks), stackroundtrip_apply.cpp (apply and completion).
#pragma once

#include "core/applychecks.h"
#include "plan/grouprule.h"
#include "plan/stackplan.h"
#include "settings/appsettings.h"
#include "settings/secretbinding.h"
#include "sites/sitemerge.h"
#include "sites/sitemodel.h"
#include "sites/stacklogin.h"
#include "sites/stackapplylock.h"
#include "ssh/applytoswitch.h"
#include "ssh/stackread.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Kelmar {

// The parsed state of a stack (null: none to be had); a front end may cache it.
using TStackStateOf = std::function<const TSwitchState *(const TSiteStack &)>;

// One stack of an all-stacks preview.
struct TStackPreviewEntry {
    enum TKind { NotRead, Unchanged, Changes, Errors };
    QString StackId;
    QString Name;
    TKind Kind = NotRead;
    bool Planned = false;    // NotRead: the stack has plans that cannot be previewed
    TDesiredState Desired;   // what the preview planned
    TPreview Preview;
    QString NotReady;        // Changes: why "Anwenden – alle Stacks" would skip it; empty: ready
};

// The preview of every stack of a site, in the site's order, and its text.
struct TSitePreview {
    QList<TStackPreviewEntry> Stacks;
    QStringList Lines; // the log's and the preview pane's text, line by line
    int Ready = 0;
    int Skipped = 0;
    int Failed = 0;
    int Commands = 0;
    int Warnings = 0;
    int Errors = 0;
};

// One apply of one stack, built on the front end's thread, run on any thread.
struct TStackApplyJob {
    QString StackId;
    QString Name;
    QString SiteFile;   // beside it lies the stack's apply lock; empty: no lock (a site never saved)
    QString RecordFile; // the site's change record; empty: none
    TSshParams P;
    QList<TDesiredPort> Desired;
    QList<TVlanSpec> Specs;
    QString Cmds;       // CommandText of the preview's command lines
    QString BaseConfig; // the configuration the preview was built from
    bool WriteMem = false;
    QString Via;        // how the change record names the way ("Fenster", "Alle Stacks", "Kommandozeile")
    QString BackupDir;  // the folder of the backup file
};

// What an apply run hands to its completion: the result and the held apply lock, which the
// completion releases by dropping it.
struct TStackApplyRun {
    TApplyResult Result;
    std::shared_ptr<TStackApplyLock> Lock;
};

// What the completion stored.
struct TApplyCompletion {
    QString Source;         // where the stored configuration came from, as the window shows it
    bool StatusRead = true; // false: the status of before stays (with its time)
};

// How the save after an apply ended, for the report.
struct TAppliedSave {
    bool Saved = true;
    QString Problem;          // why not: the conflicts or the file error
    TSiteSaveOutcome Outcome; // the merging save's outcome (what was merged in)
};

class TStackRoundTrip {
public:
    TStackRoundTrip(TSite &Site, TSettingsFile &Settings);

    TSite &Site() const { return FSite; }

    // ---------------------------------------------------------------- stored state
    // The stack's stored configuration with its stored status; null without a configuration
    // or when it cannot be read (Problem says why, when given).
    static std::unique_ptr<TSwitchState> StoredState(const TSiteStack &Stack, QString *Problem = nullptr);
    // The stored state as a plan with the stack's stored plans and the group rule over them;
    // without a state when there is none (Problem says why).
    std::unique_ptr<TStackPlan> StoredPlan(const TSiteStack &Stack, QString *Problem) const;
    // True when the stack has planned changes or ports of a configured group.
    bool HasPlans(const TSiteStack &Stack) const;
    // The names of the VLANs the site's other stacks hold (names that break the name rule are
    // not carried over), then those Own plans (they win). StateOf gives a stack's state.
    QHash<int, QString> VlanNames(const TSiteStack *Own, const QMap<int, TVlanPlan> &OwnPlans,
                                  const TStackStateOf &StateOf) const;

    // ---------------------------------------------------------------- readings
    // "Switch <host>, dd.MM.yyyy hh:mm" (AfterChange: "Switch <host> (nach Änderung, ...)").
    static QString ReadSource(const QString &Host, TDateTime Time, bool AfterChange = false);
    // Stores a whole read of the stack (with its device tables when WithDevices); returns the
    // source text stored.
    static QString StoreRead(TSiteStack &Stack, const QString &Host, const TStackRead &Read, bool WithDevices = true);
    // "Datei <name>, dd.MM.yyyy hh:mm", with Offline noting that an apply reads the switch anew.
    static QString FileSource(const QString &FileName, TDateTime Time, bool Offline);
    // Stores a configuration loaded from a file with its Source; the status and device tables
    // read before belong to another configuration and are dropped.
    static void StoreConfigFile(TSiteStack &Stack, const QString &ConfigText, const QString &Source);
    // Stores a status query's port status and device tables; returns its time.
    static TDateTime StoreStatus(TSiteStack &Stack, const TStatusRead &Read);

    // ---------------------------------------------------------------- logins and host keys
    // The login that applies to the stack with the passwords the settings hold for it, when
    // their binding (settings/secretbinding.h) names what the stack names now at Host (empty:
    // its stored address); otherwise without any stored password: a stored password never goes
    // to an address, port or host key it was not stored for.
    TStackLogin LoginOf(const TSiteStack &Stack, const QString &Host = {}) const;
    // The login with whatever passwords are stored, bound or not: only to describe it (which
    // login, password or not), never to connect with.
    TStackLogin StoredLoginOf(const TSiteStack &Stack) const;
    // The id the passwords of the stack's login are kept under: the stack's or its site's.
    QString HolderOf(const TSiteStack &Stack) const;
    // What the stack names now at Host (empty: its stored address): address, SSH port and the
    // host key confirmed for that address.
    static TSecretBinding BindingOf(const TSiteStack &Stack, const QString &Host = {});
    // The binding check of the stored passwords of the stack's login at Host.
    TBindingCheck CheckLogin(const TSiteStack &Stack, const QString &Host = {}) const;
    // Binds the stored passwords of the stack's login to what the stack names now at Host: after
    // the user's "Ja" to BindingQuestion, or when the password was given for this stack.
    void BindLogin(const TSiteStack &Stack, const QString &Host = {}) const;
    // The user typed Host as the stack's address: the binding follows that address only. The
    // port stays as bound (the address row does not show it) and no host key is taken from
    // the site file (the bound one stays, or none); what else the file changed is still asked.
    void BindTypedHost(const TSiteStack &Stack, const QString &Host) const;
    // A password of HolderId was typed or stored while Shown (may be null) was in view at
    // ShownHost: Shown is bound to what it names now; every other stack using that login is
    // bound too, unless its earlier binding names other values (that change is still asked
    // at its next connection: typing a password must not bless a site file pointed elsewhere).
    void BindEntered(const QString &HolderId, const TSiteStack *Shown, const QString &ShownHost = {}) const;
    // The user confirmed the first host key of the stack at Host (the host-key question, or
    // --accept-host-key): a binding stored while no key was known, for this same address and
    // port, is completed with that key. A key that replaces another never re-binds.
    void CompleteBinding(const TSiteStack &Stack, const QString &Host = {}) const;
    // The SSH parameters of the stack at Host (as typed, or the stored address) with Login.
    TSshParams SshParamsOf(const TSiteStack &Stack, const QString &Host, const TStackLogin &Login) const;
    // The host key stored for the stack when it was confirmed for Host (or for no address yet).
    static QString HostKeyOf(const TSiteStack &Stack, const QString &Host);
    // True when the stack holds a key confirmed for exactly Host.
    static bool HostKeyConfirmed(const TSiteStack &Stack, const QString &Host);
    // Stores Key as the stack's confirmed key for Host (nothing when Key is empty).
    static void KeepHostKey(TSiteStack &Stack, const QString &Host, const QString &Key);
    // Takes the stack's key back: the next connection shows the switch's key to confirm.
    static void ForgetHostKey(TSiteStack &Stack);
    // A key stored without its address (older files) belongs to Host from now on. Returns the
    // note to log when the stored key was confirmed for another address (it is asked anew).
    static QString BindHostKey(TSiteStack &Stack, const QString &Host);
    // Why Host cannot be connected to ("host:port" is refused: plink would take it as a name);
    // empty when it can.
    static QString HostProblem(const QString &Host);
    // Why the stack cannot be contacted with P and Login (address, login, passwords, with
    // NeedConfirmedKey a host key confirmed for its address); empty when it is ready.
    static QString NotReadyReason(const TSiteStack &Stack, const TSshParams &P, const TStackLogin &Login,
                                  bool NeedConfirmedKey);

    // ---------------------------------------------------------------- checks
    // The checks' options for a stack at Host with the uplinks Hints.
    TApplyCheckOptions CheckOptions(const QString &Host, const TUplinkHints &Hints) const;
    // The checks' options of a stored stack: its address and the uplinks of its stored device
    // tables (tables that cannot be read are told to Log and left out).
    TApplyCheckOptions CheckOptionsOf(const TSiteStack &Stack, const TLogProc &Log) const;

    // ---------------------------------------------------------------- all stacks (stackroundtrip_preview.cpp)
    // Previews every stack of the site from its state (StateOf), with the site's VLAN names,
    // CheckOf's options and Ready's readiness (empty: ready) for stacks with changes.
    TSitePreview PreviewAll(const TStackStateOf &StateOf, const QHash<int, QString> &Names,
                            const std::function<TApplyCheckOptions(const TSiteStack &)> &CheckOf,
                            const std::function<QString(const TSiteStack &)> &NotReady) const;

    // ---------------------------------------------------------------- apply (stackroundtrip_apply.cpp)
    // A job for the stack with its stored configuration as the base of the stale check.
    TStackApplyJob ApplyJob(const TSiteStack &Stack, const TSshParams &P, const QList<TDesiredPort> &Desired,
                            const QList<TVlanSpec> &Specs, const QStringList &Commands, bool WriteMem,
                            const QString &Via) const;
    // Completes an applied job on its stack: the configuration (and status, when read) after
    // the change stored, the plans the switch now holds done, every other plan kept. The site
    // is not saved here: the front end saves it through the merging save.
    static TApplyCompletion CompleteApply(TSiteStack &Stack, const TStackApplyJob &Job, TApplyResult &Result);
    // The merging save with nobody to ask (a true conflict saves nothing), as after an apply
    // of talmero-cli.
    TAppliedSave SaveUnattended() const;

private:
    TSite &FSite;
    TSettingsFile &FSettings;
};

// Runs Job on the calling thread (a worker): takes the stack's apply lock first (a second
// apply of the stack is refused at once with EStackBusy, before anything is sent), then the
// checked apply sequence with its backup (handed to OnBackup) and change record. The lock is
// handed on with the result and held until the completion drops it; it is released when the
// apply raises. The stale rule: the switch must still hold the configuration the preview was
// built from (Job.BaseConfig), and planning against it must give the previewed commands.
TStackApplyRun RunStackApply(const TStackApplyJob &Job, const std::function<void(const TConfigBackup &)> &OnBackup,
                             const TLogProc &Log, TApplyTrace *Trace = nullptr);

// The report of an applied change whose site could not be saved afterwards: applied and
// verified on the switch, saved with "write memory" or not, the backup, and that the site
// file does not yet hold the new configuration (the next read brings it in step).
QString AppliedNotSavedMessage(const QString &StackName, bool WriteMemSaved, const QString &BackupFile,
                               const QString &Problem);

} // namespace Kelmar
