// Port editing on the "Ports" tab: the port dialog (button, double click on a table row or on
// a port of the front view), the bulk-edit row, the port CSV import and export, and
// "Alles zurücksetzen". All of it changes planned values only; nothing goes to a switch.
#include "ui/main/formmain.h"

#include "core/csvimportcheck.h"
#include "core/csvtext.h"
#include "core/errors.h"
#include "core/namerules.h"
#include "core/textutil.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/taggedvlansdialog.h"
#include "ui/main/porttablemodel.h"
#include "ui/main/userinteraction.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString BulkTaggedTitle = u"Tagged-VLANs für die Massenbearbeitung"_s;

enum TBulkMode { bmUnchanged = 0, bmReplace = 1, bmAdd = 2, bmRemove = 3 };

TVlanIds Without(const TVlanIds &Vids, const TVlanIds &Drop)
{
    TVlanIds result;
    for (int v : Vids) {
        if (!Drop.contains(v))
            result.append(v);
    }
    return result;
}

} // namespace

void TFormMain::ConnectPortControls()
{
    connect(btnEditPort, &QPushButton::clicked, this, [this] { RunCommand([this] { DoEditPort(); }); });
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &Index) {
        RunCommand([this, Index] {
            CheckNotBusy(); // an apply would drop the edit when it shows the state read after it
            EditPort(Index.data(RowIndexRole).toInt());
        });
    });
    connect(FFace, &TSwitchFace::OnPortDblClick, this, [this](TSwitchFace *, TPortKey Port) {
        RunCommand([this, Port] {
            CheckNotBusy();
            const int row = FRowIndex.value(Port, -1);
            if (row >= 0)
                EditPort(row);
        });
    });
    connect(btnBulkTagged, &QPushButton::clicked, this, [this] { RunCommand([this] { DoBulkTagged(); }); });
    connect(btnBulkApply, &QPushButton::clicked, this, [this] { RunCommand([this] { DoBulkApply(); }); });
    connect(btnCsvImport, &QPushButton::clicked, this, [this] { RunCommand([this] { DoPortCsvImport(); }); });
    connect(btnCsvExport, &QPushButton::clicked, this, [this] { RunCommand([this] { DoPortCsvExport(); }); });
    connect(btnResetAll, &QPushButton::clicked, this, [this] { RunCommand([this] { DoResetAll(); }); });
}

QList<TVlanItem> TFormMain::VlanItems() const
{
    QList<TVlanItem> items;
    for (const TVlanPlan &plan : FVlans) { // the map is ascending by id
        if (!plan.Delete)
            items.append(TVlanItem{plan.Vid, plan.Name});
    }
    return items;
}

// ---------------------------------------------------------------- port dialog

void TFormMain::DoEditPort()
{
    CheckNotBusy();
    RequireState();
    const TPortKey port = SelectedPort();
    const int row = port < 0 ? -1 : FRowIndex.value(port, -1);
    if (row < 0)
        throw EConfigError(u"Bitte zuerst einen Port in der Liste markieren."_s);
    EditPort(row);
}

void TFormMain::EditPort(int RowIndex)
{
    CheckNotBusy(); // an apply would drop the edit when it shows the state read after it
    if (RowIndex < 0 || RowIndex >= FRows.size())
        return;
    const TPortKey port = FRows[RowIndex].Port;
    int untagged = FRows[RowIndex].SollU;
    TVlanIds tagged = FRows[RowIndex].SollT;
    QString name = FRows[RowIndex].SollName;
    QString lock;
    if (const TSiteGroup *g = ConfiguredGroupOfPort(port))
        lock = u"Der Port gehört zur Gruppe „%1“ – seine VLANs legt die Gruppe fest (%2). Hier ist nur der "
               u"Portname änderbar."_s.arg(g->Name, g->VlanText());
    if (!ShowPortDialog(FUser, PortToStr(port), VlanItems(), untagged, tagged, name, lock, this))
        return;
    // The modal dialog ran the event loop, so the row is looked up again by its port.
    const int index = FRowIndex.value(port, -1);
    if (index < 0)
        return;
    TPortRow &row = FRows[index];
    row.SollU = untagged;
    row.SollT = tagged;
    row.DropUntaggedFromTagged();
    row.SollName = name;
    RefreshAll();
}

// ---------------------------------------------------------------- bulk edit

void TFormMain::RefreshBulkControls()
{
    const int index = cbBulkUntagged->currentIndex();
    const int remembered = index >= 1 && index - 1 < FBulkIds.size() ? FBulkIds[index - 1] : 0;

    const QList<TVlanItem> items = VlanItems();
    const QSignalBlocker block(cbBulkUntagged);
    cbBulkUntagged->clear();
    cbBulkUntagged->addItem(u"(unverändert)"_s);
    FBulkIds.clear();
    QSet<int> offered;
    for (const TVlanItem &item : items) {
        cbBulkUntagged->addItem(VlanItemCaption(item));
        FBulkIds.append(item.Id);
        offered.insert(item.Id);
    }
    cbBulkUntagged->setCurrentIndex(0);
    if (remembered > 0 && offered.contains(remembered))
        cbBulkUntagged->setCurrentIndex(int(FBulkIds.indexOf(remembered)) + 1);

    FBulkTagged.removeIf([&offered](int Vid) { return !offered.contains(Vid); });
    btnBulkTagged->setText(FBulkTagged.isEmpty() ? u"VLANs wählen ..."_s : VlanListToStr(FBulkTagged) + u" ..."_s);
}

void TFormMain::DoBulkTagged()
{
    CheckNotBusy();
    RequireState();
    QList<int> selected = FBulkTagged;
    if (!ShowTaggedVlansDialog(FUser, BulkTaggedTitle, VlanItems(), selected, this))
        return;
    FBulkTagged = selected;
    if (cbBulkMode->currentIndex() == bmUnchanged)
        cbBulkMode->setCurrentIndex(bmReplace);
    RefreshBulkControls();
}

QSet<qint64> TFormMain::StackUnits() const
{
    QSet<qint64> units;
    for (auto it = FState->UnitModels.cbegin(); it != FState->UnitModels.cend(); ++it)
        units.insert(it.key());
    for (TPortKey p : FState->AllPorts()) {
        if (!IsLagKey(p))
            units.insert(UnitOfKey(p));
    }
    return units;
}

void TFormMain::RequireKnownUnits(const TPortKeys &Ports, const QSet<qint64> &Units) const
{
    for (TPortKey p : Ports) {
        if (!IsLagKey(p) && !Units.contains(UnitOfKey(p)))
            throw EConfigError(
                u"Port %1: Unit %2 gehört nicht zu diesem Stack."_s.arg(PortToStr(p)).arg(UnitOfKey(p)));
    }
}

void TFormMain::DoBulkApply()
{
    CheckNotBusy();
    RequireState();
    const int index = cbBulkUntagged->currentIndex();
    const int u = index >= 1 && index - 1 < FBulkIds.size() ? FBulkIds[index - 1] : 0;
    const int m = std::max(0, cbBulkMode->currentIndex());
    const QString n = edBulkName->text().trimmed();

    if (u == 0 && m == bmUnchanged && n.isEmpty())
        throw EConfigError(u"Nichts ausgewählt: Untagged-VLAN, Tagged-Aktion oder Name angeben."_s);
    if (const QString problem = PortNameProblem(n); !problem.isEmpty())
        throw EConfigError(u"Port-Name (Massenbearbeitung): "_s + problem);
    if ((m == bmAdd || m == bmRemove) && FBulkTagged.isEmpty())
        throw EConfigError(u"Bitte zuerst die Tagged-VLANs wählen."_s);
    if (m == bmReplace && FBulkTagged.isEmpty()
        && !FUser.Confirm(u"Keine Tagged-VLANs gewählt - alle Tagged-VLANs der Ports entfernen?"_s, false))
        return;

    // Every list error and every unknown unit ends the command before any row changes.
    const TPortKeys ports = ParsePortList(edBulkPorts->text());
    if (ports.isEmpty())
        throw EConfigError(u"Bitte Ports angeben, z.B. 1/1/1-24, 2/1/1-24"_s);
    RequireKnownUnits(ports, StackUnits());

    int count = 0;
    int groupPorts = 0;
    for (TPortKey port : ports) {
        if (ConfiguredGroupOfPort(port) && (u > 0 || m != bmUnchanged))
            ++groupPorts;
        TPortRow &row = FRows[FindOrAddRow(port)];
        if (u > 0)
            row.SollU = u;
        switch (m) {
        case bmReplace: row.SollT = FBulkTagged; break;
        case bmAdd: row.SollT = MergeVlans(row.SollT, FBulkTagged); break;
        case bmRemove: row.SollT = Without(row.SollT, FBulkTagged); break;
        default: break;
        }
        row.DropUntaggedFromTagged();
        if (!n.isEmpty())
            row.SollName = n;
        ++count;
    }
    RefreshAll();
    Log(u"Massenbearbeitung: %1 Ports geändert."_s.arg(count));
    if (groupPorts > 0)
        Log(u"Hinweis: %1 dieser Port(s) gehören zu einer Gruppe – ihre VLANs legt die Gruppe fest, die "
            u"VLAN-Änderung wurde dort nicht übernommen."_s.arg(groupPorts));
}

// ---------------------------------------------------------------- CSV

bool TFormMain::EnsureVlanPlanned(int Vid, const QString &Context)
{
    return EnsureVlanPlanned(Vid, Context, nullptr);
}

bool TFormMain::EnsureVlanPlanned(int Vid, const QString &Context, QStringList *Notes)
{
    const auto it = FVlans.constFind(Vid);
    if (it != FVlans.cend()) {
        if (it->Delete)
            throw EConfigError(u"%1: VLAN %2 ist zum Löschen vorgemerkt."_s.arg(Context).arg(Vid));
        return false;
    }
    TVlanPlan plan;
    plan.Vid = Vid;
    FVlans.insert(Vid, plan);
    const QString note =
        u"%1: VLAN %2 existiert nicht - als neues VLAN vorgemerkt (Name in der VLAN-Verwaltung setzen)."_s.arg(Context)
            .arg(Vid);
    if (Notes)
        Notes->append(note);
    else
        Log(note);
    return true;
}

void TFormMain::DoPortCsvImport()
{
    CheckNotBusy();
    RequireState();
    const QString file = FUser.OpenFile(u"CSV importieren"_s, u"CSV (*.csv);;Alle Dateien (*)"_s, QString());
    if (file.isEmpty())
        return;
    // The whole file is checked first: a file with any problem, or a VLAN the user does not
    // want created, leaves every plan as it was.
    TVlanIds known, deleted;
    for (const TVlanPlan &plan : std::as_const(FVlans))
        (plan.Delete ? deleted : known).append(plan.Vid);
    const TPortCsvImport check = CheckPortCsv(ReadCsv(file), *FState, known, deleted);
    if (!check.Problems.isEmpty())
        throw EConfigError(CsvProblemsMessage(u"CSV"_s, check.Problems));
    if (!check.NewVlans.isEmpty() && !FUser.Confirm(NewVlansQuestion(check.NewVlans), false)) {
        Log(u"CSV-Import abgebrochen – nichts übernommen."_s);
        return;
    }

    for (int vid : check.NewVlans)
        EnsureVlanPlanned(vid, u"CSV"_s);
    int groupHits = 0;
    for (const TPortCsvEntry &entry : check.Entries) {
        if (ConfiguredGroupOfPort(entry.Port) && (entry.Untagged > 0 || entry.SetTagged))
            ++groupHits;
        TPortRow &row = FRows[FindOrAddRow(entry.Port)];
        if (entry.Untagged > 0)
            row.SollU = entry.Untagged;
        if (entry.SetTagged)
            row.SollT = entry.AddTagged ? MergeVlans(row.SollT, entry.Tagged) : entry.Tagged;
        row.DropUntaggedFromTagged();
        if (!entry.Name.isEmpty())
            row.SollName = entry.Name;
    }
    RefreshAll();
    Log(u"CSV importiert: %1 Port-Einträge übernommen. Geänderte Zeilen sind farbig und mit * markiert."_s.arg(
        check.Entries.size()));
    if (groupHits > 0)
        Log(u"Hinweis: %1 Port-Einträge betreffen Ports einer Gruppe – deren VLANs legt die Gruppe fest, die "
            u"VLAN-Angaben der CSV wurden dort nicht übernommen."_s.arg(groupHits));
}

QStringList TFormMain::PortCsvLines() const
{
    QStringList lines{u"port;untagged;tagged;name"_s};
    for (const TPortRow &row : FRows) {
        // A name holding ";" or a quote is quoted, so that the import reads it back unchanged.
        lines.append(u"%1;%2;%3;%4"_s.arg(PortToStr(row.Port))
                         .arg(row.SollU)
                         .arg(row.SollT.isEmpty() ? u"-"_s : VlanListToStr(row.SollT), CsvQuote(row.SollName)));
    }
    return lines;
}

void TFormMain::DoPortCsvExport()
{
    RequireState();
    QString file = FUser.SaveFile(u"CSV exportieren"_s, u"CSV (*.csv)"_s, u"ports.csv"_s);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += u".csv"_s;
    WriteCsvFile(file, PortCsvLines());
    Log(u"Ports exportiert: "_s + QFileInfo(file).absoluteFilePath());
}

// ---------------------------------------------------------------- reset

void TFormMain::DoResetAll()
{
    CheckNotBusy();
    if (!FState)
        return;
    if (!FUser.Confirm(u"Alle vorgemerkten Port- und VLAN-Änderungen dieses Stacks verwerfen?\r\n\r\nGruppen bleiben "
                       u"bestehen – die VLANs ihrer Ports gelten weiter (Reiter \"Gruppen\")."_s,
                       false))
        return;
    const TDateTime statusTime = FStatusTime;
    const QString source = FSource;
    ShowState(std::move(FState), source, false); // the same state object, shown again without plans
    FStatusTime = statusTime;
    RefreshStatusLine();
    Log(u"Alle Änderungen verworfen."_s);
}

} // namespace Kelmar
