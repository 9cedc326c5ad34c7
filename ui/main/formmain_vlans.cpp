// The "VLAN-Verwaltung" tab: the VLAN table with its tab caption and info line, and the VLAN
// commands. They only change plans: the VLAN plans and the planned VLANs of the port rows;
// preview and apply turn them into commands.
#include "ui/main/formmain.h"

#include "core/csvimportcheck.h"
#include "core/csvtext.h"
#include "core/errors.h"
#include "ui/dialogs/vlandialog.h"
#include "ui/dialogs/vlanmembersdialog.h"
#include "ui/models/vlantablemodel.h"
#include "ui/userinteraction.h"
#include "ui/widgets/rowactivation.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

static_assert(VlanColumnCount == VlanTableColumns, "the column menu and the VLAN table agree");

void TFormMain::AttachVlanModel()
{
    FVlanModel = new TVlanTableModel(this);
    VlanGrid->setModel(FVlanModel);
    for (int c = 0; c < VlanTableColumns; ++c)
        VlanGrid->setColumnWidth(c, VlanColumnDef(c).Width);
}

void TFormMain::ConnectVlanControls()
{
    connect(VlanGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { RunCommand([this, c] { HeaderClick(ctVlans, c); }); });
    OnRowActivated(VlanGrid, this, [this](const QModelIndex &Index) {
        RunCommand([this, Index] { EditVlanMembers(Index.data(VlanIdRole).toInt()); });
    });
    connect(btnVlanNew, &QPushButton::clicked, this, [this] { RunCommand([this] { DoNewVlan(); }); });
    connect(btnVlanEdit, &QPushButton::clicked, this,
            [this] { RunCommand([this] { EditVlanMembers(SelectedVlan()); }); });
    connect(btnVlanDelete, &QPushButton::clicked, this, [this] { RunCommand([this] { DoDeleteVlan(); }); });
    connect(btnVlanCsvImport, &QPushButton::clicked, this, [this] { RunCommand([this] { DoVlanCsvImport(); }); });
    connect(btnVlanExport, &QPushButton::clicked, this, [this] { RunCommand([this] { DoVlanExport(); }); });
    for (QPushButton *b : {btnVlanNew, btnVlanEdit, btnVlanDelete, btnVlanCsvImport, btnVlanExport})
        b->setEnabled(true);
}

// ---------------------------------------------------------------- table

void TFormMain::RefreshVlanGrid()
{
    int remembered = -1;
    const QModelIndexList selected = VlanGrid->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        remembered = selected.first().data(VlanIdRole).toInt();

    QList<TVlanRowInfo> infos = BuildVlanRows(FPlan.Rows(), FPlan.Vlans(), FPlan.HasState() ? FPlan.State()->DefaultVlan : 0,
                                              [this](TPortKey Port) { return PassesUnitFilter(Port); });
    const int changes = int(std::count_if(FPlan.Vlans().cbegin(), FPlan.Vlans().cend(),
                                          [](const TVlanPlan &P) { return !P.Status().isEmpty(); }));
    SortVlanRows(infos, FSortCol[ctVlans], FSortDesc[ctVlans]);
    FVlanRowIds.clear();
    FVlanRowKind.clear();
    FVlanRowIds.reserve(infos.size());
    FVlanRowKind.reserve(infos.size());
    for (const TVlanRowInfo &info : infos) {
        FVlanRowIds.append(info.Vid);
        FVlanRowKind.append(info.Kind);
    }
    FVlanModel->Reset(std::move(infos));

    if (remembered >= 0) {
        const int row = FVlanModel->TableRowOf(remembered);
        if (row >= 0) {
            VlanGrid->selectRow(row);
            VlanGrid->scrollTo(FVlanModel->index(row, 0));
        }
    }

    // Without a configuration there is nothing to count.
    Tabs->setTabText(Tabs->indexOf(TabVlans),
                     FPlan.HasState() ? u"VLAN-Verwaltung (%1)"_s.arg(FPlan.Vlans().size()) : u"VLAN-Verwaltung"_s);
    QString info = changes == 0
        ? u"Portspalten zeigen den Soll-Zustand (inkl. vorgemerkter Port-Änderungen)."_s
        : u"%1 VLAN-Änderung(en) vorgemerkt. Portspalten zeigen den Soll-Zustand."_s.arg(changes);
    if (FUnitFilter != -1)
        info += u"  Portspalten nur für: "_s + UnitCaption(FUnitFilter) + u"."_s;
    lblVlanInfo->setText(info);
}

int TFormMain::SelectedVlan() const
{
    RequireState();
    const QModelIndexList rows = VlanGrid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        throw EConfigError(u"Bitte zuerst ein VLAN in der Liste markieren."_s);
    return rows.first().data(VlanIdRole).toInt();
}

bool TFormMain::SelectVlan(int Vid)
{
    const int row = FVlanModel->TableRowOf(Vid);
    if (row < 0)
        return false;
    Tabs->setCurrentWidget(TabVlans);
    VlanGrid->selectRow(row);
    VlanGrid->scrollTo(FVlanModel->index(row, 0));
    return true;
}

// ---------------------------------------------------------------- commands

void TFormMain::DoNewVlan()
{
    CheckNotBusy();
    RequireState();
    QList<int> used;
    for (const TVlanPlan &plan : std::as_const(FPlan.Vlans())) {
        if (!plan.Delete)
            used.append(plan.Vid);
    }
    int vid = 0;
    QString name;
    if (!ShowVlanDialog(FUser, u"Neues VLAN"_s, true, used, vid, name, this))
        return;
    FPlan.NewVlan(vid, name);
    RefreshAll();
    Log(u"VLAN %1 vorgemerkt."_s.arg(VlanLabel(vid)));
    SelectVlan(vid);
    EditVlanMembers(vid);
}

void TFormMain::EditVlanMembers(int Vid)
{
    CheckNotBusy(); // a read or apply ending while the dialog is open would rebuild the rows
    RequireState();
    const auto plan = FPlan.Vlans().constFind(Vid);
    if (plan == FPlan.Vlans().cend())
        throw EConfigError(u"Bitte zuerst ein VLAN in der Liste markieren."_s);
    if (plan->Delete)
        throw EConfigError(u"Das VLAN ist zum Löschen vorgemerkt."_s);

    QList<TVlanPortItem> items;
    TPortKeys ports;
    items.reserve(FPlan.Rows().size());
    ports.reserve(FPlan.Rows().size());
    for (const TPortRow &row : FPlan.Rows()) {
        ports.append(row.Port);
        TVlanPortItem item;
        item.Port = PortToStr(row.Port);
        item.PortName = row.SollName;
        item.Untagged = row.SollU == Vid;
        item.Tagged = row.SollT.contains(Vid);
        if (row.SollU != Vid && row.SollU >= 1) // a tagged-only port has no other untagged VLAN
            item.OtherUntagged = VlanLabel(row.SollU);
        if (const TSiteGroup *group = ConfiguredGroupOfPort(row.Port))
            item.Group = group->Name;
        items.append(item);
    }
    const int defaultVlan = FPlan.State()->DefaultVlan;
    QString name = plan->Name;
    const bool nameRequired = plan->Exists && !plan->IstName.isEmpty();
    if (!ShowVlanMembersDialog(FUser, Vid, defaultVlan, nameRequired, name, items, this))
        return;

    // Keyed by port: the modal dialog ran the event loop. Ports the dialog shows as a group's
    // keep their VLANs.
    QList<TVlanMembership> members;
    members.reserve(items.size());
    for (qsizetype i = 0; i < items.size() && i < ports.size(); ++i) {
        if (items[i].Group.isEmpty())
            members.append(TVlanMembership{ports[i], items[i].Untagged, items[i].Tagged});
    }
    const TVlanMembersResult r = FPlan.SetVlanMembers(Vid, name, members);
    const int untaggedAdded = r.UntaggedAdded, reset = r.Reset, taggedAdded = r.TaggedAdded,
              taggedRemoved = r.TaggedRemoved;
    RefreshAll();
    if (untaggedAdded + reset + taggedAdded + taggedRemoved > 0)
        Log(u"VLAN %1: %2 Port(s) untagged hinzugefügt, %3 ins Default-VLAN %4 zurückgesetzt, %5 tagged "
            u"hinzugefügt, %6 tagged entfernt (vorgemerkt)."_s.arg(VlanLabel(Vid))
                .arg(untaggedAdded)
                .arg(reset)
                .arg(defaultVlan)
                .arg(taggedAdded)
                .arg(taggedRemoved));
}

void TFormMain::DoDeleteVlan()
{
    CheckNotBusy();
    const int vid = SelectedVlan();
    const int defaultVlan = FPlan.State()->DefaultVlan;
    FPlan.CheckVlanDeletable(vid);
    if (FPlan.Vlans().value(vid).Delete) {
        FPlan.UndeleteVlan(vid);
        RefreshAll();
        Log(u"Löschen von VLAN %1 zurückgenommen (Port-Zuordnungen bitte prüfen)."_s.arg(vid));
        return;
    }
    if (!FUser.Confirm(u"VLAN %1 löschen?\r\n\r\n%2 Port(s) verwenden es. Untagged-Ports fallen ins Default-VLAN %3 "
                       u"zurück, Tagged-Zuordnungen entfallen."_s.arg(VlanLabel(vid))
                           .arg(FPlan.VlanUsers(vid))
                           .arg(defaultVlan),
                       true))
        return;
    if (FPlan.DeleteVlan(vid))
        Log(u"VLAN %1 zum Löschen vorgemerkt."_s.arg(vid));
    else
        Log(u"Neues VLAN %1 verworfen."_s.arg(vid));
    RefreshAll();
}

// ---------------------------------------------------------------- CSV

void TFormMain::DoVlanCsvImport()
{
    CheckNotBusy();
    RequireState();
    const QString file = FUser.OpenFile(u"VLAN-CSV importieren"_s, u"CSV (*.csv);;Alle Dateien (*)"_s, QString());
    if (file.isEmpty())
        return;
    const TVlanCsvResult result = FPlan.ImportVlanCsv(ReadCsv(file));
    const int added = result.Added, renamed = result.Renamed;
    RefreshAll();
    Log(u"VLAN-CSV importiert: %1 neu, %2 umbenannt."_s.arg(added).arg(renamed));
}

void TFormMain::DoVlanExport()
{
    RequireState();
    QString file = FUser.SaveFile(u"VLAN-Liste exportieren"_s, u"CSV (*.csv)"_s, u"vlans.csv"_s);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += u".csv"_s;
    QStringList lines{u"vlan;name;status;untagged;anzahl_untagged;tagged;anzahl_tagged"_s};
    for (const TVlanRowInfo &row : FVlanModel->Rows()) {
        QStringList cells;
        for (int c : {vcVlan, vcName, vcStatus, vcUntagged, vcUntaggedCount, vcTagged, vcTaggedCount})
            cells << CsvQuote(row.Cells[c]);
        lines << cells.join(u';');
    }
    WriteCsvFile(file, lines);
    Log(u"VLAN-Liste exportiert: "_s + QFileInfo(file).absoluteFilePath());
}

} // namespace Kelmar
