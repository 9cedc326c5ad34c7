// Columns, cells, tints and tool tips of the site device search's results.
#include "ui/models/sitedevicetablemodel.h"

#include "ui/theme/themecolors.h"

#include <QBrush>
#include <array>

using namespace Qt::StringLiterals;

namespace Kelmar {

const TColumnDef &SiteDeviceColumnDef(int Column)
{
    static const std::array<TColumnDef, SiteDeviceColumnCount> defs{{
        {u"Stack"_s, u"Stack"_s, 110},
        {u"Port"_s, u"Port"_s, 60},
        {u"VLAN"_s, u"VLAN"_s, 50},
        {u"MAC"_s, u"MAC"_s, 115},
        {u"IP"_s, u"IP"_s, 150},
        {u"Port-Name"_s, u"Port-Name"_s, 120},
        {u"LLDP-Nachbar"_s, u"LLDP-Nachbar"_s, 120},
        {u"Stand"_s, u"Stand"_s, 90},
        {u"Bewertung"_s, u"Bewertung"_s, 110},
    }};
    return defs.at(Column);
}

TSiteDeviceTableModel::TSiteDeviceTableModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TSiteDeviceTableModel::Reset(const QList<TSiteDeviceHit> &Hits, const QDateTime &Now)
{
    beginResetModel();
    FHits = Hits;
    FNow = Now;
    endResetModel();
}

QString TSiteDeviceTableModel::CellText(int Row, int Column) const
{
    const TSiteDeviceHit &h = FHits.at(Row);
    switch (Column) {
    case sdStack: return h.StackName;
    case sdPort: return PortToStr(h.Port);
    case sdVlan: return h.Vlan > 0 ? QString::number(h.Vlan) : QString();
    case sdMac: return h.Mac;
    case sdIp: return h.IpFrom.isEmpty() || h.Ip.isEmpty() ? h.Ip : h.Ip + u" (ARP "_s + h.IpFrom + u")"_s;
    case sdPortName: return h.PortName;
    case sdNeighbor: return h.Neighbor;
    case sdAge: return TableAgeText(h.ReadTime, FNow);
    case sdVerdict: return VerdictText(h.Uplink());
    default: return {};
    }
}

int TSiteDeviceTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FHits.size());
}

int TSiteDeviceTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : SiteDeviceColumnCount;
}

QVariant TSiteDeviceTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TSiteDeviceHit &h = FHits[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        return CellText(Index.row(), Index.column());
    case Qt::ToolTipRole:
        if (Index.column() == sdVerdict)
            return h.Uplink() ? u"Uplink: "_s + h.UplinkReason
                              : u"Endgerät-Port: kein LAG, kein LLDP-Nachbar, %1 Gerät(e) am Port"_s.arg(h.PortDevices);
        if (Index.column() == sdIp && !h.IpFrom.isEmpty())
            return u"Aus der ARP-Tabelle von Stack „%1“"_s.arg(h.IpFrom);
        if (Index.column() == sdAge && h.ReadTime.isValid())
            return u"Geräte-Tabellen gelesen am "_s + h.ReadTime.toString(u"dd.MM.yyyy hh:mm"_s);
        return {};
    case Qt::BackgroundRole:
        if (!h.Uplink())
            return QBrush(TintColor(TTint::Green, Index.column() == sdVerdict));
        return {};
    case SortKeyRole:
        switch (Index.column()) {
        case sdStack: return h.Stack;
        case sdPort: return h.Port;
        case sdVlan: return h.Vlan;
        case sdAge: return h.ReadTime;
        case sdVerdict: return h.Uplink() ? 1 : 0;
        default: return CellText(Index.row(), Index.column());
        }
    case PortKeyRole:
        return h.Port;
    default:
        return {};
    }
}

QVariant TSiteDeviceTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Section >= 0 && Section < SiteDeviceColumnCount && Role == Qt::DisplayRole)
        return SiteDeviceColumnDef(Section).Header;
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

} // namespace Kelmar
