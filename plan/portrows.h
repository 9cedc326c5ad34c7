// One stack's plan as rows: one row per port with current ("Ist") and planned ("Soll") VLANs
// and name, and one plan per VLAN.
#pragma once

#include "core/portkeys.h"

#include <QString>

namespace Kelmar {

struct TPortRow {
    TPortKey Port = 0;
    int IstU = 0;
    TVlanIds IstT; // ascending
    QString IstName;
    int SollU = 0;
    TVlanIds SollT;
    QString SollName;

    // A different order of the same tagged VLANs counts as a change.
    bool Changed() const { return SollU != IstU || SollT != IstT || SollName != IstName; }
    // Drops SollU from SollT: a port is never tagged and untagged in the same VLAN.
    void DropUntaggedFromTagged() { SollT.removeAll(SollU); }
};

struct TVlanPlan {
    int Vid = 0;
    QString IstName; // empty for a VLAN the switch does not have
    QString Name;    // planned name
    bool Exists = false;
    bool Delete = false;
    bool ForGroup = false; // added for a port group; never stored in the site

    // "wird gelöscht", "neu", "umbenennen" or empty; not empty means a VLAN change.
    QString Status() const;
};

} // namespace Kelmar
