// Port editing on the "Ports" tab: the port dialog (button, double click on a table row or on
// a port of the front view), the bulk-edit row, the port CSV import and export, and
// "Alles zurücksetzen". All of it changes planned values only; nothing goes to a switch.
#include "ui/main/formmain.h"

#include "core/csvimportcheck.h"
#include "core/csvtext.h"
#include "core/errors.h"
#include "core/textutil.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/taggedvlansdialog.h"
#include "ui/models/porttablemodel.h"
#include "ui/userinteraction.h"
#include "ui/widgets/rowactivation.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <algorithm>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

const QString BulkTaggedTitle = u"Tagged-VLANs für die Massenbearbeitung"_s;

} // namespace

void TFormMain::ConnectPortControls()
{
    ConnectSelectionControls();
    connect(btnEditPort, &QPushButton::clicked, this, [this] { RunCommand([this] { DoEditPort(); }); });
    OnRowActivated(PortGrid, this, [this](const QModelIndex &Index) {
        RunCommand([this, Index] { EditPortOrSelection(Index.data(PortKeyRole).toLongLong()); });
    });
    connect(FFace, &TSwitchFace::OnPortDblClick, this,
            [this](TSwitchFace *, TPortKey Port) { RunCommand([this, Port] { EditPortOrSelection(Port); }); });
    connect(btnBulkTagged, &QPushButton::clicked, this, [this] { RunCommand([this] { DoBulkTagged(); }); });
    connect(btnBulkApply, &QPushButton::clicked, this, [this] { RunCommand([this] { DoBulkApply(); }); });
    connect(btnCsvImport, &QPushButton::clicked, this, [this] { RunCommand([this] { DoPortCsvImport(); }); });
    connect(btnCsvExport, &QPushButton::clicked, this, [this] { RunCommand([this] { DoPortCsvExport(); }); });
    connect(btnResetAll, &QPushButton::clicked, this, [this] { RunCommand([this] { DoResetAll(); }); });
}

QList<TVlanItem> TFormMain::VlanItems() const
{
    QList<TVlanItem> items;
    for (const TVlanPlan &plan : FPlan.Vlans()) { // the map is ascending by id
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
    if (const TPortKeys ports = SelectedPorts(); ports.size() > 1) {
        EditPorts(ports);
        return;
    }
    const TPortKey port = SelectedPort();
    const int row = port < 0 ? -1 : FPlan.RowOf(port);
    if (row < 0)
        throw EConfigError(u"Bitte zuerst einen Port in der Liste markieren."_s);
    EditPort(row);
}

void TFormMain::EditPort(int RowIndex)
{
    CheckNotBusy(); // an apply would drop the edit when it shows the state read after it
    if (RowIndex < 0 || RowIndex >= FPlan.Rows().size())
        return;
    const TPortRow &shown = FPlan.Rows()[RowIndex];
    const TPortKey port = shown.Port;
    int untagged = shown.SollU;
    TVlanIds tagged = shown.SollT;
    QString name = shown.SollName;
    QString lock;
    if (const TSiteGroup *g = ConfiguredGroupOfPort(port))
        lock = u"Der Port gehört zur Gruppe „%1“ – seine VLANs legt die Gruppe fest (%2). Hier ist nur der "
               u"Portname änderbar."_s.arg(g->Name, g->VlanText());
    if (!ShowPortDialog(FUser, PortToStr(port), VlanItems(), untagged, tagged, name, lock, this))
        return;
    // The modal dialog ran the event loop, so the row is looked up again by its port.
    if (FPlan.RowOf(port) < 0)
        return;
    FPlan.SetPort(port, untagged, tagged, name);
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
    if (TBulkMode(cbBulkMode->currentIndex()) == TBulkMode::Unchanged)
        cbBulkMode->setCurrentIndex(int(TBulkMode::Replace));
    RefreshBulkControls();
}

void TFormMain::DoBulkApply()
{
    CheckNotBusy();
    RequireState();
    const int index = cbBulkUntagged->currentIndex();
    const int u = index >= 1 && index - 1 < FBulkIds.size() ? FBulkIds[index - 1] : 0;
    const TBulkMode m = TBulkMode(std::max(0, cbBulkMode->currentIndex()));
    const QString n = edBulkName->text().trimmed();

    TStackPlan::CheckBulkChoice(u, m, FBulkTagged, n);
    if (m == TBulkMode::Replace && FBulkTagged.isEmpty()
        && !FUser.Confirm(u"Keine Tagged-VLANs gewählt - alle Tagged-VLANs der Ports entfernen?"_s, false))
        return;

    const TBulkResult result = FPlan.BulkEdit(edBulkPorts->text(), u, m, FBulkTagged, n);
    RefreshAll();
    Log(u"Massenbearbeitung: %1 geändert."_s.arg(CountText(result.Ports, u"Port"_s, u"Ports"_s)));
    if (result.GroupPorts > 0)
        Log(u"Hinweis: %1 dieser Port(s) gehören zu einer Gruppe – ihre VLANs legt die Gruppe fest, die "
            u"VLAN-Änderung wurde dort nicht übernommen."_s.arg(result.GroupPorts));
}

// ---------------------------------------------------------------- CSV

void TFormMain::DoPortCsvImport()
{
    CheckNotBusy();
    RequireState();
    const QString file = FUser.OpenFile(u"CSV importieren"_s, u"CSV (*.csv);;Alle Dateien (*)"_s, QString());
    if (file.isEmpty())
        return;
    // The whole file is checked first: a file with any problem, or a VLAN the user does not
    // want created, leaves every plan as it was.
    const TPortCsvImport check = FPlan.CheckPortCsv(ReadCsv(file));
    if (!check.Problems.isEmpty())
        throw EConfigError(CsvProblemsMessage(u"CSV"_s, check.Problems));
    if (!check.NewVlans.isEmpty() && !FUser.Confirm(NewVlansQuestion(check.NewVlans), false)) {
        Log(u"CSV-Import abgebrochen – nichts übernommen."_s);
        return;
    }
    const TPortCsvResult result = FPlan.ApplyPortCsv(check);
    for (const QString &note : result.Notes)
        Log(note);
    RefreshAll();
    Log(u"CSV importiert: %1 Port-Einträge übernommen. Geänderte Zeilen sind farbig und mit * markiert."_s.arg(
        result.Entries));
    if (result.GroupHits > 0)
        Log(u"Hinweis: %1 Port-Einträge betreffen Ports einer Gruppe – deren VLANs legt die Gruppe fest, die "
            u"VLAN-Angaben der CSV wurden dort nicht übernommen."_s.arg(result.GroupHits));
}

void TFormMain::DoPortCsvExport()
{
    RequireState();
    QString file = FUser.SaveFile(u"CSV exportieren"_s, u"CSV (*.csv)"_s, u"ports.csv"_s);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += u".csv"_s;
    WriteCsvFile(file, FPlan.PortCsvLines());
    Log(u"Ports exportiert: "_s + QFileInfo(file).absoluteFilePath());
}

// ---------------------------------------------------------------- reset

void TFormMain::DoResetAll()
{
    CheckNotBusy();
    if (!FPlan.HasState())
        return;
    if (!FUser.Confirm(u"Alle vorgemerkten Port- und VLAN-Änderungen dieses Stacks verwerfen?\r\n\r\nGruppen bleiben "
                       u"bestehen – die VLANs ihrer Ports gelten weiter (Reiter \"Gruppen\")."_s,
                       false))
        return;
    FPlan.Reset(); // the same state, shown again without plans
    RefreshStatusLine();
    RefreshAll();
    Log(u"Alle Änderungen verworfen."_s);
}

} // namespace Kelmar
