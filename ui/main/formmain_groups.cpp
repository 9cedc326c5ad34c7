// Port groups in the window: the group rule on the selected stack's plan (plan/grouprule.h)
// with the site's VLAN names, the "Gruppen" tab with its table and summary, new, edit and
// delete group, and assigning typed ports to a group.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/textutil.h"
#include "ui/dialogs/assigndialog.h"
#include "ui/dialogs/groupdialog.h"
#include "ui/userinteraction.h"
#include "ui/widgets/rowactivation.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// The site's groups sorted by name in the natural order.
std::vector<TSiteGroup *> GroupsByName(const TSite &Site)
{
    std::vector<TSiteGroup *> groups;
    for (const auto &g : Site.Groups)
        groups.push_back(g.get());
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TSiteGroup *a, const TSiteGroup *b) { return NaturalCompare(a->Name, b->Name) < 0; });
    return groups;
}

} // namespace

void TFormMain::ConnectGroupControls()
{
    FGroupModel = new TGroupTableModel(this);
    GroupGrid->setModel(FGroupModel);
    for (int c = 0; c < GroupColumnCount; ++c)
        GroupGrid->setColumnWidth(c, GroupColumnDef(c).Width);

    for (QPushButton *b : {btnGroupNew, btnGroupEdit, btnGroupDelete, btnAssignGroup})
        b->setEnabled(true);
    for (QAction *a : {miGroupNew, miGroupEdit, miGroupDelete, miGroupAssign})
        a->setEnabled(true);
    const auto editSelected = [this] { RunCommand([this] { EditGroup(SelectedGroup()); }); };
    const auto editNew = [this] { RunCommand([this] { EditGroup(nullptr); }); };
    const auto remove = [this] { RunCommand([this] { DoDeleteGroup(); }); };
    const auto assign = [this] { RunCommand([this] { DoAssignGroup(); }); };
    connect(btnGroupNew, &QPushButton::clicked, this, editNew);
    connect(miGroupNew, &QAction::triggered, this, editNew);
    connect(btnGroupEdit, &QPushButton::clicked, this, editSelected);
    connect(miGroupEdit, &QAction::triggered, this, editSelected);
    OnRowActivated(GroupGrid, this, [editSelected](const QModelIndex &) { editSelected(); });
    connect(btnGroupDelete, &QPushButton::clicked, this, remove);
    connect(miGroupDelete, &QAction::triggered, this, remove);
    connect(btnAssignGroup, &QPushButton::clicked, this, assign);
    connect(miGroupAssign, &QAction::triggered, this, assign);
    RefreshGroupGrid();
}

// ---------------------------------------------------------------- the group rule

bool TFormMain::PortExists(const TSwitchState *State, TPortKey Port)
{
    return !State || State->PortStatus.isEmpty() || State->KnownPorts.Has(Port) || State->PortNames.contains(Port);
}

int TFormMain::ApplyGroupsToRows()
{
    return FPlan.ApplyGroups([this] { return CollectVlanNames(); });
}

// ---------------------------------------------------------------- the "Gruppen" tab

bool TFormMain::PortVlansOf(const TSiteStack &Stack, TPortKey Port, int &Untagged, TVlanIds &Tagged)
{
    if (&Stack == FStack) {
        if (!FPlan.HasState())
            return false;
        const int index = FPlan.RowOf(Port);
        if (index >= 0) {
            Untagged = FPlan.Rows()[index].IstU;
            Tagged = FPlan.Rows()[index].IstT;
        } else {
            Untagged = FPlan.State()->UntaggedOf(Port);
            Tagged = FPlan.State()->TaggedOf(Port);
        }
        return true;
    }
    const TSwitchState *state = StackState(&Stack);
    if (!state)
        return false;
    const TPortVlanIndex &index = FGroupIndexes.Get(Stack, *state);
    Untagged = state->UntaggedOf(index, Port);
    Tagged = index.Tagged.value(Port);
    return true;
}

void TFormMain::RefreshGroupGrid()
{
    QString remembered;
    const QModelIndexList selected = GroupGrid->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        remembered = selected.first().data(GroupIdRole).toString();
    TGroupTable table;
    if (FSite && !FSite->Groups.empty()) {
        table = BuildGroupTable(
            *FSite,
            [this](const TSiteStack &Stack, TPortKey Port, int &Untagged, TVlanIds &Tagged) {
                return PortVlansOf(Stack, Port, Untagged, Tagged);
            },
            CollectVlanNames());
    }
    FGroupModel->Reset(table.Rows);
    if (!remembered.isEmpty())
        SelectGroupRow(remembered);
    Tabs->setTabText(Tabs->indexOf(TabGroups), u"Gruppen (%1)"_s.arg(table.Rows.size()));
    lblGroupInfo->setText(GroupSummary(table));
}

void TFormMain::SelectGroupRow(const QString &GroupId)
{
    const int row = FGroupModel->RowOf(GroupId);
    if (row < 0)
        return;
    GroupGrid->selectRow(row);
    GroupGrid->scrollTo(FGroupModel->index(row, 0));
}

TSiteGroup *TFormMain::SelectedGroup()
{
    RequireStack();
    if (Tabs->currentWidget() == TabPorts) {
        const TPortKey port = SelectedPort();
        if (port >= 0) {
            if (TSiteGroup *g = FSite->GroupOf(FStack->Id, port))
                return g;
        }
    }
    const QModelIndexList rows = GroupGrid->selectionModel()->selectedRows();
    if (!rows.isEmpty()) {
        if (TSiteGroup *g = FSite->GroupById(rows.first().data(GroupIdRole).toString()))
            return g;
    }
    throw EConfigError(u"Bitte zuerst eine Gruppe im Reiter \"Gruppen\" markieren."_s);
}

void TFormMain::DoDeleteGroup()
{
    CheckNotBusy();
    TSiteGroup *group = SelectedGroup();
    if (!FUser.Confirm(u"Gruppe „%1“ löschen?\r\n\r\n%2 Port(s) werden danach wieder einzeln verwaltet. "
                       u"Ihre VLANs auf den Switches bleiben unverändert."_s.arg(group->Name,
                                                                                 QString::number(group->Members.size())),
                       true))
        return;
    // Only ports the group governed lose their planned VLANs; a group without VLANs left
    // its ports' own plans alone, and they stay.
    const TPortKeys ports = group->Configured() ? group->PortsOn(FStack->Id) : TPortKeys();
    const QString name = group->Name;
    std::erase_if(FSite->Groups, [group](const std::unique_ptr<TSiteGroup> &g) { return g.get() == group; });
    FPlan.ResetPortVlans(ports);
    RefreshAll();
    SaveSiteNow();
    Log(u"Gruppe „%1“ gelöscht."_s.arg(name));
}

// ---------------------------------------------------------------- group dialog

QList<TVlanItem> TFormMain::GroupVlanItems(const TSiteGroup *Group)
{
    QMap<int, QString> items;
    const auto offer = [&items](int Vid, const QString &Name) {
        if (Vid < 1 || Vid > 4095)
            return;
        auto it = items.find(Vid);
        if (it == items.end())
            items.insert(Vid, Name);
        else if (it->isEmpty() && !Name.isEmpty())
            *it = Name;
    };
    for (const TVlanPlan &plan : std::as_const(FPlan.Vlans())) {
        if (!plan.Delete)
            offer(plan.Vid, plan.Name);
    }
    if (FSite) {
        for (const auto &stack : FSite->Stacks) {
            if (const TSwitchState *state = StackState(stack.get())) {
                for (auto it = state->Vlans.cbegin(); it != state->Vlans.cend(); ++it)
                    offer(it.key(), it->Name);
            }
        }
    }
    if (Group) {
        offer(Group->Untagged, QString());
        for (int vid : Group->Tagged)
            offer(vid, QString());
    }
    QList<TVlanItem> result;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        result.append(TVlanItem{it.key(), it.value()});
    return result;
}

QString TFormMain::DescribeGroupPort(const TSiteStack &Stack, TPortKey Port, const TSiteGroup *Edited)
{
    QString text;
    if (const TSwitchState *state = StackState(&Stack)) {
        const QString name = state->PortName(Port);
        if (!name.isEmpty())
            text += u"„"_s + name + u"“  "_s;
        text += u"Ist: untagged "_s + QString::number(state->UntaggedOf(Port));
        const TVlanIds tagged = state->TaggedOf(Port);
        if (!tagged.isEmpty())
            text += u", tagged "_s + VlanListToStr(tagged);
        if (!PortExists(state, Port))
            text += u"  – Port auf dem Switch nicht vorhanden!"_s;
    } else {
        text = u"(Konfiguration noch nicht gelesen)"_s;
    }
    const TSiteGroup *other = FSite->GroupOf(Stack.Id, Port);
    if (other && other != Edited)
        text += u"  – bisher Gruppe „"_s + other->Name + u"“"_s;
    return text;
}

void TFormMain::EditGroup(TSiteGroup *Group)
{
    CheckNotBusy();
    RequireStack();
    QStringList stackNames;
    QList<TSiteStack *> stacks;
    int preselected = -1;
    for (const auto &stack : FSite->Stacks) {
        if (stack.get() == FStack)
            preselected = int(stacks.size());
        stacks.append(stack.get());
        stackNames.append(stack->DisplayName());
    }
    QStringList used;
    for (const auto &g : FSite->Groups) {
        if (g.get() != Group)
            used.append(g->Name);
    }
    TGroupEdit edit;
    if (Group) {
        edit.Name = Group->Name;
        edit.Notes = Group->Notes;
        edit.Untagged = Group->Untagged;
        edit.Tagged = Group->Tagged;
        for (const TGroupMember &m : Group->Members) {
            for (int i = 0; i < stacks.size(); ++i) {
                if (stacks[i]->Id == m.StackId) {
                    edit.Members.append(TGroupMemberItem{i, m.Port});
                    break;
                }
            }
        }
    }
    const TDescribePort describe = [this, stacks, Group](int Stack, TPortKey Port) {
        return Stack >= 0 && Stack < stacks.size() ? DescribeGroupPort(*stacks[Stack], Port, Group) : QString();
    };
    if (!ShowGroupDialog(FUser, Group ? u"Portgruppe bearbeiten"_s : u"Neue Portgruppe"_s, GroupVlanItems(Group),
                         stackNames, preselected, used, describe, edit, this))
        return;
    // The stacks cannot change while the dialog is open; the site still owns every one of them.
    const bool created = Group == nullptr;
    const bool wasConfigured = Group && Group->Configured();
    if (Group)
        Group->Name = edit.Name;
    else
        Group = FSite->AddGroup(edit.Name);
    Group->Notes = edit.Notes;

    TPortKeys reset;
    const QList<TGroupMember> before = Group->Members;
    for (const TGroupMember &m : before) {
        const bool kept = std::any_of(edit.Members.cbegin(), edit.Members.cend(), [&](const TGroupMemberItem &item) {
            return stacks[item.Stack]->Id == m.StackId && item.Port == m.Port;
        });
        if (kept)
            continue;
        FSite->SetPortGroup(m.StackId, m.Port, nullptr);
        if (wasConfigured && m.StackId == FStack->Id)
            reset.append(m.Port);
    }
    Group->Untagged = edit.Untagged;
    Group->Tagged = edit.Tagged;
    for (const TGroupMemberItem &item : std::as_const(edit.Members)) {
        TSiteStack *stack = stacks[item.Stack];
        if (PortExists(StackState(stack), item.Port)) {
            // A port taken from another group that governed its VLANs into one that does not.
            const TSiteGroup *previous = FSite->GroupOf(stack->Id, item.Port);
            if (stack == FStack && previous && previous != Group && previous->Configured() && !Group->Configured())
                reset.append(item.Port);
            FSite->SetPortGroup(stack->Id, item.Port, Group);
        } else
            Log(u"Port %1 gibt es auf Stack \"%2\" nicht – nicht in die Gruppe übernommen."_s.arg(PortToStr(item.Port),
                                                                                               stack->DisplayName()));
    }
    if (wasConfigured && !Group->Configured())
        reset.append(Group->PortsOn(FStack->Id));
    FPlan.ResetPortVlans(reset);
    RefreshAll();
    SaveSiteNow();
    Log(u"Gruppe „%1“ %2: %3, %4 Port(s)."_s.arg(Group->Name, created ? u"angelegt"_s : u"geändert"_s,
                                                 Group->VlanText(), QString::number(Group->Members.size())));
    if (Group->Configured() && !Group->Members.isEmpty())
        Log(u"Übertragen auf die Switche: Reiter \"Gruppen\" → \"Vorschau – alle Stacks\", dann \"Anwenden – alle Stacks\"."_s);
    SelectGroupRow(Group->Id);
}

// ---------------------------------------------------------------- assigning ports

void TFormMain::DoAssignGroup()
{
    CheckNotBusy();
    RequireState();
    RequireStack();
    const std::vector<TSiteGroup *> groups = GroupsByName(*FSite);
    QStringList captions;
    for (const TSiteGroup *g : groups)
        captions << g->Name + u"   ("_s + g->VlanText() + u", "_s + CountText(g->Members.size(), u"Port"_s, u"Ports"_s) + u")"_s;
    QString portList;
    int preselected = -1;
    const TPortKey selectedPort = SelectedPort();
    if (selectedPort >= 0) {
        portList = PortToStr(selectedPort);
        const TSiteGroup *current = FSite->GroupOf(FStack->Id, selectedPort);
        const auto at = std::find(groups.cbegin(), groups.cend(), current);
        if (current && at != groups.cend())
            preselected = int(at - groups.cbegin());
    } else {
        portList = edBulkPorts->text().trimmed();
    }
    int chosen = -1;
    QString newName;
    if (!ShowAssignDialog(FUser, captions, preselected, portList, chosen, newName, this))
        return;
    const TPortKeys ports = ParsePortList(portList); // checked by the dialog
    TSiteGroup *target = nullptr;
    if (!newName.isEmpty())
        target = FSite->AddGroup(newName);
    else if (chosen >= 0 && chosen < int(groups.size()))
        target = groups[chosen];

    int count = 0, missing = 0;
    TPortKeys reset;
    for (TPortKey port : ports) {
        if (!PortExists(FPlan.State(), port)) {
            ++missing;
            continue;
        }
        const TSiteGroup *previous = FSite->GroupOf(FStack->Id, port);
        if (previous == target)
            continue;
        FSite->SetPortGroup(FStack->Id, port, target);
        if (previous && previous->Configured() && (!target || !target->Configured()))
            reset.append(port);
        if (target)
            FindOrAddRow(port);
        ++count;
    }
    FPlan.ResetPortVlans(reset);
    RefreshAll();
    SaveSiteNow();
    if (target)
        Log(u"%1 Port(s) der Gruppe „%2“ zugeordnet (%3)."_s.arg(count).arg(target->Name, target->VlanText()));
    else
        Log(u"%1 Port(s) aus ihrer Gruppe genommen – sie werden wieder einzeln verwaltet."_s.arg(count));
    if (missing > 0)
        Log(u"%1 Port(s) gibt es auf diesem Stack nicht – übersprungen."_s.arg(missing));
    if (!newName.isEmpty())
        EditGroup(target);
}

} // namespace Kelmar
