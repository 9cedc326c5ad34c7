// The shared part of talmero-cli's commands: arguments, settings and passwords, the site and
// its stacks, SSH parameters and host keys, output and the exit code.
#include "cli/clicontext.h"

#include "core/screentext.h"
#include "sites/sitemerge.h"
#include "sites/sitefile.h"
#include "sites/stacklogin.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QSet<QString> Commands = {u"sites"_s, u"login"_s, u"read"_s, u"show"_s, u"plan"_s, u"preview"_s, u"apply"_s, u"drift"_s};

// One line of standard input without its line end; false at its end. Read byte by byte so
// that nothing after the line is taken: a pipe that stays open after the password lines must
// not be waited on.
bool ReadStdinLine(QString &Line, bool &Ended)
{
    std::string raw;
    Ended = false;
#ifdef Q_OS_UNIX
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Ended = true;
            break;
        }
        if (c == '\n')
            break;
        raw.push_back(c);
    }
#else
    Ended = !std::getline(std::cin, raw);
#endif
    if (Ended && raw.empty())
        return false;
    if (!raw.empty() && raw.back() == '\r')
        raw.pop_back();
    Line = QString::fromStdString(raw);
    return true;
}

// True when standard input holds more already (data or its end), without waiting for it.
bool StdinReady()
{
#ifdef Q_OS_UNIX
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
#else
    return true;
#endif
}

// Asks on the terminal with the echo off; empty when standard input is no terminal.
QString PromptHidden(const QString &Prompt)
{
#ifdef Q_OS_UNIX
    if (!isatty(STDIN_FILENO))
        return {};
    std::cerr << Prompt.toStdString() << std::flush;
    termios old{};
    const bool haveOld = tcgetattr(STDIN_FILENO, &old) == 0;
    if (haveOld) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string raw;
    std::getline(std::cin, raw);
    if (haveOld)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::cerr << std::endl;
    return QString::fromStdString(raw);
#else
    Q_UNUSED(Prompt);
    return {};
#endif
}

} // namespace

TCliOptions ParseCliArgs(const QStringList &Args)
{
    TCliOptions o;
    const auto value = [&Args](qsizetype &I, const QString &Name) {
        if (I + 1 >= Args.size() || Args.at(I + 1).startsWith(u"--"_s))
            throw ECliUsage(u"Die Option %1 braucht einen Wert."_s.arg(Name));
        return Args.at(++I);
    };
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString &a = Args.at(i);
        if (a == u"--help"_s || a == u"-h"_s) {
            o.Command = u"help"_s;
            return o;
        }
        if (a == u"--version"_s || a == u"-v"_s) {
            o.Command = u"version"_s;
            return o;
        }
        if (a == u"--site"_s)
            o.Site = value(i, a);
        else if (a == u"--stack"_s)
            o.Stack = value(i, a);
        else if (a == u"--ports"_s)
            o.PortsFile = value(i, a);
        else if (a == u"--vlans"_s)
            o.VlansFile = value(i, a);
        else if (a == u"--accept-host-key"_s)
            o.AcceptHostKey = value(i, a);
        else if (a == u"--sessions"_s) {
            bool ok = false;
            o.Sessions = value(i, a).toInt(&ok);
            if (!ok || o.Sessions < MinParallelSessions || o.Sessions > MaxParallelSessions)
                throw ECliUsage(u"--sessions braucht eine Zahl von %1 bis %2."_s.arg(MinParallelSessions)
                                    .arg(MaxParallelSessions));
        }
        else if (a == u"--all-stacks"_s)
            o.AllStacks = true;
        else if (a == u"--json"_s)
            o.Json = true;
        else if (a == u"--no-devices"_s)
            o.NoDevices = true;
        else if (a == u"--yes"_s)
            o.Yes = true;
        else if (a == u"--accept-warnings"_s)
            o.AcceptWarnings = true;
        else if (a == u"--write-memory"_s)
            o.WriteMemory = true;
        else if (a == u"--password-stdin"_s)
            o.PasswordStdin = true;
        else if (a == u"--verbose"_s || a == u"-v"_s)
            o.Verbose = true;
        else if (a.startsWith(u"--password"_s) || a == u"-pw"_s)
            throw ECliUsage(u"Passwörter werden nie auf der Befehlszeile angenommen: gespeichertes Passwort, "
                            u"--password-stdin oder Eingabe am Terminal verwenden."_s);
        else if (a.startsWith(u'-'))
            throw ECliUsage(u"Unbekannte Option \"%1\"."_s.arg(a));
        else if (o.Command.isEmpty() && Commands.contains(a))
            o.Command = a;
        else
            throw ECliUsage(o.Command.isEmpty() ? u"Unbekannter Befehl \"%1\"."_s.arg(a)
                                                : u"Unerwartetes Argument \"%1\"."_s.arg(a));
    }
    if (o.Command.isEmpty())
        throw ECliUsage(u"Kein Befehl angegeben (sites, login, read, show, plan, preview, apply, drift)."_s);
    const bool needsSite = o.Command != u"sites"_s;
    if (needsSite && o.Site.isEmpty())
        throw ECliUsage(u"Bitte den Standort mit --site angeben."_s);
    if (!o.Stack.isEmpty() && o.AllStacks)
        throw ECliUsage(u"--stack und --all-stacks schließen sich aus."_s);
    const bool oneStack = o.Command == u"show"_s || o.Command == u"plan"_s || o.Command == u"login"_s;
    if (oneStack && (o.Stack.isEmpty() || o.AllStacks))
        throw ECliUsage(u"Bitte genau einen Stack mit --stack angeben."_s);
    if ((o.Command == u"preview"_s || o.Command == u"apply"_s) && o.Stack.isEmpty() && !o.AllStacks)
        throw ECliUsage(u"Bitte --stack oder --all-stacks angeben."_s);
    if (o.Command == u"plan"_s && o.PortsFile.isEmpty() && o.VlansFile.isEmpty())
        throw ECliUsage(u"Bitte --ports und/oder --vlans mit einer CSV-Datei angeben."_s);
    if (o.Command == u"apply"_s && !o.Yes)
        throw ECliUsage(u"\"apply\" ändert die Switche: zur Bestätigung --yes angeben (vorher \"preview\" prüfen)."_s);
    if (o.WriteMemory && o.Command != u"apply"_s)
        throw ECliUsage(u"--write-memory gilt nur für \"apply\"."_s);
    return o;
}

TCliContext::TCliContext(TCliOptions Options)
    : FOptions(std::move(Options)), FSettings(SettingsFileName(), DefaultPlinkPath())
{
    FSettings.Load(skDark, 1, 1);
}

QString TCliContext::SitesDir() const
{
    return FSettings.Settings().SitesDir;
}

TSite &TCliContext::LoadSite()
{
    const QString wanted = FOptions.Site;
    // An id names one site; a name or file name may name several, and then none is taken.
    QList<TSiteEntry> named;
    for (const TSiteEntry &e : ListSites(SitesDir())) {
        if (e.Id == wanted) {
            named = {e};
            break;
        }
        if (e.Name.compare(wanted, Qt::CaseInsensitive) == 0
            || QFileInfo(e.FileName).completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0)
            named << e;
    }
    if (named.isEmpty())
        throw ECliRefused(u"Standort \"%1\" nicht gefunden im Standort-Ordner %2."_s.arg(
            wanted, QDir::toNativeSeparators(SitesDir())));
    if (named.size() > 1) {
        QStringList candidates;
        for (const TSiteEntry &e : named)
            candidates << u"  %1 (Id %2, Datei %3)"_s.arg(e.Name, e.Id, QFileInfo(e.FileName).fileName());
        throw ECliRefused(u"Standort \"%1\" ist mehrdeutig – bitte mit --site <Id> wählen:\n%2"_s.arg(
            wanted, candidates.join(u'\n')));
    }
    FSite = TSite::LoadFromFile(named.first().FileName);
    FTrip = std::make_unique<TStackRoundTrip>(*FSite, FSettings);
    return *FSite;
}

QList<TSiteStack *> TCliContext::SelectedStacks(bool WholeByDefault)
{
    QList<TSiteStack *> result;
    if (!FOptions.Stack.isEmpty()) {
        for (const auto &s : FSite->Stacks) {
            if (s->Id == FOptions.Stack)
                return {s.get()};
            if (s->DisplayName().compare(FOptions.Stack, Qt::CaseInsensitive) == 0)
                result << s.get();
        }
        if (result.isEmpty())
            throw ECliRefused(u"Stack \"%1\" gibt es am Standort \"%2\" nicht."_s.arg(FOptions.Stack, FSite->Name));
        if (result.size() > 1) {
            QStringList candidates;
            for (const TSiteStack *s : std::as_const(result))
                candidates << u"  %1 (Id %2, %3:%4)"_s.arg(s->DisplayName(), s->Id, s->Host).arg(s->SshPort);
            throw ECliRefused(u"Stack \"%1\" ist am Standort \"%2\" mehrdeutig – bitte mit --stack <Id> wählen:\n%3"_s
                                  .arg(FOptions.Stack, FSite->Name, candidates.join(u'\n')));
        }
        return result;
    }
    if (!FOptions.AllStacks && !WholeByDefault)
        throw ECliUsage(u"Bitte --stack oder --all-stacks angeben."_s);
    for (const auto &s : FSite->Stacks)
        result << s.get();
    return result;
}

void TCliContext::SaveSite()
{
    // A colleague's save since the site was loaded is merged in; a true conflict is never
    // decided by a script: nothing is written and the run is refused.
    const TSiteSaveOutcome outcome = SaveSiteChecked(*FSite, nullptr);
    if (outcome.Saved) {
        if (outcome.Merged)
            Message(u"Standort wurde von %1 geändert – zusammengeführt."_s.arg(outcome.OtherText()));
        for (const QString &note : outcome.Notes)
            Message(note);
        return;
    }
    QStringList lines;
    for (const TSiteConflict &c : outcome.Conflicts)
        lines << u"  "_s + c.Text();
    throw ECliRefused(u"Standort wurde von %1 geändert, und beide haben dasselbe geändert – nichts gespeichert:\n%2"_s
                          .arg(outcome.OtherText(), lines.join(u'\n')));
}

std::unique_ptr<TStackPlan> TCliContext::PlanOf(TSiteStack &Stack, QString *Problem)
{
    auto plan = FTrip->StoredPlan(Stack, Problem);
    if (!plan->HasState() && Stack.ConfigText.isEmpty())
        *Problem = u"noch keine Konfiguration gelesen (talmero-cli read)"_s;
    return plan;
}

TApplyCheckOptions TCliContext::CheckOptionsOf(const TSiteStack &Stack)
{
    return FTrip->CheckOptionsOf(Stack, [this](const QString &Line) { Message(Line); });
}

int TCliContext::Sessions() const
{
    return FOptions.Sessions > 0 ? FOptions.Sessions : FSettings.Settings().ParallelSessions;
}

void TCliContext::ReadStdinPasswords()
{
    if (FStdinRead)
        return;
    FStdinRead = true;
    QString first, second, extra;
    bool ended = false;
    if (!ReadStdinLine(first, ended))
        throw ECliUsage(u"--password-stdin: auf der Standardeingabe steht kein Passwort."_s);
    // The two lines it needs; a third is looked for only when it is there already.
    if (!ended && ReadStdinLine(second, ended) && !ended && StdinReady() && ReadStdinLine(extra, ended)
        && !extra.isEmpty())
        throw ECliUsage(u"--password-stdin: mehr als zwei Zeilen (Passwort, Enable-Passwort) – ein Passwort darf "
                        u"keinen Zeilenumbruch enthalten."_s);
    for (const bool enable : {false, true})
        if (const QString problem = PasswordProblem(enable ? second : first, enable); !problem.isEmpty())
            throw ECliUsage(u"--password-stdin: "_s + problem);
    FStdinPassword = first;
    FStdinEnable = second;
}

bool TCliContext::GivenPasswords(const QString &Who, bool AskEnable, QString &Password, QString &Enable)
{
    if (FOptions.PasswordStdin) {
        ReadStdinPasswords();
        Password = *FStdinPassword;
        Enable = FStdinEnable;
        return true;
    }
    Password = PromptHidden(u"Passwort für %1: "_s.arg(Who));
    if (Password.isEmpty())
        return false;
    Enable = AskEnable ? PromptHidden(u"Enable-Passwort für %1 (leer: keins): "_s.arg(Who)) : QString();
    for (const bool enable : {false, true})
        if (const QString problem = PasswordProblem(enable ? Enable : Password, enable); !problem.isEmpty())
            throw ECliUsage(problem);
    return true;
}

TSshParams TCliContext::SshParamsOf(const TSiteStack &Stack, QString &Reason, bool &Unbound)
{
    Unbound = false;
    TStackLogin login = FTrip->LoginOf(Stack);
    bool given = false;
    if (FOptions.PasswordStdin) {
        ReadStdinPasswords();
        login.Password = *FStdinPassword;
        login.EnablePassword = FStdinEnable;
        given = true;
    } else if (login.Method() == TLoginMethod::None && !login.User.isEmpty()) {
        if (!FPrompted.contains(login.HolderId))
            FPrompted.insert(login.HolderId, PromptHidden(u"Passwort für %1@%2 (%3): "_s.arg(
                                                 login.User, Stack.Host.trimmed(), Stack.DisplayName())));
        login.Password = FPrompted.value(login.HolderId);
        given = !login.Password.isEmpty();
    }
    TSshParams p = FTrip->SshParamsOf(Stack, Stack.Host, login);
    if (p.HostKey.isEmpty() && !FOptions.AcceptHostKey.isEmpty())
        p.HostKey = FOptions.AcceptHostKey;
    // A stored password bound to other connection data is never sent; one given anew for
    // this run is (it is the user's own choice, and it is not stored).
    if (const TBindingCheck check = FTrip->CheckLogin(Stack); !check.MayUse() && !given) {
        Reason = BindingRefusal(Stack.DisplayName(), check);
        Unbound = true;
        p.Password.clear();
        p.EnablePassword.clear();
        return p;
    }
    // An unconfirmed host key is refused by the connection itself, with its fingerprint.
    Reason = TStackRoundTrip::NotReadyReason(Stack, p, login, false);
    if (!Reason.isEmpty() && Reason == LoginGap(login) && !FOptions.PasswordStdin && !login.User.isEmpty())
        Reason = u"kein Passwort gespeichert oder eingegeben"_s;
    return p;
}

void TCliContext::KeepAcceptedHostKey(TSiteStack &Stack, const TSshParams &P)
{
    const bool first = TStackRoundTrip::HostKeyOf(Stack, P.Host).isEmpty();
    TStackRoundTrip::KeepHostKey(Stack, P.Host, P.HostKey);
    // The first key, confirmed with --accept-host-key, completes a binding made before it was known.
    if (first && !P.HostKey.isEmpty()) {
        FTrip->CompleteBinding(Stack, P.Host);
        FSettings.SaveSecrets();
    }
}

QString TCliContext::HostKeyMessage(const EHostKeyUnknown &E)
{
    QString text = E.Message();
    if (!E.Fingerprint.isEmpty())
        text += u" Fingerprint: "_s + E.Fingerprint + u" – nach Prüfung am Switch (\"show ip ssh\") im Fenster "
                u"bestätigen oder mit --accept-host-key "_s + E.Fingerprint + u" übernehmen."_s;
    if (E.Changed)
        text += u" Hinterlegt: "_s + (E.Expected.isEmpty() ? u"(keiner)"_s : E.Expected) + u"."_s;
    return text;
}

void TCliContext::Message(const QString &Text) const
{
    std::cerr << ScreenText(Text).toStdString() << std::endl;
}

void TCliContext::Out(const QString &Line) const
{
    if (!FOptions.Json)
        std::cout << ScreenField(Line).toStdString() << '\n';
}

void TCliContext::Out(const QStringList &Fields) const
{
    QStringList fields;
    fields.reserve(Fields.size());
    for (const QString &f : Fields)
        fields << ScreenField(f);
    if (!FOptions.Json)
        std::cout << fields.join(u'\t').toStdString() << '\n';
}

void TCliContext::OutJson(const QJsonObject &Document)
{
    if (FOptions.Json && !FJsonWritten)
        std::cout << QJsonDocument(Document).toJson(QJsonDocument::Indented).toStdString() << std::flush;
    FJsonWritten = true;
}

void TCliContext::OutJsonError(const QString &Command, const QString &Error)
{
    OutJson(QJsonObject{{u"command"_s, Command}, {u"error"_s, Error}, {u"exitCode"_s, FExit}});
}

void TCliContext::Raise(int Code)
{
    const auto rank = [](int C) {
        switch (C) {
        case CliUsage: return 6;
        case CliFailed: return 5;
        case CliNotSaved: return 4;
        case CliUnbound: return 3;
        case CliRefused: return 2;
        case CliDifferences: return 1;
        default: return 0;
        }
    };
    if (rank(Code) > rank(FExit))
        FExit = Code;
}

QString PortJson(TPortKey Port)
{
    return PortToStr(Port);
}

QJsonObject PortRowJson(const TPortRow &Row)
{
    return QJsonObject{{u"port"_s, PortJson(Row.Port)},          {u"untagged"_s, Row.IstU},
                       {u"tagged"_s, VlanArray(Row.IstT)},        {u"name"_s, Row.IstName},
                       {u"plannedUntagged"_s, Row.SollU},         {u"plannedTagged"_s, VlanArray(Row.SollT)},
                       {u"plannedName"_s, Row.SollName}};
}

QJsonArray VlanArray(const TVlanIds &Vids)
{
    QJsonArray a;
    for (const int v : Vids)
        a.append(v);
    return a;
}

} // namespace Kelmar
