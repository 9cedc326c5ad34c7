// Rows, sort keys, comparison and tints of the VLAN table.
#include "ui/models/vlantablemodel.h"

#include "core/namerules.h"
#include "ui/theme/themecolors.h"

#include <QBrush>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace Kelmar {

const TColumnDef &VlanColumnDef(int Column)
{
    static const std::array<TColumnDef, VlanTableColumns> defs{{
        {u"VLAN"_s, u"VLAN"_s, 60},
        {u"Name (Ist)"_s, u"Name (Ist)"_s, 170},
        {u"Name (Soll)"_s, u"Name (Soll)"_s, 170},
        {u"Status"_s, u"Status"_s, 100},
        {u"Untagged Ports"_s, u"Untagged Ports"_s, 330},
        {u"Anz."_s, u"Anzahl untagged"_s, 45},
        {u"Tagged Ports"_s, u"Tagged Ports"_s, 330},
        {u"Anz."_s, u"Anzahl tagged"_s, 45},
    }};
    return defs.at(Column);
}

namespace {

constexpr int MaxVid = 4095;

template <typename T> int Cmp(const T &A, const T &B) { return A < B ? -1 : (B < A ? 1 : 0); }

int CompareText(const QString &A, const QString &B)
{
    const int c = A.compare(B, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool ValidVid(int Vid) { return Vid >= 1 && Vid <= MaxVid; }

} // namespace

QList<TVlanRowInfo> BuildVlanRows(const QList<TPortRow> &Rows, const QMap<int, TVlanPlan> &Plans, int DefaultVlan,
                                  const std::function<bool(TPortKey)> &PassesFilter)
{
    // Members and membership changes in one pass over the rows, indexed by VLAN id.
    std::vector<TPortKeys> untagged(MaxVid + 1), tagged(MaxVid + 1);
    std::vector<char> changed(MaxVid + 1, 0);
    // Per row: which VLANs the current and the planned tagged lists hold (stamped by row).
    std::vector<int> inIst(MaxVid + 1, -1), inSoll(MaxVid + 1, -1);
    for (int r = 0; r < Rows.size(); ++r) {
        const TPortRow &row = Rows[r];
        if (row.SollU != row.IstU) {
            if (ValidVid(row.SollU))
                changed[row.SollU] = 1;
            if (ValidVid(row.IstU))
                changed[row.IstU] = 1;
        }
        if (row.SollT != row.IstT) {
            for (int v : row.IstT) {
                if (ValidVid(v))
                    inIst[v] = r;
            }
            for (int v : row.SollT) {
                if (ValidVid(v))
                    inSoll[v] = r;
            }
            for (int v : row.IstT) {
                if (ValidVid(v) && inSoll[v] != r)
                    changed[v] = 1;
            }
            for (int v : row.SollT) {
                if (ValidVid(v) && inIst[v] != r)
                    changed[v] = 1;
            }
        }
        if (PassesFilter && !PassesFilter(row.Port))
            continue;
        if (ValidVid(row.SollU))
            untagged[row.SollU].append(row.Port);
        for (int v : row.SollT) {
            if (ValidVid(v))
                tagged[v].append(row.Port);
        }
    }

    QList<TVlanRowInfo> infos;
    infos.reserve(Plans.size());
    for (const TVlanPlan &plan : Plans) {
        TVlanRowInfo info;
        info.Vid = plan.Vid;
        const bool valid = ValidVid(plan.Vid);
        const bool membership = valid && changed[plan.Vid];
        if (plan.Delete)
            info.Kind = vkDeleted;
        else if (!plan.Exists)
            info.Kind = vkNew;
        else if (plan.Name != plan.IstName)
            info.Kind = vkRenamed;
        else
            info.Kind = membership ? vkPortsChanged : vkUnchanged;

        static const TPortKeys none;
        const TPortKeys &u = valid ? untagged[plan.Vid] : none;
        const TPortKeys &t = valid ? tagged[plan.Vid] : none;
        info.UntaggedCount = int(u.size());
        info.TaggedCount = int(t.size());
        if (!u.isEmpty())
            info.LowestUntagged = *std::min_element(u.cbegin(), u.cend());
        if (!t.isEmpty())
            info.LowestTagged = *std::min_element(t.cbegin(), t.cend());

        QString status = plan.Status();
        if (status.isEmpty() && membership)
            status = u"Ports geändert"_s;
        info.Cells[vcVlan] = QString::number(plan.Vid);
        const QString istName = VisibleName(plan.IstName);
        info.Cells[vcIstName] = plan.Vid == DefaultVlan ? istName + u"  [Default]"_s : istName;
        info.Cells[vcName] = VisibleName(plan.Name);
        info.Cells[vcStatus] = status;
        info.Cells[vcUntagged] = PortListToText(u);
        info.Cells[vcUntaggedCount] = QString::number(info.UntaggedCount);
        info.Cells[vcTagged] = PortListToText(t);
        info.Cells[vcTaggedCount] = QString::number(info.TaggedCount);
        infos.append(std::move(info));
    }
    return infos;
}

int CompareVlanRows(const TVlanRowInfo &A, const TVlanRowInfo &B, int Column)
{
    switch (Column) {
    case vcIstName:
    case vcName:
        return CompareText(A.Cells[Column], B.Cells[Column]);
    case vcStatus: {
        const int c = Cmp(A.Kind == vkUnchanged, B.Kind == vkUnchanged); // changes first
        return c != 0 ? c : CompareText(A.Cells[vcStatus], B.Cells[vcStatus]);
    }
    case vcUntagged:
        return Cmp(A.LowestUntagged, B.LowestUntagged);
    case vcUntaggedCount:
        return Cmp(A.UntaggedCount, B.UntaggedCount);
    case vcTagged:
        return Cmp(A.LowestTagged, B.LowestTagged);
    case vcTaggedCount:
        return Cmp(A.TaggedCount, B.TaggedCount);
    default:
        return 0; // the id decides
    }
}

void SortVlanRows(QList<TVlanRowInfo> &Rows, int Column, bool Descending)
{
    if (Column < 0)
        Descending = false; // without a sort column the table keeps the id order
    std::sort(Rows.begin(), Rows.end(), [&](const TVlanRowInfo &A, const TVlanRowInfo &B) {
        int c = Column < 0 ? 0 : CompareVlanRows(A, B, Column);
        if (c == 0)
            c = Cmp(A.Vid, B.Vid);
        return Descending ? c > 0 : c < 0;
    });
}

TVlanTableModel::TVlanTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TVlanTableModel::Reset(QList<TVlanRowInfo> Rows)
{
    beginResetModel();
    FRows = std::move(Rows);
    endResetModel();
}

void TVlanTableModel::SetSortIndicator(int Column, bool Descending)
{
    FSortColumn = Column;
    FSortDesc = Descending;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, VlanTableColumns - 1);
}

int TVlanTableModel::TableRowOf(int Vid) const
{
    const auto it = std::find_if(FRows.cbegin(), FRows.cend(), [Vid](const TVlanRowInfo &R) { return R.Vid == Vid; });
    return it == FRows.cend() ? -1 : int(it - FRows.cbegin());
}

int TVlanTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TVlanTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : VlanTableColumns;
}

QVariant TVlanTableModel::Tint(const TVlanRowInfo &Row, int Column) const
{
    bool strong = false;
    TTint tint = TTint::Amber;
    switch (Row.Kind) {
    case vkNew:
        tint = TTint::Green;
        strong = Column == vcStatus;
        break;
    case vkDeleted:
        tint = TTint::Red;
        strong = Column == vcStatus;
        break;
    case vkRenamed:
        strong = Column == vcName || Column == vcStatus;
        break;
    case vkPortsChanged:
        strong = Column >= vcUntagged && Column <= vcTaggedCount;
        break;
    default:
        return {};
    }
    return QBrush(TintColor(tint, strong));
}

QVariant TVlanTableModel::SortKey(const TVlanRowInfo &Row, int Column) const
{
    switch (Column) {
    case vcVlan:
        return Row.Vid;
    case vcUntagged:
        return QVariant::fromValue<qint64>(Row.LowestUntagged);
    case vcUntaggedCount:
        return Row.UntaggedCount;
    case vcTagged:
        return QVariant::fromValue<qint64>(Row.LowestTagged);
    case vcTaggedCount:
        return Row.TaggedCount;
    default:
        return Row.Cells[Column];
    }
}

QVariant TVlanTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TVlanRowInfo &row = FRows[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        return row.Cells[Index.column()];
    case Qt::BackgroundRole:
        return Tint(row, Index.column());
    case Qt::ToolTipRole:
        // Names and port lists are cut where the column ends; the hover text shows them whole.
        switch (Index.column()) {
        case vcIstName:
        case vcName:
        case vcUntagged:
        case vcTagged:
            return row.Cells[Index.column()].isEmpty() ? QVariant() : QVariant(row.Cells[Index.column()]);
        default:
            return {};
        }
    case SortKeyRole:
        return SortKey(row, Index.column());
    case VlanIdRole:
        return row.Vid;
    default:
        return {};
    }
}

QVariant TVlanTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= VlanTableColumns)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Role == Qt::DisplayRole) {
        QString caption = VlanColumnDef(Section).Header;
        if (Section == FSortColumn)
            caption += FSortDesc ? u" ▼"_s : u" ▲"_s;
        return caption;
    }
    return {};
}

} // namespace Kelmar
