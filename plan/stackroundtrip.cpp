// A stack's round trip: stored state and plans, readings, logins and host keys, readiness and
// the options of the checks.
#include "plan/stackroundtrip.h"

#include "core/errors.h"
#include "core/namerules.h"
#include "core/runningconfig.h"
#include "devices/devicereaders.h"
#include "devices/uplinkhints.h"
#include "sites/stackreading.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Works on one site and its settings file, both held by reference, so they must outlive this
// object. Stored texts become a plan in steps: StoredState parses the kept configuration, and
// StoredPlan lays the pending plans and then the group rule over it. In the other direction each
// Store method fills a TStackReading and hands it to StoreReading. For a connection, LoginOf picks
// a login through a binding of address, port and host key, SshParamsOf turns it into parameters
// and NotReadyReason judges them.
TStackRoundTrip::TStackRoundTrip(TSite &Site, TSettingsFile &Settings) : FSite(Site), FSettings(Settings) {}

// ---------------------------------------------------------------- stored state

std::unique_ptr<TSwitchState> TStackRoundTrip::StoredState(const TSiteStack &Stack, QString *Problem)
{
    if (Stack.ConfigText.isEmpty()) {
        if (Problem)
            *Problem = u"noch keine Konfiguration gelesen"_s;
        return nullptr;
    }
    try {
        std::unique_ptr<TSwitchState> state = ParseRunningConfig(Stack.ConfigText);
        // The status is optional and laid over the parsed configuration. An exception it raises
        // ends in the same handlers as one from the configuration, so the caller then gets no
        // state at all.
        if (!Stack.StatusText.isEmpty())
            state->ApplyInterfacesBrief(Stack.StatusText);
        return state;
    } catch (const EKelmarError &e) {
        if (Problem)
            *Problem = u"gespeicherte Konfiguration nicht lesbar: "_s + e.Message();
    } catch (const std::exception &e) {
        if (Problem)
            *Problem = u"gespeicherte Konfiguration nicht lesbar: "_s + QString::fromUtf8(e.what());
    }
    return nullptr;
}

std::unique_ptr<TStackPlan> TStackRoundTrip::StoredPlan(const TSiteStack &Stack, QString *Problem) const
{
    // Made before the state is known, so the caller gets a plan object even on failure and must
    // not take a non-null pointer as proof of a state.
    auto plan = std::make_unique<TStackPlan>();
    std::unique_ptr<TSwitchState> state = StoredState(Stack, Problem);
    if (!state)
        return plan;
    plan->SetSite(&FSite, Stack.Id);
    plan->Show(std::move(state), false);
    // Pending plans go in before the group rule, because the name lookup passed to that rule reads
    // plan->Vlans() and should see the planned VLANs too.
    plan->ApplyPending(Stack.PendingPorts, Stack.PendingVlans);
    plan->ApplyGroups([this, &Stack, &plan] {
        // Owns the one state parsed last. The pointer handed to VlanNames dies when the next stack
        // is parsed, which is enough because VlanNames finishes with one stack before asking for
        // the next.
        std::unique_ptr<TSwitchState> parsed;
        return VlanNames(&Stack, plan->Vlans(), [&parsed](const TSiteStack &Other) {
            parsed = StoredState(Other);
            return parsed.get();
        });
    });
    return plan;
}

bool TStackRoundTrip::HasPlans(const TSiteStack &Stack) const
{
    if (!Stack.PendingPorts.isEmpty() || !Stack.PendingVlans.isEmpty())
        return true;
    // Group ports count as plans even with nothing pending. A group that is not configured, or has
    // no ports on this stack, does not. No configuration is parsed for this answer.
    for (const auto &group : FSite.Groups)
        if (group->Configured() && !group->PortsOn(Stack.Id).isEmpty())
            return true;
    return false;
}

QHash<int, QString> TStackRoundTrip::VlanNames(const TSiteStack *Own, const QMap<int, TVlanPlan> &OwnPlans,
                                               const TStackStateOf &StateOf) const
{
    // Among the other stacks the first usable name in site order stays: if the first calls VLAN 20
    // "Voice" and the second "Phones", the result is "Voice". An empty or rule-breaking name does
    // not take the place, so a later stack can still supply one.
    QHash<int, QString> names;
    for (const auto &stack : FSite.Stacks) {
        if (stack.get() == Own)
            continue;
        const TSwitchState *state = StateOf(*stack);
        if (!state)
            continue;
        // A name another switch holds that breaks the name rule is not carried over: the
        // VLAN is created without it rather than the plan being refused.
        for (auto it = state->Vlans.cbegin(); it != state->Vlans.cend(); ++it)
            if (!it->Name.isEmpty() && !names.contains(it.key()) && VlanNameProblem(it->Name).isEmpty())
                names.insert(it.key(), it->Name);
    }
    // Runs last because insert replaces an existing entry: an own plan naming VLAN 20 "Office"
    // overrides "Voice" from another stack. A plan marked Delete or without a name leaves the
    // other stack's name standing.
    for (const TVlanPlan &plan : OwnPlans)
        if (!plan.Name.isEmpty() && !plan.Delete)
            names.insert(plan.Vid, plan.Name);
    return names;
}

// ---------------------------------------------------------------- readings

namespace {

void PutDevices(TStackReading &Reading, const TDeviceTexts &Texts)
{
    // Set even when all three texts are empty, so a read that found no devices stays distinct from
    // a reading without device tables.
    Reading.HasDevices = true;
    Reading.MacText = Texts.Mac;
    Reading.ArpText = Texts.Arp;
    Reading.LldpText = Texts.Lldp;
}

} // namespace

QString TStackRoundTrip::ReadSource(const QString &Host, TDateTime Time, bool AfterChange)
{
    const QString when = DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy hh:mm"_s);
    return AfterChange ? u"Switch "_s + Host + u" (nach Änderung, "_s + when + u")"_s
                       : u"Switch "_s + Host + u", "_s + when;
}

QString TStackRoundTrip::StoreRead(TSiteStack &Stack, const QString &Host, const TStackRead &Read, bool WithDevices)
{
    TStackReading reading;
    // Taken once and used for both the stored time and the source text, so the two cannot
    // disagree.
    reading.Time = NowDateTime();
    reading.HasConfig = true;
    reading.ConfigText = Read.ConfigText;
    reading.ConfigSource = ReadSource(Host, reading.Time);
    reading.HasStatus = true;
    reading.StatusText = Read.BriefText;
    if (WithDevices)
        PutDevices(reading, Read.Devices);
    StoreReading(Stack, reading);
    return reading.ConfigSource;
}

QString TStackRoundTrip::FileSource(const QString &FileName, TDateTime Time, bool Offline)
{
    // Only the file name is kept, not its folder: "backup/sw1.cfg" appears as "Datei sw1.cfg, "
    // and the time.
    QString source = u"Datei "_s + QFileInfo(FileName).fileName() + u", "_s
        + DateTimeToQDateTime(Time).toString(u"dd.MM.yyyy hh:mm"_s);
    if (Offline)
        source += u" (offline - Anwenden liest den Switch neu)"_s;
    return source;
}

void TStackRoundTrip::StoreConfigFile(TSiteStack &Stack, const QString &ConfigText, const QString &Source)
{
    TStackReading reading;
    reading.Time = NowDateTime();
    reading.HasConfig = true;
    reading.ConfigText = ConfigText;
    reading.ConfigSource = Source;
    reading.FromFile = true;
    StoreReading(Stack, reading);
}

TDateTime TStackRoundTrip::StoreStatus(TSiteStack &Stack, const TStatusRead &Read)
{
    // No configuration part is filled, since a status query brings none.
    TStackReading reading;
    reading.Time = NowDateTime();
    reading.HasStatus = true;
    reading.StatusText = Read.BriefText;
    PutDevices(reading, Read.Devices);
    StoreReading(Stack, reading);
    return reading.Time;
}

// ---------------------------------------------------------------- logins and host keys

TStackLogin TStackRoundTrip::LoginOf(const TSiteStack &Stack, const QString &Host) const
{
    // The lookup captures this by reference, so it has to live until ResolveStackLogin returns.
    // The holder id and the stack id are both passed on, because a site's password is shared by
    // several stacks while the binding is checked for this one.
    const TSecretBinding current = BindingOf(Stack, Host);
    const TLoginSecretsLookup secrets = [this, &Stack, &current](const QString &HolderId) {
        const TBoundSecrets bound = FSettings.BoundSecretsFor(HolderId, Stack.Id, current);
        // A key file is looked up only when the holder is the site; for a stack's own login this
        // field stays empty.
        return TLoginSecrets{bound.Password, bound.EnablePassword,
                             HolderId == FSite.Id ? FSettings.SiteKeyFileFor(HolderId, FSite.KeyFile) : QString()};
    };
    return ResolveStackLogin(FSite, Stack, secrets, FSettings.Settings().UseAgent);
}

TStackLogin TStackRoundTrip::StoredLoginOf(const TSiteStack &Stack) const
{
    const TLoginSecretsLookup secrets = [this](const QString &HolderId) {
        return TLoginSecrets{FSettings.LoginPasswordFor(HolderId), FSettings.EnablePasswordFor(HolderId),
                             HolderId == FSite.Id ? FSettings.SiteKeyFileFor(HolderId, FSite.KeyFile) : QString()};
    };
    return ResolveStackLogin(FSite, Stack, secrets, FSettings.Settings().UseAgent);
}

QString TStackRoundTrip::HolderOf(const TSiteStack &Stack) const
{
    return LoginSourceOf(Stack) == TLoginSource::Site ? FSite.Id : Stack.Id;
}

TSecretBinding TStackRoundTrip::BindingOf(const TSiteStack &Stack, const QString &Host)
{
    // A blank Host falls back to the stored address. The key is then looked up for the resulting
    // address, so a key confirmed for "sw1" gives an empty key in a binding for "sw2".
    const QString host = (Host.trimmed().isEmpty() ? Stack.Host : Host).trimmed();
    return TSecretBinding{host, Stack.SshPort, HostKeyOf(Stack, host)};
}

TBindingCheck TStackRoundTrip::CheckLogin(const TSiteStack &Stack, const QString &Host) const
{
    return FSettings.CheckSecretBinding(HolderOf(Stack), Stack.Id, BindingOf(Stack, Host));
}

void TStackRoundTrip::BindLogin(const TSiteStack &Stack, const QString &Host) const
{
    FSettings.BindSecrets(HolderOf(Stack), Stack.Id, BindingOf(Stack, Host));
}

void TStackRoundTrip::BindTypedHost(const TSiteStack &Stack, const QString &Host) const
{
    const TBindingCheck check = CheckLogin(Stack, Host);
    TSecretBinding next = check.Current;
    // No key is blessed by typing: an address without a key is bound without one (its first
    // confirmed key completes the binding); one with a key keeps the bound key.
    next.HostKey = check.Stored && !next.HostKey.isEmpty() ? check.Stored->HostKey : QString();
    // With port 22 bound and 2222 now set in the stack, the new binding holds the typed address
    // with port 22. The port difference thus survives and CheckLogin can still report it.
    if (check.Stored)
        next.Port = check.Stored->Port;
    FSettings.BindSecrets(HolderOf(Stack), Stack.Id, next);
}

void TStackRoundTrip::BindEntered(const QString &HolderId, const TSiteStack *Shown, const QString &ShownHost) const
{
    // Bound whatever its earlier binding said, unlike the stacks below, but only if its login
    // really comes from HolderId.
    if (Shown && HolderOf(*Shown) == HolderId)
        BindLogin(*Shown, ShownHost);
    // Shown is skipped here because BindLogin without a host would bind it to its stored address
    // instead of ShownHost.
    for (const auto &stack : FSite.Stacks) {
        if (stack.get() == Shown || HolderOf(*stack) != HolderId)
            continue;
        if (CheckLogin(*stack).State != TBindingState::Changed)
            BindLogin(*stack);
    }
}

void TStackRoundTrip::CompleteBinding(const TSiteStack &Stack, const QString &Host) const
{
    const TBindingCheck check = CheckLogin(Stack, Host);
    // Goes on only when a stored binding lacks a key and the stack now has one. A binding that
    // already holds a key is left alone.
    if (check.State != TBindingState::Changed || !check.Stored || !check.Stored->HostKey.isEmpty()
        || check.Current.HostKey.isEmpty())
        return;
    // The stored binding is copied, given the new key and compared with the current one, so the
    // key must be the sole difference. Stored "sw1", 22, no key is completed by "sw1", 22, K; with
    // current port 2222 nothing is bound.
    TSecretBinding completed = *check.Stored;
    completed.HostKey = check.Current.HostKey;
    if (completed.SameAs(check.Current))
        BindLogin(Stack, Host);
}

TSshParams TStackRoundTrip::SshParamsOf(const TSiteStack &Stack, const QString &Host, const TStackLogin &Login) const
{
    TSshParams p;
    p.PlinkPath = FSettings.Settings().SshClient;
    // An empty Host stays empty here, without the fallback of BindingOf; NotReadyReason then
    // reports the missing address.
    p.Host = Host.trimmed();
    p.Port = Stack.SshPort;
    p.User = Login.User;
    p.Password = Login.Password;
    p.EnablePassword = Login.EnablePassword;
    p.KeyFile = Login.KeyFile;
    p.UseAgent = Login.UseAgent;
    p.SiteLogin = Login.Source == TLoginSource::Site;
    p.KeyCacheDir = QFileInfo(FSettings.FileName()).dir().filePath(u"keys"_s);
    // Needs p.Host to be set already. The key is empty when the stored one was confirmed for
    // another address.
    p.HostKey = HostKeyOf(Stack, p.Host);
    return p;
}

QString TStackRoundTrip::HostKeyOf(const TSiteStack &Stack, const QString &Host)
{
    // A key confirmed for another address is not this address's key: it is asked anew.
    if (Stack.HostKeyHost.isEmpty() || Stack.HostKeyHost.compare(Host.trimmed(), Qt::CaseInsensitive) == 0)
        return Stack.HostKey;
    return {};
}

bool TStackRoundTrip::HostKeyConfirmed(const TSiteStack &Stack, const QString &Host)
{
    // Stricter than HostKeyOf: a key stored without an address is returned there but does not
    // count as confirmed here until BindHostKey or KeepHostKey gives it one.
    return !Stack.HostKey.isEmpty() && Stack.HostKeyHost.compare(Host.trimmed(), Qt::CaseInsensitive) == 0;
}

void TStackRoundTrip::KeepHostKey(TSiteStack &Stack, const QString &Host, const QString &Key)
{
    // An empty key never erases a stored one; ForgetHostKey does that. The same key for an address
    // differing only in case changes nothing, so the stored spelling stays.
    if (Key.isEmpty() || (Stack.HostKey == Key && Stack.HostKeyHost.compare(Host.trimmed(), Qt::CaseInsensitive) == 0))
        return;
    Stack.HostKey = Key;
    Stack.HostKeyHost = Host.trimmed();
}

void TStackRoundTrip::ForgetHostKey(TSiteStack &Stack)
{
    // Key and address are cleared together, because HostKeyOf reads an empty HostKeyHost as
    // fitting whichever address is asked for.
    Stack.HostKey.clear();
    Stack.HostKeyHost.clear();
}

QString TStackRoundTrip::BindHostKey(TSiteStack &Stack, const QString &Host)
{
    if (Stack.HostKey.isEmpty())
        return {};
    if (Stack.HostKeyHost.isEmpty()) {
        Stack.HostKeyHost = Host.trimmed();
        return {};
    }
    // Key and address are both known to be set here, so an empty result can only mean another
    // address. The stored key is kept; only the note is returned.
    if (HostKeyOf(Stack, Host).isEmpty())
        return u"Hinweis: Der hinterlegte Hostkey wurde für %1 bestätigt, nicht für %2 – er wird neu abgefragt."_s.arg(
            Stack.HostKeyHost, Host.trimmed());
    return {};
}

QString TStackRoundTrip::HostProblem(const QString &Host)
{
    const QString host = Host.trimmed();
    if (host.isEmpty())
        return u"keine IP eingetragen"_s;
    // "host:port" would reach plink as a host name; IPv6 addresses have several colons.
    if (host.count(u':') == 1)
        return u"Die Stack-IP \"%1\" enthält einen Port. Bitte nur die Adresse eingeben; der SSH-Port "
               u"wird je Stack eingestellt (\"Stack bearbeiten ...\", Feld \"SSH-Port\")."_s.arg(host);
    return {};
}

QString TStackRoundTrip::NotReadyReason(const TSiteStack &Stack, const TSshParams &P, const TStackLogin &Login,
                                        bool NeedConfirmedKey)
{
    // The first reason found is returned, from the address through login and passwords to the host
    // key, so the user sees one problem at a time.
    if (const QString problem = HostProblem(P.Host); !problem.isEmpty())
        return problem;
    if (const QString gap = LoginGap(Login); !gap.isEmpty())
        return gap;
    // The first pass checks the login password, the second the enable password; the flag also
    // tells PasswordProblem which one it is judging.
    for (const bool enable : {false, true})
        if (const QString problem = PasswordProblem(enable ? P.EnablePassword : P.Password, enable); !problem.isEmpty())
            return problem;
    if (NeedConfirmedKey && !HostKeyConfirmed(Stack, P.Host))
        return u"Hostkey noch nicht bestätigt – den Stack einmal auswählen und \"Vom Switch lesen\""_s;
    return {};
}

// ---------------------------------------------------------------- checks

TApplyCheckOptions TStackRoundTrip::CheckOptions(const QString &Host, const TUplinkHints &Hints) const
{
    TApplyCheckOptions options;
    options.UplinkMacCount = FSettings.Settings().UplinkMacCount;
    options.Host = Host.trimmed();
    options.Hints = Hints;
    return options;
}

TApplyCheckOptions TStackRoundTrip::CheckOptionsOf(const TSiteStack &Stack, const TLogProc &Log) const
{
    TUplinkHints hints;
    // ARP text plays no part in the hints: it is not tested here, and an empty string takes its
    // place in the parse.
    if (!Stack.MacText.isEmpty() || !Stack.LldpText.isEmpty()) {
        try {
            // Assigned only once parsing has succeeded, so unreadable tables leave the hints at
            // their defaults and the options are still built.
            hints = UplinkHintsOf(ParseDevices(Stack.MacText, QString(), Stack.LldpText));
        } catch (const EKelmarError &e) {
            // Log may be empty, and calling an empty function object would throw out of this
            // handler.
            if (Log)
                Log(u"Geräte-Tabellen von \"%1\" nicht lesbar: %2"_s.arg(Stack.DisplayName(), e.Message()));
        }
    }
    return CheckOptions(Stack.Host, hints);
}

} // namespace Kelmar
