// The difference of two configurations of one stack: at VLAN level (which VLANs exist and
// how they are named; per port the untagged VLAN, the tagged VLANs, the name and the LAG it
// belongs to) and as lines of text.
#pragma once

#include "core/switchstate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Kelmar {

enum class TDiffKind {
    VlanAdded,    // only After has the VLAN; After holds its name
    VlanRemoved,  // only Before has the VLAN; Before holds its name
    VlanRenamed,
    PortUntagged, // the VLAN number, "" for none
    PortTagged,   // the VLAN list ("10 20-30"), "" for none
    PortName,
    PortLag,      // "lag3", "" for none
};

// One difference. VLAN kinds fill Vid, port kinds fill Port.
struct TConfigDifference {
    TDiffKind Kind = TDiffKind::VlanAdded;
    int Vid = 0;
    TPortKey Port = 0;
    QString Before;
    QString After;

    bool operator==(const TConfigDifference &) const = default;
};

// The VLAN-level differences from Before to After: VLANs ascending by id, then ports
// ascending, each port's aspects in the order untagged, tagged, name, LAG. The ports compared
// are those either state knows. A port's untagged VLAN is the one UntaggedOf reports.
QList<TConfigDifference> DiffStates(const TSwitchState &Before, const TSwitchState &After);

// One line of a text difference: ' ' in both, '-' only before, '+' only after.
struct TTextDiffLine {
    char Op = ' ';
    QString Text;

    bool operator==(const TTextDiffLine &) const = default;
};

// The shortest edit script from the lines of Before to the lines of After (line ends of either
// kind; a final line feed makes no line of its own). Beyond MaxEdits differing lines it is
// still correct but no longer the shortest: the rest is shown as removed, then added.
QList<TTextDiffLine> DiffLines(const QString &Before, const QString &After, int MaxEdits = 2000);

// The script in unified form: hunks "@@ -a,b +c,d @@" with Context unchanged lines around
// each change, lines prefixed with ' ', '-' or '+'. Empty when nothing differs.
QStringList UnifiedDiff(const QList<TTextDiffLine> &Lines, int Context = 3);

} // namespace Kelmar
