// The change planner: wishes per port and per VLAN become FastIron configuration lines.
#pragma once

#include "core/switchstate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Kelmar {

// The wish for one port.
struct TDesiredPort {
    TPortKey Port = 0;
    int Untagged = 0;   // below 1: keep the current untagged VLAN
    TVlanIds Tagged;    // ascending, no duplicates
    bool SetTagged = false;
    QString Name;       // empty = no name
    bool SetName = false;

    bool operator==(const TDesiredPort &) const = default;
};

// The wish for one VLAN.
struct TVlanSpec {
    int Vid = 0;
    QString Name;       // empty = leave the name alone
    bool Delete = false;
    // Lines written into the block of a VLAN that is created (a return to a backup): only
    // "router-interface ve N" and "spanning-tree …"; any other line is refused.
    QStringList Lines = {};

    bool operator==(const TVlanSpec &) const = default;
};

// One port whose VLANs or name change.
struct TPortChange {
    TPortKey Port = 0;
    int OldUntagged = 0;
    int NewUntagged = 0;
    TVlanIds OldTagged;
    TVlanIds NewTagged;
    QString OldName;
    QString NewName;
    bool NameChanged = false;

    bool operator==(const TPortChange &) const = default;
};

using TPortChanges = QList<TPortChange>;

// Clears Commands and fills it with the lines that turn State into the wishes; appends every
// problem to Errors (not cleared). With any error Commands stays empty. State is not modified.
// A port or VLAN name that would be sent must pass the name rule (core/namerules.h); a name
// that breaks it is refused with the port or VLAN, never shortened or cleaned. The lines pass
// RefuseUnsafeLines last.
TPortChanges PlanChanges(const TSwitchState &State, const QList<TDesiredPort> &Desired,
                         const QList<TVlanSpec> &Specs, QStringList &Commands, QStringList &Errors);

// VLAN changes on a port in dual mode and VLAN or name changes on a member port of a LAG, which
// the switch refuses: each such wish gets one message in Errors, Kept receives the other wishes.
// A member of an older firmware's LAG (TLagInfo::MembersCarryVlans) wished with the same VLANs
// as its LAG is left out without a message: the LAG's lines are written on its members.
// False (Kept untouched) when nothing is refused or left out. PlanChanges applies this rule first.
bool RefuseLockedPortChanges(const TSwitchState &State, const QList<TDesiredPort> &Desired, QStringList &Errors,
                             QList<TDesiredPort> &Kept);

// The last guard before lines reach a switch: when one of Commands holds a character the
// switch's line editor acts on (CliLineUnsafe), Commands is cleared, a message showing that
// line (VisibleName) is appended to Errors and the answer is true.
bool RefuseUnsafeLines(QStringList &Commands, QStringList &Errors);

// Quotes and control characters removed; enclosed in double quotes when it holds a blank.
QString QuoteVlanName(const QString &Name);

// True when a line of the switch's answer holds an error word; such lines are appended
// trimmed to Lines when it is given.
bool CliOutputHasError(const QString &Output, QStringList *Lines = nullptr);

} // namespace Kelmar
