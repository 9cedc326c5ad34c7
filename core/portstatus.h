// One line of "show interfaces brief": the link state of a port, as the switch prints it.
#pragma once

#include "core/portkeys.h"

#include <QHash>
#include <QString>

namespace Kelmar {

struct TPortStatus {
    QString Link;   // Up, Down, Disable, ERR-DIS
    QString State;  // Forward, Blocked, None
    QString Duplex; // Full, Half, None
    QString Speed;  // 1G, 10G, 100M, None
    QString Trunk;  // None or the LAG number

    bool IsUp() const;
    bool IsDisabled() const;
    bool IsError() const;
    // "1G", "100M Half"; empty unless the link is up with a known speed.
    QString SpeedText() const;

    bool operator==(const TPortStatus &) const = default;
};

using TPortStatusMap = QHash<TPortKey, TPortStatus>;

// Every physical port line of "show interfaces brief"; other lines are skipped.
TPortStatusMap ParseInterfacesBrief(const QString &Text);

} // namespace Kelmar
