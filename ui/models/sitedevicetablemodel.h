// The results table of the device search over a site: its columns, one row per place a device
// was seen, the tint of end-device ports, tool tips that say where an address came from and
// why a port counts as an uplink, and raw values for sorting.
#pragma once

#include "devices/sitedevicesearch.h"
#include "ui/models/columndef.h"
#include "ui/models/modelroles.h"

#include <QAbstractTableModel>
#include <QDateTime>

namespace Kelmar {

enum TSiteDeviceColumn {
    sdStack, sdPort, sdVlan, sdMac, sdIp, sdPortName, sdNeighbor, sdAge, sdVerdict,
    SiteDeviceColumnCount
};

const TColumnDef &SiteDeviceColumnDef(int Column);

class TSiteDeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSiteDeviceTableModel(QObject *Parent = nullptr);

    // New results in one reset; Now is the moment the ages are counted to.
    void Reset(const QList<TSiteDeviceHit> &Hits, const QDateTime &Now);
    const QList<TSiteDeviceHit> &Hits() const { return FHits; }
    QString CellText(int Row, int Column) const;

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    QList<TSiteDeviceHit> FHits;
    QDateTime FNow;
};

} // namespace Kelmar
