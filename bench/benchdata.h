// Generators of large, realistic switch texts for the benchmarks.
#pragma once

#include <QString>

namespace KelmarBench {

struct TConfigShape {
    int Units = 8;          // stack units, each with 48 access ports (module 1) and 8 uplinks (module 2)
    int Vlans = 4000;       // VLAN blocks besides the default VLAN
    // Forms of real stacks besides: per unit an older firmware's LAG block on two uplinks,
    // a dual-mode uplink, a range stanza over the access ports, and "no untagged" lines.
    bool RealStackForms = false;
};

// A running configuration of about 1 MB for the default shape; Scale multiplies units and VLANs.
TConfigShape ScaledShape(int Scale);
QString GenerateRunningConfig(const TConfigShape &Shape);

// "show mac-address", "show arp" and "show lldp neighbors detail" of a large stack. Scale 1:
// 8 units, 20,000 MAC lines, 5,000 ARP lines, 400 LLDP neighbours; Scale multiplies all.
struct TDeviceTexts {
    QString Mac;
    QString Arp;
    QString Lldp;
    qsizetype Bytes() const;
};
TDeviceTexts GenerateDeviceTexts(int Scale);

// Splits a text into lines the plainest way: the baseline every reader is measured against.
qsizetype SplitLinesBaseline(const QString &Text);

} // namespace KelmarBench
