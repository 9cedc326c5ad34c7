// The views of the selected stack: the status line, the unit list with its filter, the port
// table with sorting, column menus and tints, the front view of one unit, and the selection
// kept in step between table and front view.
#include "ui/main/formmain.h"

#include "core/namerules.h"
#include "core/textutil.h"
#include "sites/datetime.h"
#include "ui/models/porttablemodel.h"
#include "ui/models/unitlistmodel.h"
#include "ui/models/vlantablemodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// The counts the unit list shows per unit.
struct TUnitCounts {
    int Ports = 0;
    int Up = 0;
    int Chg = 0;
};

// "hh:nn:ss" for a time of today, else "dd.mm.yyyy hh:nn".
QString ShortTime(TDateTime Time)
{
    const QDateTime t = DateTimeToQDateTime(Time);
    return t.date() == QDate::currentDate() ? t.toString(u"hh:mm:ss"_s) : t.toString(u"dd.MM.yyyy hh:mm"_s);
}

int ColumnCountOf(TColumnTable Table)
{
    return Table == ctPorts ? int(PortColumnCount) : VlanColumnCount;
}

} // namespace

// ---------------------------------------------------------------- status line

void TFormMain::RefreshStatusLine()
{
    // A colleague's save noticed by the window comes first, then the progress over all stacks.
    const QString prefix = (FSiteNotice.isEmpty() ? QString() : FSiteNotice + u"  |  "_s)
        + (FStackProgress.isEmpty() ? QString() : FStackProgress + u"  |  "_s)
        + (FStack ? u"Stack "_s + FStack->DisplayName() + u"  |  "_s : QString());
    if (!FPlan.HasState()) {
        lblSource->setText(prefix
                           + u"Noch keine Konfiguration – \"Vom Switch lesen\" oder \"Config-Datei laden\"."_s);
        lblSource->setToolTip(lblSource->text());
        return;
    }
    int up = 0, errors = 0, disabled = 0, down = 0;
    for (const TPortStatus &s : FPlan.State()->PortStatus) {
        if (s.IsUp())
            ++up;
        else if (s.IsError())
            ++errors;
        else if (s.IsDisabled())
            ++disabled;
        else
            ++down;
    }
    QString status;
    if (!FPlan.State()->PortStatus.isEmpty()) {
        status = u"Port-Status %1: %2 up, %3 down, %4 deaktiviert"_s.arg(ShortTime(FStatusTime))
                     .arg(up)
                     .arg(down)
                     .arg(disabled);
        if (errors > 0)
            status += u", %1 Fehler (err-disabled)"_s.arg(errors);
    } else {
        status = u"Port-Status: nicht abgefragt"_s;
    }
    if (FStack && FStack->DevicesTime > 0)
        status += u"  |  Geräte %1: %2 MAC(s)"_s.arg(ShortTime(FStack->DevicesTime)).arg(DeviceCount());
    lblSource->setText(u"%1Quelle: %2  |  %3, %4, Default-VLAN %5  |  %6"_s.arg(prefix, FSource)
                           .arg(CountText(FPlan.Rows().size(), u"Port"_s, u"Ports"_s),
                                CountText(FPlan.Vlans().size(), u"VLAN"_s, u"VLANs"_s))
                           .arg(FPlan.State()->DefaultVlan)
                           .arg(status));
    lblSource->setToolTip(lblSource->text());
}

// ---------------------------------------------------------------- unit list

bool TFormMain::PassesUnitFilter(TPortKey Port) const
{
    if (FUnitFilter == -1)
        return true;
    if (FUnitFilter == 0)
        return IsLagKey(Port);
    return !IsLagKey(Port) && UnitOfKey(Port) == FUnitFilter;
}

QString TFormMain::UnitCaption(int Unit) const
{
    if (Unit == -1)
        return u"Alle Switche"_s;
    if (Unit == 0)
        return u"LAGs"_s;
    QString caption = u"Switch %1"_s.arg(Unit);
    const QString model = FPlan.HasState() ? FPlan.State()->UnitModels.value(Unit) : QString();
    if (!model.isEmpty())
        caption += u"  "_s + model;
    return caption;
}

void TFormMain::RefreshUnitList()
{
    QMap<int, TUnitCounts> counts;
    const bool hasStatus = FPlan.HasState() && !FPlan.State()->PortStatus.isEmpty();
    const QList<int> unreachable = FPlan.HasState() ? UnreachableUnits(*FPlan.State()) : QList<int>();
    bool anyLag = false;
    for (const TPortRow &row : FPlan.Rows()) {
        const int unit = IsLagKey(row.Port) ? 0 : int(UnitOfKey(row.Port));
        anyLag = anyLag || unit == 0;
        const bool up = hasStatus && FPlan.State()->PortStatus.value(row.Port).IsUp();
        const bool changed = row.Changed();
        for (int key : {unit, -1}) {
            TUnitCounts &c = counts[key];
            ++c.Ports;
            c.Up += up ? 1 : 0;
            c.Chg += changed ? 1 : 0;
        }
    }
    if (FPlan.HasState()) {
        for (auto it = FPlan.State()->UnitModels.cbegin(); it != FPlan.State()->UnitModels.cend(); ++it) {
            if (it.key() >= 1 && !counts.contains(it.key()))
                counts.insert(it.key(), TUnitCounts{});
        }
    }
    if (!counts.contains(-1))
        counts.insert(-1, TUnitCounts{});

    QList<int> order{-1};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() >= 1)
            order.append(it.key());
    }
    if (anyLag)
        order.append(0);

    QList<TUnitEntry> entries;
    for (int unit : order) {
        const TUnitCounts &c = counts[unit];
        TUnitEntry e;
        e.Unit = unit;
        e.Caption = UnitCaption(unit);
        if (unreachable.contains(unit))
            e.Detail = CountText(c.Ports, u"Port"_s, u"Ports"_s) + u", nicht erreichbar"_s;
        else
            e.Detail = CountText(c.Ports, u"Port"_s, u"Ports"_s) + (hasStatus ? u", %1 up"_s.arg(c.Up) : QString());
        if (c.Chg > 0)
            e.Detail += u", %1 geändert"_s.arg(c.Chg);
        e.Changed = c.Chg > 0;
        entries.append(e);
    }

    FUpdatingUnits = true;
    FUnitModel->Reset(entries);
    FUnitIds = order;
    int selected = int(FUnitIds.indexOf(FUnitFilter));
    if (selected < 0)
        selected = 0;
    FUnitFilter = FUnitIds[selected];
    lbUnits->setCurrentIndex(FUnitModel->index(selected));
    FUpdatingUnits = false;
}

void TFormMain::UnitListChanged()
{
    if (FUpdatingUnits)
        return;
    const QModelIndex current = lbUnits->currentIndex();
    if (!current.isValid() || current.row() >= FUnitIds.size())
        return;
    FUnitFilter = FUnitIds[current.row()];
    RefreshPortGrid();
    RefreshVlanGrid();
    RefreshFrontView();
}

void TFormMain::SetUnitFilter(int Unit)
{
    const int row = int(FUnitIds.indexOf(Unit));
    if (row >= 0)
        lbUnits->setCurrentIndex(FUnitModel->index(row));
}

// ---------------------------------------------------------------- port table

const TSiteGroup *TFormMain::GroupOfPort(TPortKey Port) const
{
    return FPlan.GroupOf(Port);
}

const TSiteGroup *TFormMain::ConfiguredGroupOfPort(TPortKey Port) const
{
    return FPlan.ConfiguredGroupOf(Port);
}

TPortKey TFormMain::SelectedPort() const
{
    const QModelIndexList rows = PortGrid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return rows.first().data(PortKeyRole).toLongLong();
}

bool TFormMain::SelectPort(TPortKey Port)
{
    const int rowIndex = FPlan.RowOf(Port);
    const int tableRow = rowIndex < 0 ? -1 : FPortModel->TableRowOf(rowIndex);
    if (tableRow < 0)
        return false;
    PortGrid->selectRow(tableRow);
    PortGrid->scrollTo(FPortModel->index(tableRow, 0));
    return true;
}

void TFormMain::RefreshPortGrid()
{
    const TPortKeys remembered = SelectedPorts();

    FPortOrder.clear();
    int changed = 0;
    for (int i = 0; i < FPlan.Rows().size(); ++i) {
        if (FPlan.Rows()[i].Changed())
            ++changed;
        if (PassesUnitFilter(FPlan.Rows()[i].Port))
            FPortOrder.append(i);
    }

    TPortTableSource source;
    source.Rows = &FPlan.Rows();
    source.State = FPlan.State();
    source.Devices = &FDevices;
    source.VlanLabel = [this](int Vid) { return VlanLabel(Vid); };
    source.GroupOf = [this](TPortKey Port) { return GroupOfPort(Port); };
    RefreshUplinks();
    source.Uplinks = &FUplinks;
    source.UplinkEvidence = &FUplinkEvidence;
    FPortModel->Reset(source, FPortOrder, FSortCol[ctPorts], FSortDesc[ctPorts]);
    FPortOrder = FPortModel->Order();
    if (FPortOrder.removeIf([this](int RowIndex) { return !PassesPortFilter(RowIndex); }) > 0)
        FPortModel->Reset(source, FPortOrder, FSortCol[ctPorts], FSortDesc[ctPorts]);

    if (!remembered.isEmpty())
        SelectPorts(remembered);

    QString caption = u"Ports"_s;
    if (FUnitFilter != -1)
        caption += u" – "_s + UnitCaption(FUnitFilter);
    if (changed > 0)
        caption += u" (%1 geändert%2)"_s.arg(changed).arg(FUnitFilter != -1 ? u" gesamt"_s : QString());
    Tabs->setTabText(Tabs->indexOf(TabPorts), caption);
}

void TFormMain::GridSelectionChanged()
{
    const TPortKeys ports = SelectedPorts();
    FFace->SetSelection(ports);
    // The bulk-edit row takes a new selection as its ports; what the user typed stays until then.
    if (!ports.isEmpty() && ports != FBulkSelection) {
        FBulkSelection = ports;
        edBulkPorts->setText(PortListToText(ports));
    }
}

// ---------------------------------------------------------------- sorting and column menus

void TFormMain::HeaderClick(TColumnTable Table, int Column)
{
    if (FSortCol[Table] != Column) {
        FSortCol[Table] = Column;
        FSortDesc[Table] = false;
    } else if (!FSortDesc[Table]) {
        FSortDesc[Table] = true;
    } else {
        FSortCol[Table] = -1;
        FSortDesc[Table] = false;
    }
    UpdateHeaderCaptions();
    if (Table == ctPorts)
        RefreshPortGrid();
    else
        RefreshVlanGrid();
    SaveSettings();
}

void TFormMain::UpdateHeaderCaptions()
{
    FPortModel->SetSortIndicator(FSortCol[ctPorts], FSortDesc[ctPorts]);
    FVlanModel->SetSortIndicator(FSortCol[ctVlans], FSortDesc[ctVlans]);
}

void TFormMain::BuildColumnMenu(TColumnTable Table, QMenu *Menu)
{
    for (int c = 0; c < ColumnCountOf(Table); ++c) {
        const QString caption = Table == ctPorts ? PortColumnDef(c).Menu : VlanColumnDef(c).Menu;
        QAction *item = Menu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this, [this, Table, c] { RunCommand([=, this] { ToggleColumn(Table, c); }); });
        FColMenuItems.append(item);
    }
    Menu->addSeparator();
    connect(Menu->addAction(u"Alle Spalten einblenden"_s), &QAction::triggered, this,
            [this, Table] { RunCommand([=, this] { ShowAllColumns(Table); }); });
    connect(Menu->addAction(u"Sortierung zurücksetzen"_s), &QAction::triggered, this,
            [this, Table] { RunCommand([=, this] { ResetSort(Table); }); });
}

void TFormMain::UpdateColumnChecks()
{
    int item = 0;
    for (TColumnTable t : {ctPorts, ctVlans}) {
        for (int c = 0; c < ColumnCountOf(t); ++c)
            FColMenuItems[item++]->setChecked(FColVisible[t][c]);
    }
}

void TFormMain::ApplyColumnVisibility(TColumnTable Table)
{
    QTableView *view = Table == ctPorts ? PortGrid : VlanGrid;
    if (!view || !view->model())
        return;
    for (int c = 0; c < ColumnCountOf(Table); ++c)
        view->setColumnHidden(c, !FColVisible[Table][c]);
}

void TFormMain::ToggleColumn(TColumnTable Table, int Column)
{
    QList<bool> &visible = FColVisible[Table];
    if (visible[Column] && visible.count(true) == 1) {
        UpdateColumnChecks(); // the last visible column stays
        return;
    }
    visible[Column] = !visible[Column];
    ApplyColumnVisibility(Table);
    UpdateColumnChecks();
    SaveSettings();
}

void TFormMain::ShowAllColumns(TColumnTable Table)
{
    FColVisible[Table].fill(true);
    ApplyColumnVisibility(Table);
    UpdateColumnChecks();
    SaveSettings();
}

void TFormMain::ResetSort(TColumnTable Table)
{
    FSortCol[Table] = -1;
    FSortDesc[Table] = false;
    UpdateHeaderCaptions();
    if (Table == ctPorts)
        RefreshPortGrid();
    else
        RefreshVlanGrid();
    SaveSettings();
}

// ---------------------------------------------------------------- front view

QString TFormMain::FaceInfo(const TPortRow &Row) const
{
    QString info = PortToStr(Row.Port);
    if (!Row.IstName.isEmpty())
        info += u"  „"_s + VisibleName(Row.IstName) + u"“"_s;
    if (const int lag = FPlan.State()->LagOf(Row.Port); lag >= 0) {
        const TLagInfo lagInfo = FPlan.State()->Lags.value(lag);
        info += u"  ·  Mitglied von lag%1"_s.arg(lag);
        if (!lagInfo.Name.isEmpty())
            info += u" „"_s + lagInfo.Name + u"“"_s;
        if (!lagInfo.Deployed)
            info += u" (nicht aktiv)"_s;
    }
    if (FPlan.State()->IsDualMode(Row.Port))
        info += u"  ·  Dual-Mode"_s;
    const auto status = FPlan.State()->PortStatus.constFind(Row.Port);
    if (status != FPlan.State()->PortStatus.cend()) {
        if (status->IsUp())
            info += u"  ·  aktiv "_s + status->SpeedText();
        else if (status->IsError())
            info += u"  ·  Fehler ("_s + status->Link + u")"_s;
        else if (status->IsDisabled())
            info += u"  ·  deaktiviert"_s;
        else
            info += u"  ·  inaktiv"_s;
        if (!status->Trunk.isEmpty() && status->Trunk.compare(u"None"_s, Qt::CaseInsensitive) != 0)
            info += u"  ·  LAG "_s + status->Trunk;
    }
    info += Row.IstU < 1 ? u"  ·  "_s + NoUntaggedText() : u"  ·  untagged "_s + VlanLabel(Row.IstU);
    if (!Row.IstT.isEmpty())
        info += u"  ·  tagged "_s + VlanListToStr(Row.IstT);
    if (Row.Changed()) {
        info += Row.SollU < 1 ? u"  ·  Soll: "_s + NoUntaggedText() : u"  ·  Soll: untagged "_s + VlanLabel(Row.SollU);
        if (!Row.SollT.isEmpty())
            info += u", tagged "_s + VlanListToStr(Row.SollT);
        if (Row.SollName != Row.IstName)
            info += u", Name „"_s + VisibleName(Row.SollName) + u"“"_s;
    }
    if (const TSiteGroup *g = GroupOfPort(Row.Port))
        info += u"  ·  Gruppe „"_s + g->Name + u"“"_s;
    TPortDevices devices;
    if (DevicesAt(Row.Port, devices))
        info += u"  ·  Gerät: "_s + devices.InfoText();
    return info;
}

QList<TFacePort> TFormMain::FacePortsOfUnit(int Unit, QString &Model) const
{
    QMap<int, int> highest; // module -> highest port number
    auto note = [&](TPortKey Key) {
        if (IsLagKey(Key) || UnitOfKey(Key) != Unit)
            return;
        const int module = int(Key / 1000 % 1000);
        highest[module] = std::max(highest.value(module), int(Key % 1000));
    };
    for (const TPortRow &row : FPlan.Rows())
        note(row.Port);
    for (auto it = FPlan.State()->PortStatus.cbegin(); it != FPlan.State()->PortStatus.cend(); ++it)
        note(it.key());

    Model = FPlan.State()->UnitModels.value(Unit);
    static const QRegularExpression portCount(u"-[A-Z]*(\\d+)"_s);
    const QRegularExpressionMatch m = portCount.match(Model);
    if (m.hasMatch()) {
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (ok)
            highest[1] = std::max(highest.value(1), std::min(n, 999));
    }

    QList<TFacePort> ports;
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) {
        for (int p = 1; p <= it.value(); ++p) {
            TFacePort fp;
            fp.Key = Unit * 1000000LL + it.key() * 1000LL + p;
            fp.Module = it.key();
            fp.Number = p;
            const int rowIndex = FPlan.RowOf(fp.Key);
            if (rowIndex < 0) {
                fp.Placeholder = true;
                ports.append(fp);
                continue;
            }
            const TPortRow &row = FPlan.Rows()[rowIndex];
            const auto status = FPlan.State()->PortStatus.constFind(fp.Key);
            if (status != FPlan.State()->PortStatus.cend()) {
                if (status->IsUp()) {
                    fp.Link = TFaceLink::flUp;
                    fp.SpeedMbit = SpeedMbit(*status);
                } else if (status->IsError()) {
                    fp.Link = TFaceLink::flError;
                } else if (status->IsDisabled()) {
                    fp.Link = TFaceLink::flDisabled;
                } else {
                    fp.Link = TFaceLink::flDown;
                }
            }
            fp.Info = FaceInfo(row);
            fp.Tagged = !row.SollT.isEmpty();
            fp.Pending = row.Changed();
            ports.append(fp);
        }
    }
    return ports;
}

void TFormMain::RefreshFrontView()
{
    if (!FPlan.HasState()) {
        FFace->ShowSwitch(QString(), QString(), QString(), false, {}, u"Keine Konfiguration geladen."_s);
    } else {
        const bool hasStatus = !FPlan.State()->PortStatus.isEmpty();
        if (FUnitFilter == -1) {
            const auto units = std::count_if(FUnitIds.cbegin(), FUnitIds.cend(), [](int u) { return u >= 1; });
            FFace->ShowSwitch(u"Stack"_s, CountText(units, u"Switch"_s, u"Switche"_s), QString(), hasStatus, {},
                              u"Links einen Switch wählen, um seine Ports mit Status zu sehen."_s);
        } else if (FUnitFilter == 0) {
            FFace->ShowSwitch(u"LAGs"_s, QString(), QString(), hasStatus, {}, u"LAGs haben keine Frontansicht."_s);
        } else {
            QString model;
            const QList<TFacePort> ports = FacePortsOfUnit(FUnitFilter, model);
            const QString status = !hasStatus ? u"kein Status"_s
                : UnreachableUnits(*FPlan.State()).contains(FUnitFilter)
                ? u"nicht erreichbar"_s
                : u"Status "_s + DateTimeToQDateTime(FStatusTime).toString(u"hh:mm:ss"_s);
            FFace->ShowSwitch(u"Switch %1"_s.arg(FUnitFilter), model, status, hasStatus, ports, QString());
        }
    }
    FFace->SetSelection(SelectedPorts());
}

void TFormMain::FacePortClicked(TPortKey Port)
{
    Tabs->setCurrentWidget(TabPorts);
    SelectPort(Port);
}

} // namespace Kelmar
