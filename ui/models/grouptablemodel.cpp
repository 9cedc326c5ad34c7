// Columns, rows, cells and tints of the group table.
#include "ui/models/grouptablemodel.h"

#include "plan/grouprule.h"
#include "sites/sitefile.h"
#include "ui/theme/themecolors.h"

#include <QBrush>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Kelmar {

const TColumnDef &GroupColumnDef(int Column)
{
    static const std::array<TColumnDef, GroupColumnCount> defs{{
        {u"Gruppe"_s, u"Gruppe"_s, 180},
        {u"Untagged"_s, u"Untagged"_s, 170},
        {u"Tagged"_s, u"Tagged"_s, 220},
        {u"Ports"_s, u"Ports"_s, 55},
        {u"Stacks (Ports)"_s, u"Stacks (Ports)"_s, 260},
        {u"Abweichend"_s, u"Abweichend"_s, 90},
        {u"Notiz"_s, u"Notiz"_s, 220},
    }};
    return defs.at(Column);
}

const TPortVlanIndex &TPortVlanIndexCache::Get(const TSiteStack &Stack, const TSwitchState &State)
{
    auto it = FEntries.find(Stack.Id);
    if (it == FEntries.end() || it->second.ConfigTime != Stack.ConfigTime)
        it = FEntries.insert_or_assign(Stack.Id, TEntry{Stack.ConfigTime, State.BuildPortVlanIndex()}).first;
    return it->second.Index;
}

TGroupTable BuildGroupTable(const TSite &Site, const TPortVlansOf &PortVlans, const QHash<int, QString> &VlanNames)
{
    TGroupTable table;
    std::vector<const TSiteGroup *> groups;
    groups.reserve(Site.Groups.size());
    for (const auto &g : Site.Groups)
        groups.push_back(g.get());
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TSiteGroup *a, const TSiteGroup *b) { return NaturalCompare(a->Name, b->Name) < 0; });

    table.Rows.reserve(qsizetype(groups.size()));
    for (const TSiteGroup *g : groups) {
        TGroupRow row;
        row.Id = g->Id;
        row.Ports = int(g->Members.size());
        row.Cells[gcName] = g->Name;
        row.Cells[gcPorts] = QString::number(row.Ports);
        QStringList stacks;
        for (const auto &stack : Site.Stacks) {
            int n = 0;
            for (const TGroupMember &m : g->Members)
                n += m.StackId == stack->Id ? 1 : 0;
            if (n > 0)
                stacks << u"%1 (%2)"_s.arg(stack->DisplayName(), QString::number(n));
        }
        row.Cells[gcStacks] = stacks.join(u", "_s);
        row.Cells[gcNotes] = QString(g->Notes).replace(u'\r', u' ').replace(u'\n', u' ');
        if (g->Configured()) {
            const QString name = VlanNames.value(g->Untagged);
            row.Cells[gcUntagged] = name.isEmpty() ? QString::number(g->Untagged) : u"%1 (%2)"_s.arg(g->Untagged).arg(name);
            row.Cells[gcTagged] = g->Tagged.isEmpty() ? u"–"_s : VlanListToStr(g->Tagged);
            // The switch reports tagged VLANs ascending; the group's own order does not matter.
            const TGroupVlans wanted = GroupVlansAsReported(*g);
            int untagged = 0;
            TVlanIds tagged;
            for (const TGroupMember &m : g->Members) {
                const TSiteStack *stack = Site.StackById(m.StackId);
                if (!stack || !PortVlans(*stack, m.Port, untagged, tagged)) {
                    ++row.Unread;
                    continue;
                }
                if (DeviatesFromGroup(wanted, untagged, tagged))
                    ++row.Deviating;
            }
            row.Cells[gcDiff] = QString::number(row.Deviating);
            if (row.Unread > 0)
                row.Cells[gcDiff] += u" (+%1 ungelesen)"_s.arg(row.Unread);
            table.Deviating += row.Deviating;
        } else {
            row.Cells[gcUntagged] = u"(nicht festgelegt)"_s;
            row.Cells[gcDiff] = u"–"_s;
        }
        table.Members += row.Ports;
        table.Rows.append(row);
    }
    return table;
}

QString GroupSummary(const TGroupTable &Table)
{
    if (Table.Rows.isEmpty())
        return u"Noch keine Gruppen. \"Neue Gruppe ...\" oder im Reiter Ports \"Gruppe zuordnen ...\"."_s;
    return u"%1 Gruppe(n), %2 Port(s) in Gruppen, davon %3 abweichend vom zuletzt gelesenen Stand der Switche. "
           u"Übertragen: \"Vorschau – alle Stacks\", dann \"Anwenden – alle Stacks\"."_s.arg(Table.Rows.size())
        .arg(Table.Members)
        .arg(Table.Deviating);
}

TGroupTableModel::TGroupTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TGroupTableModel::Reset(const QList<TGroupRow> &Rows)
{
    beginResetModel();
    FRows = Rows;
    endResetModel();
}

int TGroupTableModel::RowOf(const QString &GroupId) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].Id == GroupId)
            return i;
    return -1;
}

int TGroupTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TGroupTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : GroupColumnCount;
}

QVariant TGroupTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TGroupRow &row = FRows[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        return row.Cells[Index.column()];
    case Qt::BackgroundRole:
        if (row.Diff() > 0)
            return QBrush(TintColor(TTint::Amber, Index.column() == gcDiff));
        return {};
    case SortKeyRole:
        if (Index.column() == gcPorts)
            return row.Ports;
        if (Index.column() == gcDiff)
            return row.Diff();
        return row.Cells[Index.column()];
    case GroupIdRole:
        return row.Id;
    default:
        return {};
    }
}

QVariant TGroupTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Section >= 0 && Section < GroupColumnCount && Role == Qt::DisplayRole)
        return GroupColumnDef(Section).Header;
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

} // namespace Kelmar
