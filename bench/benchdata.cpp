// Generators of large, realistic switch texts for the benchmarks.
#include "benchdata.h"

#include <QStringList>

namespace KelmarBench {

using namespace Qt::StringLiterals;

// Builds synthetic switch output as plain strings, from nothing but a size, so equal arguments
// give equal text on every run. A shape is scaled first and then written out as one configuration:
// stack and LAG blocks, VLAN blocks, interface stanzas. The device tables take a scale directly
// and share two helpers that turn an index into a MAC address and a port, which is how the same
// device reappears in the MAC and ARP texts. No state is kept between calls.
TConfigShape ScaledShape(int Scale)
{
    // Only the two counts grow, and RealStackForms stays false: Scale 2 gives 16 units and 8000
    // VLANs.
    TConfigShape shape;
    shape.Units *= Scale;
    shape.Vlans *= Scale;
    return shape;
}

// Needs at least one unit as soon as there are VLANs, because the uplink choice takes a remainder
// by Units.
QString GenerateRunningConfig(const TConfigShape &Shape)
{
    QString text;
    // A size estimate that spares regrowing the string: 4000 VLANs and 8 units reserve 1,072,000
    // characters. The casts come before the multiplications so that large shapes are not computed
    // in int.
    text.reserve(qsizetype(Shape.Vlans) * 260 + qsizetype(Shape.Units) * 4000);
    text += u"Current configuration:\n!\nver 08.0.95hT213\n!\n"_s;
    for (int u = 1; u <= Shape.Units; ++u) {
        text += u"stack unit %1\n  module 1 icx7450-48p-poe-management-module\n"
                u"  module 2 icx7400-xgf-4port-40g-module\n  priority 128\n  stack-port %1/3/1\n!\n"_s.arg(u);
    }
    text += u"lag uplink dynamic id 1\n ports ethe 1/2/1 to 1/2/2\n!\n"_s;
    if (Shape.RealStackForms) {
        for (int u = 1; u <= Shape.Units; ++u)
            text += u"lag \"srv-%1\" dynamic id %2\n ports ethernet %1/2/5 ethernet %1/2/6 \n primary-port %1/2/5\n"
                    u" deploy\n port-name \"Server %1\" ethernet %1/2/5\n port-name Server %1b ethernet %1/2/6\n!\n"_s
                        .arg(u).arg(10 + u);
    }
    text += u"vlan 1 name DEFAULT-VLAN by port\n"_s;
    if (Shape.RealStackForms) {
        for (int u = 1; u <= Shape.Units; ++u)
            text += u" no untagged ethe %1/2/7 to %1/2/8 \n"_s.arg(u);
    }
    text += u"!\n"_s;
    // Access ports are numbered through the whole stack, 0 to 383 for 8 units.
    const int accessPorts = Shape.Units * 48;
    for (int v = 2; v <= Shape.Vlans + 1; ++v) {
        text += (v % 3 == 0) ? u"vlan %1 name \"Segment %1 Office\" by port\n"_s.arg(v)
                             : u"vlan %1 name VLAN-%1 by port\n"_s.arg(v);
        // Uplinks of a few units carry the VLAN tagged, as do the LAGs.
        text += u" tagged"_s;
        for (int k = 0; k < 3; ++k) {
            // With k = 0 this hits unit u whenever v = u - 1 + Units, which the dual-mode lines
            // further down rely on. With 8 units, VLAN 2 gets units 3, 6 and 1.
            const int unit = 1 + (v + k * 3) % Shape.Units;
            text += u" ethe %1/2/1 to %1/2/8"_s.arg(unit);
        }
        text += u" lag 1 to 2 \n"_s;
        // Access ports are spread over the VLANs, one untagged VLAN each.
        for (int p = v - 2; p < accessPorts; p += Shape.Vlans) {
            // p steps by the number of VLANs, so no port is untagged twice. With 100 VLANs, VLAN 2
            // takes p = 0, 100, 200 and 300, where 100 becomes 3/1/5. With 4000 VLANs and 8 units,
            // only VLANs 2 to 385 get a port.
            const int unit = 1 + p / 48;
            const int port = 1 + p % 48;
            text += u" untagged ethe %1/1/%2\n"_s.arg(unit).arg(port);
        }
        if (v % 4 == 0)
            text += u" router-interface ve %1\n"_s.arg(v);
        text += u" spanning-tree 802-1w\n spanning-tree 802-1w priority 4096\n!\n"_s;
    }
    for (int u = 1; u <= Shape.Units; ++u) {
        if (Shape.RealStackForms)
            text += u"interface ethernet %1/1/1 to %1/1/47\n inline power\n spanning-tree 802-1w admin-edge-port\n!\n"_s
                        .arg(u);
        for (int m = 1; m <= 2; ++m) {
            const int ports = m == 1 ? 48 : 8;
            for (int p = 1; p <= ports; ++p) {
                text += u"interface ethernet %1/%2/%3\n port-name %4 Raum %1.%3\n"_s.arg(u).arg(m).arg(p).arg(
                    m == 1 ? u"Arbeitsplatz"_s : u"Uplink"_s);
                if (m == 1)
                    text += u" inline power\n"_s;
                else
                    text += u" speed-duplex 10G-full\n optical-monitor\n"_s;
                // Disables ports 7, 14 and so on up to 42 on module 1, and port 7 on module 2.
                if (p % 7 == 0)
                    text += u" disable\n"_s;
                // The unit's uplinks are tagged in VLAN u - 1 + Units, among others.
                if (Shape.RealStackForms && m == 2 && p == 3)
                    text += u" dual-mode  %1\n"_s.arg(u - 1 + Shape.Units);
                text += u"!\n"_s;
            }
        }
    }
    text += u"interface lag 1\n port-name Core uplink\n!\nend\n"_s;
    return text;
}

namespace {

// The first group is fixed and the other two hold the 32 bits of n, so different n give different
// addresses: 20000 becomes d4c1.0000.4e20.
QString MacOf(int n)
{
    return u"%1.%2.%3"_s.arg(0xd4c1, 4, 16, QChar(u'0')).arg((n >> 16) & 0xffff, 4, 16, QChar(u'0')).arg(n & 0xffff, 4, 16, QChar(u'0'));
}

QString PortOf(int n, int units)
{
    // Most addresses sit behind access ports, every tenth behind one of the uplink LAGs.
    if (n % 10 == 9)
        return u"lg%1"_s.arg(1 + n % 4);
    // Deals addresses out across the units first, then moves to the next port: with 8 units, n =
    // 10 gives 3/1/2.
    return u"%1/1/%2"_s.arg(1 + n % units).arg(1 + (n / units) % 48);
}

} // namespace

// Counts UTF-8 bytes, not QString's UTF-16 units, and encodes all three texts anew on each call.
qsizetype TDeviceTexts::Bytes() const
{
    return Mac.toUtf8().size() + Arp.toUtf8().size() + Lldp.toUtf8().size();
}

TDeviceTexts GenerateDeviceTexts(int Scale)
{
    // Matches the unit count of ScaledShape for the same Scale, so the ports named here exist in
    // that configuration.
    const int units = 8 * Scale;
    const int macLines = 20000 * Scale;
    // Must stay a quarter of macLines: the ARP loop uses i * 4 as a MAC table index, at most 19992
    // of 20000 at Scale 1, while macLines + i lies beyond the table.
    const int arpLines = 5000 * Scale;
    const int neighbours = 400 * Scale;
    TDeviceTexts texts;

    const QString macHeader = u"MAC-Address     Port              Type          VLAN\n"_s;
    texts.Mac.reserve(qsizetype(macLines) * 62);
    texts.Mac += u"Total active entries from all ports = %1\n"_s.arg(macLines);
    for (int i = 0; i < macLines; ++i) {
        if (i % 20 == 0)
            texts.Mac += macHeader;
        // The padding repeats the header's column widths of 16, 18 and 14, the first being a
        // 14-character address and two blanks.
        texts.Mac += u"%1  %2%3%4\n"_s.arg(MacOf(i), PortOf(i, units).leftJustified(18),
                                          (i % 50 == 0 ? u"Static"_s : u"Dynamic"_s).leftJustified(14))
                         .arg(10 + i % 200);
    }

    const QString arpHeader = u"No.  IP Address      MAC Address     Type     Age  Port     Status   VLAN\n"_s;
    texts.Arp.reserve(qsizetype(arpLines) * 80);
    texts.Arp += u"Total number of ARP entries: %1\nEntries in default routing instance:\n"_s.arg(arpLines);
    for (int i = 0; i < arpLines; ++i) {
        if (i % 50 == 0)
            texts.Arp += arpHeader;
        const QString ip = u"10.%1.%2.%3"_s.arg(i >> 16).arg((i >> 8) & 0xff).arg(i & 0xff);
        // Three in four devices are in the MAC table, the rest only in the ARP table; a few are unresolved.
        const int mac = i % 4 == 3 ? macLines + i : i * 4;
        // An unresolved entry loses its MAC address but keeps its port and VLAN; i = 0 makes the
        // very first entry one of them.
        const bool pending = i % 97 == 0;
        texts.Arp += u"%1%2%3%4%5%6%7%8\n"_s.arg(QString::number(i + 1).leftJustified(5), ip.leftJustified(16),
                                              (pending ? u"None"_s : MacOf(mac)).leftJustified(16),
                                              (pending ? u"Pend"_s : u"Dynamic"_s).leftJustified(9),
                                              QString::number(i % 10).leftJustified(5),
                                              PortOf(mac, units).leftJustified(9),
                                              (pending ? u"Pend"_s : u"Valid"_s).leftJustified(9))
                         .arg(10 + i % 200);
    }

    texts.Lldp.reserve(qsizetype(neighbours) * 900);
    for (int i = 0; i < neighbours; ++i) {
        // Every fourth port has a phone behind the access point or PC: two neighbours on one port.
        if (i % 4 != 1)
            texts.Lldp += u"Local port: %1/1/%2\n"_s.arg(1 + i % units).arg(1 + (i / units) % 48);
        // The offset keeps chassis addresses apart from those of the other tables, whose indexes
        // stay below 25,000 at Scale 1.
        const QString chassis = MacOf(0x700000 + i);
        // The description and both capability entries run on into lines without a plus sign, so a
        // reader has to cope with continuation lines.
        texts.Lldp += u"  Neighbor: %1, TTL 120 seconds\n"
                      u"    + Chassis ID (MAC address): %1\n"
                      u"    + Port ID (interface name): \"GigabitEthernet1/0/%2\"\n"
                      u"    + Time to live: 120 seconds\n"
                      u"    + Port description    : \"GigabitEthernet1/0/%2\"\n"
                      u"    + System name         : \"access-sw-%2\"\n"
                      u"    + System description  : \"Cisco IOS Software, C2960X Software (C2960X-UNIVERSALK9-M),\n"
                      u"                             Version 15.2(7)E8, RELEASE SOFTWARE (fc1)\"\n"
                      u"    + System capabilities : bridge, router\n"
                      u"      Enabled capabilities: bridge\n"
                      u"    + Management address (IPv4): 10.99.%3.%4\n"
                      u"    + Management address (IPv6): fe80::%2\n"
                      u"    + 802.3 MAC/PHY          : auto-negotiation enabled\n"
                      u"                               Advertised capabilities: 10BaseT-HD, 10BaseT-FD, 100BaseTX-HD\n"
                      u"                               Operational MAU type   : 1000BaseT-FD\n"
                      u"    + Port VLAN ID: 1\n"
                      u"    + Maximum frame size: 1522 octets\n"
                      u"\n"_s.arg(chassis)
                          .arg(i)
                          .arg(i >> 8)
                          .arg(i & 0xff);
    }
    return texts;
}

// Empty parts count too: a final newline adds one, so "a\nb\n" gives 3, and an empty text gives 1.
qsizetype SplitLinesBaseline(const QString &Text)
{
    return Text.split(u'\n').size();
}

} // namespace KelmarBench
