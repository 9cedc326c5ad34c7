// The VLAN table of the "VLAN-Verwaltung" tab: its 8 columns, the row of each VLAN with its
// kind of change, member ports and counts, the sort keys and the comparison of two rows, and
// the tints. The window builds and sorts the rows; the model shows them in that order.
#pragma once

#include "core/portkeys.h"
#include "plan/portrows.h"
#include "ui/models/modelroles.h"
#include "ui/models/porttablemodel.h"

#include <QAbstractTableModel>
#include <QMap>
#include <array>
#include <functional>
#include <limits>

namespace Kelmar {

enum TVlanColumn {
    vcVlan, vcIstName, vcName, vcStatus, vcUntagged, vcUntaggedCount, vcTagged, vcTaggedCount,
    VlanTableColumns
};

const TColumnDef &VlanColumnDef(int Column);

// What a VLAN row shows as planned: unchanged, new, renamed, deleted, only its ports change.
enum TVlanKind { vkUnchanged = 0, vkNew = 1, vkRenamed = 2, vkDeleted = 3, vkPortsChanged = 4 };

inline constexpr TPortKey NoPortKey = std::numeric_limits<TPortKey>::max();

struct TVlanRowInfo {
    int Vid = 0;
    int Kind = vkUnchanged;
    std::array<QString, VlanTableColumns> Cells;
    int UntaggedCount = 0;
    int TaggedCount = 0;
    TPortKey LowestUntagged = NoPortKey;
    TPortKey LowestTagged = NoPortKey;
};

// One row per plan, ascending by id. Member columns list the ports of the rows that pass
// the filter (all when it is empty); whether the membership changes looks at all rows.
QList<TVlanRowInfo> BuildVlanRows(const QList<TPortRow> &Rows, const QMap<int, TVlanPlan> &Plans, int DefaultVlan,
                                  const std::function<bool(TPortKey)> &PassesFilter);
// <0, 0, >0 by the column's key only.
int CompareVlanRows(const TVlanRowInfo &A, const TVlanRowInfo &B, int Column);
// By the column's key, ties by id; descending negates both. Column -1: ascending ids.
void SortVlanRows(QList<TVlanRowInfo> &Rows, int Column, bool Descending);

class TVlanTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TVlanTableModel(QObject *Parent = nullptr);

    // The rows in display order, in one reset.
    void Reset(QList<TVlanRowInfo> Rows);
    void SetSortIndicator(int Column, bool Descending);
    const QList<TVlanRowInfo> &Rows() const { return FRows; }
    // The table row of the VLAN, -1 when it is not shown.
    int TableRowOf(int Vid) const;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QVariant Tint(const TVlanRowInfo &Row, int Column) const;
    QVariant SortKey(const TVlanRowInfo &Row, int Column) const;

    QList<TVlanRowInfo> FRows;
    int FSortColumn = -1;
    bool FSortDesc = false;
};

} // namespace Kelmar
