// Many ports at once on the "Ports" tab: the selection of several table rows, kept in step
// with the front view (Ctrl click, a box dragged over ports), the port dialog over the
// selection, the bulk-edit row filled from the selection, and the filter above the table.
#include "ui/main/formmain.h"

#include "core/textutil.h"
#include "plan/portsedit.h"
#include "ui/dialogs/portsdialog.h"
#include "ui/models/porttablemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// The selection before its last change, and when that change came: the first click of a
// double click on a port of a selection of many (in the table or the front view) narrows the
// selection to that port, and the double click edits the selection as it was.
class TSelectionMemory : public QObject {
public:
    TSelectionMemory(QObject *Parent, std::function<TPortKeys()> Selected)
        : QObject(Parent), FSelected(std::move(Selected))
    {
        FChanged.start();
    }
    void Changed()
    {
        const TPortKeys now = FSelected();
        if (now == FNow)
            return;
        FBefore = FNow;
        FNow = now;
        FChanged.restart();
    }
    // The selection before the last change, when that change is as recent as a double click's
    // first click and the selection holds the port and more.
    TPortKeys Before(TPortKey Port) const
    {
        if (FChanged.elapsed() > 2 * QApplication::doubleClickInterval() || FBefore.size() < 2
            || !FBefore.contains(Port) || FNow != TPortKeys{Port})
            return {};
        return FBefore;
    }

private:
    std::function<TPortKeys()> FSelected;
    TPortKeys FBefore;
    TPortKeys FNow;
    QElapsedTimer FChanged;
};

} // namespace

void TFormMain::ConnectSelectionControls()
{
    auto *memory = new TSelectionMemory(PortGrid, [this] { return SelectedPorts(); });
    memory->setObjectName(u"selectionMemory"_s);
    connect(PortGrid->selectionModel(), &QItemSelectionModel::selectionChanged, memory, [memory] { memory->Changed(); });

    connect(FFace, &TSwitchFace::OnSelectionChange, this, [this](TSwitchFace *, const TPortKeys &Ports) {
        RunCommand([this, Ports] { FaceSelectionChanged(Ports); });
    });
    connect(edPortFilter, &QLineEdit::textChanged, this, [this] { RunCommand([this] { RefreshPortGrid(); }); });
}

TPortKeys TFormMain::SelectedPorts() const
{
    TPortKeys ports;
    for (const QModelIndex &index : PortGrid->selectionModel()->selectedRows())
        ports << index.data(PortKeyRole).toLongLong();
    std::sort(ports.begin(), ports.end());
    return ports;
}

void TFormMain::SelectPorts(const TPortKeys &Ports)
{
    QItemSelection selection;
    int first = -1;
    for (TPortKey port : Ports) {
        const int rowIndex = FPlan.RowOf(port);
        const int tableRow = rowIndex < 0 ? -1 : FPortModel->TableRowOf(rowIndex);
        if (tableRow < 0)
            continue;
        const QModelIndex cell = FPortModel->index(tableRow, 0);
        selection.select(cell, cell);
        first = first < 0 ? tableRow : std::min(first, tableRow);
    }
    QItemSelectionModel *model = PortGrid->selectionModel();
    if (first >= 0)
        model->setCurrentIndex(FPortModel->index(first, 0), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first >= 0)
        PortGrid->scrollTo(FPortModel->index(first, 0));
}

bool TFormMain::PassesPortFilter(int RowIndex) const
{
    const QString filter = edPortFilter ? edPortFilter->text().trimmed() : QString();
    return filter.isEmpty() || FPortModel->Matches(RowIndex, filter);
}

void TFormMain::FaceSelectionChanged(const TPortKeys &Ports)
{
    Tabs->setCurrentWidget(TabPorts);
    // A port the filter hides cannot be selected in the table; the filter gives way.
    const bool hidden = std::any_of(Ports.cbegin(), Ports.cend(), [this](TPortKey Port) {
        const int rowIndex = FPlan.RowOf(Port);
        return rowIndex >= 0 && FPortModel->TableRowOf(rowIndex) < 0;
    });
    if (hidden && !edPortFilter->text().isEmpty())
        edPortFilter->clear();
    SelectPorts(Ports);
    FFace->SetSelection(SelectedPorts());
}

void TFormMain::EditPortOrSelection(TPortKey Port)
{
    CheckNotBusy(); // an apply would drop the edit when it shows the state read after it
    // By name and dynamic_cast: findChild<T> of newer Qt versions wants T to carry Q_OBJECT.
    if (const auto *memory = dynamic_cast<const TSelectionMemory *>(PortGrid->findChild<QObject *>(u"selectionMemory"_s))) {
        if (const TPortKeys before = memory->Before(Port); !before.isEmpty())
            SelectPorts(before);
    }
    const TPortKeys selected = SelectedPorts();
    if (selected.size() > 1 && selected.contains(Port)) {
        EditPorts(selected);
        return;
    }
    const int row = FPlan.RowOf(Port);
    if (row >= 0)
        EditPort(row);
}

void TFormMain::EditPorts(const TPortKeys &Ports)
{
    CheckNotBusy();
    RequireState();
    const TPortsCommon common = CommonOfPorts(FPlan, Ports);
    if (common.Ports == 0)
        return;
    TPortsEdit edit;
    if (!ShowPortsDialog(FUser, PortListToText(Ports), VlanItems(), common, edit, this) || edit.IsEmpty())
        return;
    // The modal dialog ran the event loop; ports that lost their row meanwhile are left out.
    const TPortsEditResult result = Kelmar::EditPorts(FPlan, Ports, edit);
    RefreshAll();
    Log(u"Ports bearbeitet: %1 geändert."_s.arg(CountText(result.Changed, u"Port"_s, u"Ports"_s)));
    if (result.LockedSkipped == 1)
        Log(u"Hinweis: 1 Port gehört zu einer Gruppe – seine VLANs legt die Gruppe fest, die VLAN-Änderung wurde "
            u"dort nicht übernommen."_s);
    else if (result.LockedSkipped > 1)
        Log(u"Hinweis: %1 Ports gehören zu einer Gruppe – ihre VLANs legt die Gruppe fest, die VLAN-Änderung wurde "
            u"dort nicht übernommen."_s.arg(result.LockedSkipped));
}

} // namespace Kelmar
