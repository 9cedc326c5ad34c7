// Uplink hints from the device map.
#include "devices/uplinkhints.h"

namespace Kelmar {

using namespace Qt::StringLiterals;

TUplinkHints UplinkHintsOf(const TDeviceMap &Map)
{
    TUplinkHints hints;
    for (auto it = Map.cbegin(); it != Map.cend(); ++it) {
        TUplinkHint hint;
        for (const TLldpNeighbor &n : it->Lldp) {
            // What the neighbour does, not what it could: a router may list WLAN among the
            // capabilities it supports.
            const QString capabilities = n.EnabledCapabilities.isEmpty() ? n.Capabilities : n.EnabledCapabilities;
            QStringList description;
            for (const QString &d : {n.PortDesc, n.SysDesc})
                if (!d.isEmpty())
                    description.append(d);
            hint.Neighbors.append({n.DisplayName(), capabilities, description.join(u" / "_s)});
        }
        // Devices that only the ARP table places at the port are not in the MAC table.
        for (const TPortDevice &d : it->Devices)
            hint.MacCount += d.MacType == u"ARP"_s ? 0 : 1;
        if (!hint.Neighbors.isEmpty() || hint.MacCount > 0)
            hints.insert(it.key(), hint);
    }
    return hints;
}

} // namespace Kelmar
