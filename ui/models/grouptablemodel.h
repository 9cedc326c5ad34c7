// The group table of the "Gruppen" tab: its columns, one row per port group of the site with
// the cells already written, the amber tint of groups that deviate from the switches, and
// the building of those rows from the site and the parsed states of its stacks.
#pragma once

#include "core/switchstate.h"
#include "sites/sitemodel.h"
#include "ui/models/modelroles.h"
#include "ui/models/porttablemodel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <map>

namespace Kelmar {

enum TGroupColumn { gcName, gcUntagged, gcTagged, gcPorts, gcStacks, gcDiff, gcNotes, GroupColumnCount };

const TColumnDef &GroupColumnDef(int Column);

struct TGroupRow {
    QString Id;
    QString Cells[GroupColumnCount];
    int Ports = 0;     // member ports over all stacks
    int Deviating = 0; // members whose switch carries other VLANs (configured groups only)
    int Unread = 0;    // members on stacks without a readable configuration (configured groups only)
    // Deviating plus unread; a row above 0 is tinted.
    int Diff() const { return Deviating + Unread; }
};

// The rows of all groups of the site, sorted by name (natural order), and the sums the
// summary line shows.
struct TGroupTable {
    QList<TGroupRow> Rows;
    int Members = 0;   // member ports of all groups
    int Deviating = 0; // deviating ports of configured groups, unread ones not counted
};

// The current VLANs of a port of a stack (tagged ascending); false when the stack has no
// readable configuration.
using TPortVlansOf = std::function<bool(const TSiteStack &Stack, TPortKey Port, int &Untagged, TVlanIds &Tagged)>;

// VlanNames names the untagged VLANs.
TGroupTable BuildGroupTable(const TSite &Site, const TPortVlansOf &PortVlans, const QHash<int, QString> &VlanNames);

// Port indexes of the parsed states of stacks, each valid as long as its stack's configuration
// time stays the one it was built for, so the group table does not walk every VLAN of every
// stack on each refresh.
class TPortVlanIndexCache {
public:
    const TPortVlanIndex &Get(const TSiteStack &Stack, const TSwitchState &State);
    void Clear() { FEntries.clear(); }

private:
    struct TEntry {
        TDateTime ConfigTime = 0;
        TPortVlanIndex Index;
    };
    std::map<QString, TEntry> FEntries;
};

// "N Gruppe(n), ..." or the text for a site without groups.
QString GroupSummary(const TGroupTable &Table);

class TGroupTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGroupTableModel(QObject *Parent = nullptr);

    void Reset(const QList<TGroupRow> &Rows);
    const QList<TGroupRow> &Rows() const { return FRows; }
    // The table row of the group, -1 when it has none.
    int RowOf(const QString &GroupId) const;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QList<TGroupRow> FRows;
};

} // namespace Kelmar
