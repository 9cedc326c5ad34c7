// The port table of the "Ports" tab: its 15 columns, the cells, the tints, the sort keys and
// the comparison of two rows. The model shows the window's rows in the order the window
// hands it (FPortOrder); it never sorts on its own.
#pragma once

#include "core/portstatus.h"
#include "core/switchstate.h"
#include "devices/portdevices.h"
#include "plan/portrows.h"
#include "ui/models/columndef.h"
#include "ui/models/modelroles.h"

#include <QAbstractTableModel>
#include <QMap>
#include <functional>

namespace Kelmar {

class TSiteGroup;

enum TPortColumn {
    pcPort, pcLink, pcSpeed, pcIstU, pcIstT, pcIstName, pcSollU, pcSollT, pcSollName,
    pcChanged, pcDevice, pcIp, pcMac, pcGroup, pcUplink,
    PortColumnCount
};

const TColumnDef &PortColumnDef(int Column);


// Rank of the link state for sorting: up 0, err-disabled 1, down 2, disabled 3, no status 4.
int LinkRank(const TPortStatus *Status);
// Speed of an up port in Mbit (10G -> 10000, 100M -> 100); 0 when not up or unreadable.
double SpeedMbit(const TPortStatus &Status);
// Speeds compare equal within a relative tolerance of 1e-12 (at least 1e-12).
bool SameSpeed(double A, double B);

// Shown for a port without untagged VLAN (only tagged VLANs) instead of a VLAN.
QString NoUntaggedText();
// What sets a port apart on the switch, for the port column and the front view: its LAG
// ("lag3", with ", nicht aktiv" while the LAG is not deployed) and "Dual-Mode"; empty for
// other ports.
QString PortMarks(const TSwitchState &State, TPortKey Port);

// What the model reads; all pointers belong to the window and outlive the model's use.
struct TPortTableSource {
    const QList<TPortRow> *Rows = nullptr;
    const TSwitchState *State = nullptr;
    const TDeviceMap *Devices = nullptr;
    std::function<QString(int)> VlanLabel;
    std::function<const TSiteGroup *(TPortKey)> GroupOf; // null without group
    const QMap<TPortKey, QString> *Uplinks = nullptr;    // uplink -> why it is one
    const QMap<TPortKey, QStringList> *UplinkEvidence = nullptr; // uplink -> all it rests on, for the hover
};

class TPortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPortTableModel(QObject *Parent = nullptr);

    // New source and rows in one reset: Order (row indices) sorted by Column (0 when -1).
    void Reset(const TPortTableSource &Source, const QList<int> &Order, int SortColumn, bool Descending);
    // Column and direction whose header carries " ▲" or " ▼"; -1 for none.
    void SetSortIndicator(int Column, bool Descending);

    const QList<int> &Order() const { return FOrder; }
    // The table row that shows row index RowIndex, -1 when it is not shown.
    int TableRowOf(int RowIndex) const;

    // Orders row indices by the column's key, ties by port key; descending negates both.
    void Sort(QList<int> &Order, int Column, bool Descending) const;
    // <0, 0, >0 for the rows with indices A and B by the column's key only.
    int CompareByColumn(int A, int B, int Column) const;

    QString CellText(int RowIndex, int Column) const;
    // Whether row index RowIndex matches the filter text: every word of it is found (letter
    // case ignored) in the port, the link status, the names or the VLANs (with their names) of
    // the row, current or planned; a word that is a VLAN id matches a row carrying that VLAN.
    bool Matches(int RowIndex, const QString &Filter) const;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    const TPortStatus *StatusOf(const TPortRow &Row) const;
    const TPortDevices *DevicesOf(const TPortRow &Row) const;
    QString GroupName(const TPortRow &Row) const;
    QString UplinkOf(const TPortRow &Row) const;
    QVariant SortKey(int RowIndex, int Column) const;
    QVariant Tint(const TPortRow &Row, int Column) const;

    TPortTableSource FSource;
    QList<int> FOrder;
    int FSortColumn = -1;
    bool FSortDesc = false;
};

} // namespace Kelmar
