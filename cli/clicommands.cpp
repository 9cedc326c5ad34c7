// talmero-cli's offline commands: the sites of the folder, one stack's ports and plans, the
// CSV plans and the preview; and the program's entry with its help text.
#include "cli/clicontext.h"

#include "core/csvtext.h"
#include "core/screentext.h"
#include "plan/grouprule.h"
#include "sites/datetime.h"
#include "sites/sitefile.h"

#include <QDir>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

QJsonValue TimeJson(TDateTime Time)
{
    if (Time == 0)
        return QJsonValue::Null;
    return DateTimeToQDateTime(Time).toString(Qt::ISODate);
}

QString TimeText(TDateTime Time)
{
    return Time == 0 ? u"-"_s : DateTimeToQDateTime(Time).toString(u"yyyy-MM-dd hh:mm"_s);
}

QString TaggedText(const TVlanIds &Vids)
{
    return Vids.isEmpty() ? u"-"_s : VlanListToStr(Vids);
}

} // namespace

// ---------------------------------------------------------------- sites

void CliSites(TCliContext &C)
{
    QJsonArray sites;
    const QList<TSiteEntry> entries = ListSites(C.SitesDir());
    if (entries.isEmpty())
        C.Message(u"Im Standort-Ordner %1 liegt kein Standort (*.kmsite). Der Ordner lässt sich in den Einstellungen "
                  u"des Fensters oder mit TALMERO_CONFIG_DIR für andere Einstellungen wählen."_s.arg(
                      QDir::toNativeSeparators(C.SitesDir())));
    for (const TSiteEntry &e : entries) {
        std::unique_ptr<TSite> site;
        try {
            site = TSite::LoadFromFile(e.FileName);
        } catch (const EKelmarError &ex) {
            C.Message(u"Standort \"%1\" nicht lesbar: %2"_s.arg(e.Name, ex.Message()));
            C.Raise(CliRefused);
            continue;
        }
        QJsonArray stacks;
        for (const auto &s : site->Stacks) {
            const int planned = int(s->PendingPorts.size() + s->PendingVlans.size());
            stacks.append(QJsonObject{{u"name"_s, s->DisplayName()}, {u"id"_s, s->Id}, {u"host"_s, s->Host},
                                      {u"port"_s, s->SshPort}, {u"user"_s, s->SiteLogin ? site->User : s->User},
                                      {u"lastRead"_s, TimeJson(s->ConfigTime)}, {u"plannedChanges"_s, planned}});
            C.Out(QStringList{site->Name, s->DisplayName(), s->Host, QString::number(s->SshPort),
                              s->SiteLogin ? site->User : s->User, TimeText(s->ConfigTime), QString::number(planned)});
        }
        sites.append(QJsonObject{{u"name"_s, site->Name}, {u"id"_s, site->Id}, {u"file"_s, e.FileName},
                                 {u"stacks"_s, stacks}});
    }
    C.OutJson(QJsonObject{{u"command"_s, u"sites"_s}, {u"sitesDir"_s, C.SitesDir()}, {u"sites"_s, sites}});
}

// ---------------------------------------------------------------- show

void CliShow(TCliContext &C)
{
    TSite &site = C.LoadSite();
    TSiteStack &stack = *C.SelectedStacks(false).first();
    QString problem;
    const auto plan = C.PlanOf(stack, &problem);
    if (!plan->HasState())
        throw ECliRefused(u"Stack \"%1\": %2."_s.arg(stack.DisplayName(), problem));
    QJsonArray ports;
    for (const TPortRow &row : plan->Rows()) {
        const TSiteGroup *group = plan->GroupOf(row.Port);
        bool deviates = false;
        if (group && group->Configured())
            deviates = DeviatesFromGroup(GroupVlansAsReported(*group), row.IstU, row.IstT);
        QJsonObject port = PortRowJson(row);
        port.insert(u"changed"_s, row.Changed());
        port.insert(u"group"_s, group ? QJsonValue(group->Name) : QJsonValue(QJsonValue::Null));
        port.insert(u"deviates"_s, deviates);
        ports.append(port);
        C.Out(QStringList{PortJson(row.Port), QString::number(row.IstU), TaggedText(row.IstT), row.IstName,
                          QString::number(row.SollU), TaggedText(row.SollT), row.SollName,
                          row.Changed() ? u"*"_s : QString(), group ? group->Name : QString(),
                          deviates ? u"Abweichend"_s : QString()});
    }
    QJsonArray vlans;
    for (const TVlanPlan &v : plan->Vlans()) {
        if (v.ForGroup && v.Exists)
            continue;
        vlans.append(QJsonObject{{u"vlan"_s, v.Vid}, {u"name"_s, v.IstName}, {u"plannedName"_s, v.Name},
                                 {u"status"_s, v.Status()}});
    }
    QJsonArray groups;
    for (const TGroupOnStack &g : GroupsOnStack(site, stack.Id)) {
        QJsonArray members;
        int deviating = 0;
        const TGroupVlans reported = GroupVlansAsReported(*g.Group);
        for (const TPortKey port : g.Ports) {
            members.append(PortJson(port));
            const int r = plan->RowOf(port);
            if (r >= 0 && DeviatesFromGroup(reported, plan->Rows().at(r).IstU, plan->Rows().at(r).IstT))
                ++deviating;
        }
        groups.append(QJsonObject{{u"name"_s, g.Group->Name}, {u"untagged"_s, g.Group->Untagged},
                                  {u"tagged"_s, VlanArray(g.Group->Tagged)}, {u"ports"_s, members},
                                  {u"deviating"_s, deviating}});
    }
    C.OutJson(QJsonObject{{u"command"_s, u"show"_s}, {u"site"_s, site.Name}, {u"stack"_s, stack.DisplayName()},
                          {u"lastRead"_s, TimeJson(stack.ConfigTime)}, {u"ports"_s, ports}, {u"vlans"_s, vlans},
                          {u"groups"_s, groups}});
}

// ---------------------------------------------------------------- plan

void CliPlan(TCliContext &C)
{
    C.LoadSite();
    TSiteStack &stack = *C.SelectedStacks(false).first();
    QString problem;
    const auto plan = C.PlanOf(stack, &problem);
    if (!plan->HasState())
        throw ECliRefused(u"Stack \"%1\": %2."_s.arg(stack.DisplayName(), problem));
    // Both files are read and checked whole before the site file is written; a problem in
    // either leaves it as it was.
    if (!C.Options().VlansFile.isEmpty()) {
        const TVlanCsvResult r = plan->ImportVlanCsv(ReadCsv(C.Options().VlansFile));
        C.Message(u"VLAN-CSV geprüft: %1 neu, %2 umbenannt."_s.arg(r.Added).arg(r.Renamed));
    }
    if (!C.Options().PortsFile.isEmpty()) {
        const TPortCsvImport check = plan->CheckPortCsv(ReadCsv(C.Options().PortsFile));
        if (!check.Problems.isEmpty())
            throw ECliRefused(CsvProblemsMessage(u"CSV"_s, check.Problems));
        const TPortCsvResult r = plan->ApplyPortCsv(check);
        for (const QString &note : r.Notes)
            C.Message(note);
        C.Message(u"CSV geprüft: %1 Port-Einträge übernommen."_s.arg(r.Entries));
        if (r.GroupHits > 0)
            C.Message(u"Hinweis: %1 Port-Einträge betreffen Ports einer Gruppe – deren VLANs legt die Gruppe fest, die "
                      u"VLAN-Angaben der CSV wurden dort nicht übernommen."_s.arg(r.GroupHits));
    }
    plan->CollectPending(stack.PendingPorts, stack.PendingVlans);
    C.SaveSite();
    const int planned = int(stack.PendingPorts.size() + stack.PendingVlans.size());
    C.Message(u"Stack \"%1\": %2 vorgemerkte Änderung(en) im Standort gespeichert."_s.arg(stack.DisplayName())
                  .arg(planned));
    C.Out(QString::number(planned));
    C.OutJson(QJsonObject{{u"command"_s, u"plan"_s}, {u"site"_s, C.Site().Name}, {u"stack"_s, stack.DisplayName()},
                          {u"plannedChanges"_s, planned}});
}

// ---------------------------------------------------------------- preview

void CliPreview(TCliContext &C)
{
    C.LoadSite();
    QJsonArray stacks;
    for (TSiteStack *stack : C.SelectedStacks(false)) {
        QJsonObject entry{{u"name"_s, stack->DisplayName()}, {u"host"_s, stack->Host}};
        QString problem;
        const auto plan = C.PlanOf(*stack, &problem);
        if (!plan->HasState()) {
            // A stack never read with nothing planned for it has nothing to preview.
            const bool planned = C.Trip().HasPlans(*stack);
            entry.insert(u"status"_s, planned ? u"skipped"_s : u"unchanged"_s);
            entry.insert(u"reason"_s, problem);
            if (planned) {
                C.Message(u"Stack \"%1\": %2 – übersprungen."_s.arg(stack->DisplayName(), problem));
                C.Raise(CliRefused);
            }
            stacks.append(entry);
            continue;
        }
        const TPreview preview = plan->Preview(C.CheckOptionsOf(*stack));
        QString status = u"unchanged"_s;
        if (!preview.Errors.isEmpty()) {
            status = u"errors"_s;
            C.Raise(CliRefused);
            for (const QString &e : preview.Errors)
                C.Message(u"Stack \"%1\": FEHLER: %2"_s.arg(stack->DisplayName(), e));
        } else if (!preview.Commands.isEmpty()) {
            status = u"changes"_s;
            C.Raise(CliDifferences);
            C.Out(u"# Stack \"%1\" (%2): %3 Befehl(e)"_s.arg(stack->DisplayName(), stack->Host)
                      .arg(preview.Commands.size()));
            for (const QString &c : preview.Commands)
                C.Out(c);
            for (const QString &w : preview.Warnings)
                C.Message(u"Stack \"%1\": %2"_s.arg(stack->DisplayName(), w));
        } else {
            C.Message(u"Stack \"%1\": keine Änderungen."_s.arg(stack->DisplayName()));
        }
        entry.insert(u"status"_s, status);
        entry.insert(u"ports"_s, int(preview.Changes.size()));
        entry.insert(u"commands"_s, QJsonArray::fromStringList(preview.Commands));
        entry.insert(u"errors"_s, QJsonArray::fromStringList(preview.Errors));
        entry.insert(u"warnings"_s, QJsonArray::fromStringList(preview.Warnings));
        stacks.append(entry);
    }
    C.OutJson(QJsonObject{{u"command"_s, u"preview"_s}, {u"site"_s, C.Site().Name}, {u"stacks"_s, stacks},
                          {u"exitCode"_s, C.ExitCode()}});
}

// ---------------------------------------------------------------- entry

QString CliHelpText()
{
    return u"talmero-cli – VLANs von Ruckus-ICX-Stacks ohne Fenster lesen, planen, prüfen und anwenden.\n"
           "\n"
           "Befehle:\n"
           "  sites [--json]\n"
           "      Standorte des Standort-Ordners mit ihren Stacks.\n"
           "  login --site S --stack K [--password-stdin] [--json]\n"
           "      Speichert das Passwort (und Enable-Passwort) des Logins, der für den Stack gilt, wie das\n"
           "      Fenster: geschützt in den eigenen Einstellungen, gebunden an Adresse, SSH-Port und Hostkey\n"
           "      des Stacks (Login des Standorts: auch für dessen andere Stacks). Eingabe ohne Echo.\n"
           "  read --site S [--stack K | --all-stacks] [--no-devices] [--sessions N] [--json]\n"
           "      Liest wie \"Vom Switch lesen\" und speichert das Ergebnis im Standort.\n"
           "  show --site S --stack K [--json]\n"
           "      Ports mit Ist und Soll, VLANs, Gruppen, \"Abweichend\".\n"
           "  plan --site S --stack K [--ports DATEI.csv] [--vlans DATEI.csv]\n"
           "      Plant aus CSV (die ganze Datei wird vorher geprüft) und speichert im Standort.\n"
           "  preview --site S (--stack K | --all-stacks) [--json]\n"
           "      Befehlszeilen je Stack, Ablehnungen und Fehler.\n"
           "  apply --site S (--stack K | --all-stacks) [--write-memory] [--sessions N] --yes [--json]\n"
           "      Lehnt ab, wenn jemand den Stack gerade ändert; liest erneut, lehnt ab, wenn der Switch\n"
           "      vom gespeicherten Stand abweicht, sichert, wendet an (Abbruch beim ersten Fehler),\n"
           "      prüft und speichert das Ergebnis.\n"
           "  drift --site S [--stack K | --all-stacks] [--sessions N] [--json]\n"
           "      Liest und meldet jeden Port, der von seinem Soll oder seiner Gruppe abweicht.\n"
           "\n"
           "Weitere Optionen:\n"
           "  --password-stdin          Passwort als erste Zeile der Standardeingabe, Enable-Passwort\n"
           "                            als zweite. Sonst gespeicherte Passwörter oder Eingabe am Terminal.\n"
           "  --accept-warnings         \"apply\" auch für Stacks, deren Vorschau Warnungen hat.\n"
           "  --accept-host-key FP      Hostkey (SHA256:...) eines Stacks ohne bestätigten Schlüssel annehmen.\n"
           "  --sessions N              so viele Stacks gleichzeitig (1-16; sonst die Einstellung\n"
           "                            \"Gleichzeitige Verbindungen\").\n"
           "  --verbose                 Sitzungsprotokoll auf stderr.\n"
           "  --version                 Programmversion.\n"
           "\n"
           "Exit-Codes:\n"
           "  0   erledigt / keine Abweichung\n"
           "  1   abgelehnt (veralteter Stand, Planungsfehler, Stack nicht bereit, Stack wird gerade\n"
           "      von jemand anderem geändert)\n"
           "  2   Fehler am Switch oder bei der Verbindung (das Backup wird genannt)\n"
           "  3   Abweichungen gefunden (drift, preview mit Änderungen)\n"
           "  4   angewendet und geprüft, aber die Standort-Datei konnte danach nicht gespeichert werden\n"
           "  5   abgelehnt: das gespeicherte Passwort ist an andere Verbindungsdaten (Adresse, SSH-Port,\n"
           "      Hostkey) gebunden; nichts gesendet (Passwort neu angeben oder talmero-cli login)\n"
           "  64  Aufruffehler\n"_s;
}

int RunCli(const QStringList &Args)
{
    TCliOptions options;
    try {
        options = ParseCliArgs(Args);
    } catch (const ECliUsage &e) {
        std::fputs((ScreenText(e.Message()) + u"\nHilfe: talmero-cli --help\n"_s).toLocal8Bit().constData(), stderr);
        return CliUsage;
    }
    if (options.Command == u"help"_s) {
        std::fputs(CliHelpText().toLocal8Bit().constData(), stdout);
        return CliDone;
    }
    if (options.Command == u"version"_s) {
        std::fputs("talmero-cli " TALMERO_VERSION "\n", stdout);
        return CliDone;
    }
    TCliContext c(options);
    try {
        const QString &cmd = options.Command;
        if (cmd == u"sites"_s)
            CliSites(c);
        else if (cmd == u"show"_s)
            CliShow(c);
        else if (cmd == u"plan"_s)
            CliPlan(c);
        else if (cmd == u"preview"_s)
            CliPreview(c);
        else if (cmd == u"read"_s)
            CliRead(c);
        else if (cmd == u"drift"_s)
            CliDrift(c);
        else if (cmd == u"apply"_s)
            CliApply(c);
        else if (cmd == u"login"_s)
            CliLogin(c);
    } catch (const ECliUsage &e) {
        c.Message(e.Message());
        c.Raise(CliUsage);
        c.OutJsonError(options.Command, e.Message());
    } catch (const EKelmarError &e) {
        c.Message(u"FEHLER: "_s + e.Message());
        c.Raise(CliRefused);
        c.OutJsonError(options.Command, e.Message());
    } catch (const std::exception &e) {
        c.Message(u"FEHLER: "_s + QString::fromUtf8(e.what()));
        c.Raise(CliFailed);
        c.OutJsonError(options.Command, QString::fromUtf8(e.what()));
    }
    return c.ExitCode();
}

} // namespace Kelmar
