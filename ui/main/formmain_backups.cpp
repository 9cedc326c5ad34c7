// Menu "Switch": the selected stack's backups ("Sicherungen …": view, compare, export and
// return to one), the site's change record ("Verlauf …"), and the recording of every apply
// of the window, single or across stacks (plan/applyrecord.h).
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/restoreplan.h"
#include "core/runningconfig.h"
#include "core/textutil.h"
#include "sites/changerecord.h"
#include "ui/dialogs/backupsdialog.h"
#include "ui/dialogs/historydialog.h"
#include "ui/models/backuptablemodel.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// How many of the lines that cannot be returned the box lists; the log has them all.
constexpr int ShownNotRestored = 15;

} // namespace

void TFormMain::ConnectBackupControls()
{
    connect(miBackups, &QAction::triggered, this, [this] { RunCommand([this] { ShowBackups(); }); });
    connect(miHistory, &QAction::triggered, this, [this] { RunCommand([this] { ShowHistory(); }); });
}

QString TFormMain::ChangeRecordFile() const
{
    if (!FSite || FSite->FileName.isEmpty())
        return {};
    return ChangeRecordFileName(FSite->FileName, FSite->Id);
}

// ---------------------------------------------------------------- backups

void TFormMain::ShowBackups()
{
    RequireStack();
    // A copy: an apply still running may add a backup while the dialog is open.
    const QList<TConfigBackup> backups = FStack->Backups;
    if (backups.isEmpty())
        throw EConfigError(u"Für diesen Stack gibt es noch keine Sicherungen (sie entstehen bei \"Anwenden\")."_s);
    const QString current = FPlan.HasState() ? FStack->ConfigText : QString();
    TBackupsDialog dialog(FUser, FStack->DisplayName(), backups, current,
                          u"Aktueller Stand – "_s + (FStack->ConfigSource.isEmpty() ? FSource : FStack->ConfigSource),
                          this);
    if (dialog.Execute() && dialog.RestoreIndex() >= 0)
        RestoreBackup(backups.at(dialog.RestoreIndex()));
}

void TFormMain::RestoreBackup(const TConfigBackup &Backup)
{
    CheckNotBusy();
    RequireStack();
    RequireState();
    // Planned against an older state, the way back would be wrong for what was applied since.
    TDateTime newest = Backup.Time;
    for (const TConfigBackup &b : std::as_const(FStack->Backups))
        newest = std::max(newest, b.Time);
    if (FStack->ConfigTime < newest)
        throw EConfigError(u"Der angezeigte Stand ist älter als die Sicherung vom %1. Bitte zuerst \"Vom Switch "
                           u"lesen\", dann erneut zurückführen."_s.arg(BackupTimeText(newest)));

    const TRestorePlan plan = PlanRestore(*ParseRunningConfig(Backup.Text), *FPlan.State());
    const QString when = BackupTimeText(Backup.Time);
    if (plan.Desired.isEmpty() && plan.Specs.isEmpty() && plan.NotRestored.isEmpty()) {
        FUser.ShowMessage(u"Der Stack entspricht bereits der Sicherung vom %1."_s.arg(when));
        return;
    }
    QList<TPendingPort> ports;
    QList<TPendingVlan> vlans;
    if (FPlan.CollectPending(ports, vlans) > 0
        && !FUser.Confirm(u"Die vorgemerkten Änderungen dieses Stacks werden durch die Rückführung auf die Sicherung "
                          u"vom %1 ersetzt. Fortfahren?"_s.arg(when),
                          true))
        return;

    // The shown state again without plans, then the way back as the only plans.
    FPlan.Reset();
    const int planned = PlanDesired(plan.Desired, plan.Specs);

    Log(u"Rückführung auf die Sicherung vom %1 geplant: %2 VLAN-Änderung(en), %3 Port(s). Mit \"Vorschau\" prüfen, "
        u"dann \"Anwenden\"."_s.arg(when)
            .arg(plan.Specs.size())
            .arg(planned));
    for (const QString &line : plan.NotRestored)
        Log(u"Nicht zurückführbar: "_s + line);
    if (!plan.NotRestored.isEmpty()) {
        QStringList shown = plan.NotRestored.mid(0, ShownNotRestored);
        if (plan.NotRestored.size() > ShownNotRestored)
            shown << u"… und %1 weitere (siehe Protokoll)"_s.arg(plan.NotRestored.size() - ShownNotRestored);
        FUser.ShowMessage(u"Nicht alles lässt sich auf die Sicherung vom %1 zurückführen:\r\n\r\n%2\r\n\r\nDer Rest ist "
                          u"geplant; \"Vorschau\" zeigt die Befehle."_s.arg(when, shown.join(u"\r\n"_s)));
    }
}

int TFormMain::PlanDesired(const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs)
{
    const TDesiredPlanResult result = FPlan.PlanDesired(Desired, Specs, u"Rückführung"_s);
    for (const QString &note : result.Notes)
        Log(note);
    RefreshAll();
    if (result.GroupHits > 0)
        Log(u"Hinweis: %1 %2 einer Gruppe an – deren VLANs legt die Gruppe fest."_s
                .arg(CountText(result.GroupHits, u"Port"_s, u"Ports"_s), result.GroupHits == 1 ? u"gehört"_s : u"gehören"_s));
    return result.Ports;
}

// ---------------------------------------------------------------- change record

void TFormMain::ShowHistory()
{
    RequireStack();
    const QString file = ChangeRecordFile();
    if (file.isEmpty())
        throw EConfigError(u"Der Standort hat keine Datei – ohne sie gibt es keinen Verlauf."_s);
    int damaged = 0;
    const QList<TChangeRecord> records = LoadChangeRecords(file, &damaged);
    if (records.isEmpty() && damaged == 0) {
        FUser.ShowMessage(u"Für den Standort \"%1\" ist noch nichts angewendet worden (jedes \"Anwenden\" wird im "
                          u"Verlauf festgehalten)."_s.arg(FSite->Name));
        return;
    }
    QList<std::pair<QString, QString>> stacks;
    for (const auto &s : FSite->Stacks)
        stacks.emplaceBack(s->Id, s->DisplayName());
    THistoryDialog dialog(FUser, FSite->Name, records, stacks, damaged, this);
    dialog.Execute();
}

} // namespace Kelmar
