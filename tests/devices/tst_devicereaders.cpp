// Readers of "show mac-address", "show arp" and "show lldp neighbors detail" and the device map.
#include "devices/devicereaders.h"
#include "devicetestutil.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {
// Builds 1/1/3 as 1001003. The LL factors keep the sum in 64 bits. Module and port have three
// decimal digits each and nothing is checked here: P(1, 1, 1000) would equal P(1, 2, 0). The
// result has to match the keys of the readers, because the tests look up map entries with it.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }
// LAG keys count up from LagKeyBase. In the fixture expectations lag2 and lag7 come after 2/1/17.
constexpr TPortKey Lag(int n) { return LagKeyBase + n; }

// Put in front of the test rows, so those tests also show that title lines yield no device. It
// ends in a line feed, so an appended row starts on its own line. The stated total of 4 need not
// match the rows that follow.
const QString MacHeader = u"Total active entries from all ports = 4\n"
                          u"MAC-Address     Port              Type          VLAN\n"_s;
const QString ArpHeader = u"Total number of ARP entries: 4\n"
                          u"No.  IP Address      MAC Address     Type     Age  Port     Status   VLAN\n"_s;
} // namespace

// Qt Test runs the slot X_data() first and then X() once per row, so the names of such a pair must
// change together. Results are compared as text: DescribeMap gives one line per device ("port dev
// mac vlan= ip= type=") or LLDP neighbour ("port lldp ...").
class TestDeviceReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The device text must begin with the MAC address in lower case, because macLine() cuts the
    // key for its macPorts check out of it.
    void macLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("port"); // empty: the line is skipped
        QTest::addColumn<QString>("device");

        // Two numbers follow the type. The last one is the VLAN, so 10 is expected and not the age
        // 1234.
        QTest::newRow("type and age") << u"cc4e.246d.8d00  1/1/3  Dynamic  1234  10"_s << u"1/1/3"_s
                                      << u"cc4e.246d.8d00 vlan=10 ip= type=Dynamic"_s;
        QTest::newRow("no type column") << u"cc4e.246d.8d00 1/1/3 10"_s << u"1/1/3"_s
                                        << u"cc4e.246d.8d00 vlan=10 ip= type="_s;
        // A number right after the port is not a type: 120 is passed over, the type stays empty
        // and the VLAN is 30.
        QTest::newRow("age column third") << u"1c6a.7a00.1001  1/1/2             120           30"_s << u"1/1/2"_s
                                          << u"1c6a.7a00.1001 vlan=30 ip= type="_s;
        // Outer blanks are ignored, a tab separates columns and the MAC is lower-cased, while the
        // type keeps its spelling.
        QTest::newRow("padded, upper case, tabs") << u"  CC4E.246D.8D00\t1/1/3\tStatic\t1   "_s << u"1/1/3"_s
                                                  << u"cc4e.246d.8d00 vlan=1 ip= type=Static"_s;
        QTest::newRow("action column") << u"cc4e.246d.8d00  1/1/3  Dynamic  forward  10"_s << u"1/1/3"_s
                                       << u"cc4e.246d.8d00 vlan=10 ip= type=Dynamic"_s;
        // "show mac-address all": an Action column after the VLAN column.
        QTest::newRow("action after vlan") << u"cc4e.246d.8d00  1/1/3             Dynamic       10    forward"_s
                                           << u"1/1/3"_s << u"cc4e.246d.8d00 vlan=10 ip= type=Dynamic"_s;
        // Blanks and a tab after the action must not hide the VLAN before it. The lg61 of the
        // switch comes out as lag61.
        QTest::newRow("action after vlan, padded") << u"cc4e.246d.8d00  lg61  Static  4094  drop  \t "_s
                                                   << u"lag61"_s << u"cc4e.246d.8d00 vlan=4094 ip= type=Static"_s;
        QTest::newRow("age, vlan, action") << u"1c6a.7a00.1001  1/1/2  120  30  forward"_s << u"1/1/2"_s
                                           << u"1c6a.7a00.1001 vlan=30 ip= type="_s;
        // With no number behind the port the VLAN is 0, but the device is kept.
        QTest::newRow("action without vlan") << u"cc4e.246d.8d00  1/1/3  Dynamic  forward"_s << u"1/1/3"_s
                                             << u"cc4e.246d.8d00 vlan=0 ip= type=Dynamic"_s;
        QTest::newRow("no vlan") << u"cc4e.246d.8d00  1/1/3  Dynamic"_s << u"1/1/3"_s
                                 << u"cc4e.246d.8d00 vlan=0 ip= type=Dynamic"_s;
        // 99999999999 is above the 32-bit limit of 2147483647. The VLAN becomes 0 instead of a
        // truncated number, and the line still counts.
        QTest::newRow("vlan does not fit") << u"cc4e.246d.8d00  1/1/3  Dynamic  99999999999"_s << u"1/1/3"_s
                                           << u"cc4e.246d.8d00 vlan=0 ip= type=Dynamic"_s;
        QTest::newRow("lg port") << u"609c.9f31.afe0  lg2               Dynamic       100"_s << u"lag2"_s
                                 << u"609c.9f31.afe0 vlan=100 ip= type=Dynamic"_s;
        QTest::newRow("LAG port") << u"609c.9f31.afe0  LAG2              Dynamic       100"_s << u"lag2"_s
                                  << u"609c.9f31.afe0 vlan=100 ip= type=Dynamic"_s;
        // From here on the rows expect no device and no port. A management port is neither a
        // unit/module/port nor a LAG.
        QTest::newRow("management port") << u"0011.2233.4455  mgmt1  Dynamic  1"_s << u""_s << u""_s;
        // A LAG needs its lg or LAG prefix. A plain 2 in the port column is not read as lag2.
        QTest::newRow("bare LAG number") << u"0050.5688.aa02  2  Dynamic  100"_s << u""_s << u""_s;
        QTest::newRow("invalid unit") << u"0050.5688.aa02  0/1/1  Dynamic  100"_s << u""_s << u""_s;
        // MAC and port alone are too little. At least one more column has to follow, as in the "no
        // vlan" row, where the type is enough.
        QTest::newRow("only a port") << u"cc4e.246d.8d00  1/1/3"_s << u""_s << u""_s;
        QTest::newRow("short MAC") << u"cc4e.246d.8d0  1/1/3  Dynamic  10"_s << u""_s << u""_s;
        QTest::newRow("dashed MAC") << u"cc4e-246d-8d00  1/1/3  Dynamic  10"_s << u""_s << u""_s;
        // The MAC must be the first text on the line. Leading blanks are allowed, other characters
        // are not.
        QTest::newRow("text before MAC") << u"x cc4e.246d.8d00  1/1/3  Dynamic  10"_s << u""_s << u""_s;
        QTest::newRow("header") << u"MAC-Address     Port              Type          VLAN"_s << u""_s << u""_s;
        QTest::newRow("total line") << u"Total active entries from all ports = 123"_s << u""_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s << u""_s;
    }
    void macLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, port);
        QFETCH(QString, device);
        TDeviceMap map;
        TMacPorts macPorts;
        ParseMacTable(MacHeader + line + u'\n', map, macPorts);
        // A skipped line must leave both outputs untouched. A stray entry in macPorts would matter
        // too, as that table tells where a MAC address was seen.
        if (port.isEmpty()) {
            QVERIFY(map.isEmpty());
            QVERIFY(macPorts.isEmpty());
            return;
        }
        const QString expected = port + u" dev "_s + device;
        QCOMPARE(DescribeMap(map), QStringList{expected});
        QCOMPARE(macPorts.size(), 1);
        // section() takes the text before the first blank, the MAC. This proves that the key is
        // lower case even for the upper-case row, and that lg2 and LAG2 lead to the key ParsePort
        // gives for lag2.
        QCOMPARE(macPorts.value(device.section(u' ', 0, 0)), ParsePort(port));
    }

    // Only macPorts is overwritten by the later line. The device map keeps the MAC on both ports,
    // each with its own VLAN.
    void macTableLaterLineWins()
    {
        TDeviceMap map;
        TMacPorts macPorts;
        ParseMacTable(MacHeader + u"cc4e.246d.8d00  1/1/3  Dynamic  10\n"
                                  u"cc4e.246d.8d00  1/1/4  Dynamic  20\n"_s,
                      map, macPorts);
        // The extra parentheses are needed: QCOMPARE is a macro, and the commas inside the braces
        // would otherwise split its arguments.
        QCOMPARE(DescribeMap(map), (QStringList{u"1/1/3 dev cc4e.246d.8d00 vlan=10 ip= type=Dynamic"_s,
                                                u"1/1/4 dev cc4e.246d.8d00 vlan=20 ip= type=Dynamic"_s}));
        QCOMPARE(macPorts.value(u"cc4e.246d.8d00"_s), P(1, 1, 4));
    }

    void macTableWithAgeColumnAndCrLf()
    {
        const QString text = ReadFixture(u"mac-address-age.txt"_s);
        // Guards the fixture itself. If its line ends were converted to plain line feeds, the rest
        // would still pass without testing carriage returns.
        QVERIFY(text.contains(u"\r\n"_s));
        const TDeviceMap map = ParseDevices(text, {}, {});
        QCOMPARE(DescribeMap(map), (QStringList{u"1/1/2 dev 1c6a.7a00.1001 vlan=30 ip= type="_s,
                                                u"1/1/2 dev 1c6a.7a00.1002 vlan=30 ip= type="_s,
                                                u"lag7 dev 1c6a.7a00.1003 vlan=31 ip= type="_s}));
    }

    // The ip column holds the addresses joined by ", " in the order of their first appearance in
    // the ARP table.
    void arpAddressesPerMac_data()
    {
        QTest::addColumn<QString>("arp");
        QTest::addColumn<QString>("ip");
        QTest::newRow("two addresses") << u"1    10.0.0.5   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"
                                          u"2    10.0.0.6   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"_s
                                       << u"10.0.0.5, 10.0.0.6"_s;
        // The second line spells the same MAC in upper case, so both lines belong to one device
        // and the repeated address is listed once.
        QTest::newRow("same address twice") << u"1    10.0.0.5   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"
                                               u"2    10.0.0.5   CC4E.246D.8D00  Dynamic  4  1/1/3  Valid  10\n"_s
                                            << u"10.0.0.5"_s;
        // 10.0.0.5 is a prefix of 10.0.0.50 but not the same address.
        QTest::newRow("prefix address") << u"1    10.0.0.50  cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"
                                           u"2    10.0.0.5   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"
                                           u"3    10.0.0.50  cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"_s
                                        << u"10.0.0.50, 10.0.0.5"_s;
        QTest::newRow("unresolved skipped") << u"1    10.0.0.5   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"
                                               u"2    10.0.0.9   0000.0000.0000  Dynamic  0  1/1/3  Valid  10\n"
                                               u"3    10.0.0.8   None            Pend     0  1/1/3  Pend   10\n"_s
                                            << u"10.0.0.5"_s;
        // The line ends after the status and names 1/1/9. The address is still added, and the
        // device stays at 1/1/3, where the MAC table has it.
        QTest::newRow("no VLAN column, other port")
            << u"All ARPs: 1, maximum capacity: 4096\n"
               u"1    10.0.0.5   cc4e.246d.8d00  Dynamic  0    1/1/9    Valid\n"_s
            << u"10.0.0.5"_s;
        QTest::newRow("none") << u""_s << u""_s;
    }
    void arpAddressesPerMac()
    {
        QFETCH(QString, arp);
        QFETCH(QString, ip);
        // The MAC table places the device, so the ARP table only adds its addresses.
        const TDeviceMap map = ParseDevices(MacHeader + u"cc4e.246d.8d00  1/1/3  Dynamic  10\n"_s, ArpHeader + arp, {});
        QCOMPARE(DescribeMap(map), QStringList{u"1/1/3 dev cc4e.246d.8d00 vlan=10 ip=%1 type=Dynamic"_s.arg(ip)});
    }

    // Without a MAC table the ARP line itself places the device. Its VLAN and type are not taken
    // over: a line with VLAN 10 and Dynamic or Static gives vlan=0 and type=ARP.
    void arpOnlyDevices_data()
    {
        QTest::addColumn<QString>("arpLine");
        QTest::addColumn<QStringList>("map");
        QTest::newRow("physical port")
            << u"5    10.0.0.77       a0b1.c2d3.e4f5  Dynamic  1    1/1/7    Valid    10"_s
            << QStringList{u"1/1/7 dev a0b1.c2d3.e4f5 vlan=0 ip=10.0.0.77 type=ARP"_s};
        QTest::newRow("lg port")
            << u"12   10.0.0.78       a0b1.c2d3.e4f6  Static   0    lg7      Valid    10"_s
            << QStringList{u"lag7 dev a0b1.c2d3.e4f6 vlan=0 ip=10.0.0.78 type=ARP"_s};
        QTest::newRow("management port")
            << u"8    10.20.0.1       0011.2233.4455  Dynamic  0    mgmt1    Valid    1"_s << QStringList{};
        // v1 is a routing interface and no port, so the entry cannot be placed and is dropped.
        QTest::newRow("ve interface")
            << u"10   172.16.0.1      b0b2.c3d4.e5f6  Dynamic  0    v1       Valid    1"_s << QStringList{};
        // Port 1000 needs a fourth digit. As a key it would be 1001000 + 1000 = 1002000, which
        // reads as 1/2/0.
        QTest::newRow("invalid port")
            << u"13   10.0.0.79       a0b1.c2d3.e4f7  Dynamic  0    1/1/1000 Valid    10"_s << QStringList{};
        QTest::newRow("pending")
            << u"6    10.0.0.88       None            Pend     0    1/1/8    Pend     10"_s << QStringList{};
        QTest::newRow("unresolved")
            << u"7    10.0.0.99       0000.0000.0000  Dynamic  0    1/1/9    Valid    10"_s << QStringList{};
    }
    void arpOnlyDevices()
    {
        QFETCH(QString, arpLine);
        QFETCH(QStringList, map);
        QCOMPARE(DescribeMap(ParseDevices({}, ArpHeader + arpLine + u'\n', {})), map);
    }

    // Both addresses go to the existing entry on lag2, which keeps VLAN 100 and its type. If the
    // ARP ports counted here, the same device would show up again at 1/1/4 or 1/1/5.
    void macTableDeviceNeverAddedFromArp()
    {
        // The ARP table names another port (and a LAG member) for a MAC the MAC table already placed.
        const QString mac = MacHeader + u"0050.5688.aa01  LAG2  Dynamic  100\n"_s;
        const QString arp = ArpHeader + u"11   10.0.0.12   0050.5688.aa01  Dynamic  3    1/1/4    Valid    100\n"
                                        u"12   10.0.0.13   0050.5688.aa01  Dynamic  3    1/1/5    Valid    100\n"_s;
        QCOMPARE(DescribeMap(ParseDevices(mac, arp, {})),
                 QStringList{u"lag2 dev 0050.5688.aa01 vlan=100 ip=10.0.0.12, 10.0.0.13 type=Dynamic"_s});
    }

    // A MAC known only from ARP gets a single entry, at the port of its last line, with the
    // addresses of all its lines. Two lines of the MAC table would give two entries instead, see
    // macTableLaterLineWins().
    void arpLaterPortWins()
    {
        const QString arp = ArpHeader + u"1    10.0.0.5   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"
                                        u"2    10.0.0.6   cc4e.246d.8d00  Dynamic  0  1/1/4  Valid  10\n"_s;
        QCOMPARE(DescribeMap(ParseDevices({}, arp, {})),
                 QStringList{u"1/1/4 dev cc4e.246d.8d00 vlan=0 ip=10.0.0.5, 10.0.0.6 type=ARP"_s});
    }

    void devicesWithAddressFirstThenByMac()
    {
        const QString mac = MacHeader + u"cc00.0000.0004  1/1/3  Dynamic  10\n"
                                        u"aa00.0000.0001  1/1/3  Dynamic  10\n"
                                        u"dd00.0000.0003  1/1/3  Dynamic  10\n"
                                        u"bb00.0000.0002  1/1/3  Static   10\n"_s;
        const QString arp = ArpHeader + u"1    10.0.0.30  dd00.0000.0003  Dynamic  0  1/1/3  Valid  10\n"
                                        u"2    10.0.0.40  cc00.0000.0004  Dynamic  0  1/1/3  Valid  10\n"
                                        u"3    10.0.0.10  0a00.0000.0009  Dynamic  0  1/1/3  Valid  10\n"_s;
        const TDeviceMap map = ParseDevices(mac, arp, {});
        QCOMPARE(DescribeMap(map), (QStringList{
                                       u"1/1/3 dev 0a00.0000.0009 vlan=0 ip=10.0.0.10 type=ARP"_s,
                                       u"1/1/3 dev cc00.0000.0004 vlan=10 ip=10.0.0.40 type=Dynamic"_s,
                                       u"1/1/3 dev dd00.0000.0003 vlan=10 ip=10.0.0.30 type=Dynamic"_s,
                                       u"1/1/3 dev aa00.0000.0001 vlan=10 ip= type=Dynamic"_s,
                                       u"1/1/3 dev bb00.0000.0002 vlan=10 ip= type=Static"_s,
                                   }));
        // MacText() shows the first device in that order and counts the rest, 5 - 1 = 4, so the
        // sorting decides which address is visible.
        QCOMPARE(map.value(P(1, 1, 3)).MacText(), u"0a00.0000.0009 (+4)"_s);
    }

    // The fields between the bars are chassis ID, port ID, port description, system name, system
    // description, capabilities and management address. A missing one stays empty, hence the runs
    // of bars.
    void lldpNeighbours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("map");
        // The Neighbor line and the chassis ID below it describe one neighbour. The first chassis
        // ID must not open a second entry.
        QTest::newRow("chassis only")
            << u"Local port: 1/1/9\n"
               u"  Neighbor: 0004.f2aa.0001, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): 0004.f2aa.0001\n"_s
            << QStringList{u"1/1/9 lldp 0004.f2aa.0001||||||"_s};
        // There is no Neighbor line here. A chassis ID arriving when the current neighbour already
        // has one starts the next, so dist-02 does not overwrite dist-01.
        QTest::newRow("split at second chassis ID")
            << u"Local port: 1/2/1\n"
               u"    + Chassis ID (MAC address): 3c2c.30aa.bb00\n"
               u"    + System name         : \"dist-01\"\n"
               u"    + Chassis ID (MAC address): 3c2c.30aa.cc00\n"
               u"    + System name         : \"dist-02\"\n"_s
            << QStringList{u"1/2/1 lldp 3c2c.30aa.bb00|||dist-01|||"_s, u"1/2/1 lldp 3c2c.30aa.cc00|||dist-02|||"_s};
        QTest::newRow("first IPv4 management address")
            << u"Local port: 1/1/2\n"
               u"  Neighbor: 609c.9f31.afe0, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): 609c.9f31.afe0\n"
               u"    + Management address (IPv6): fe80::1\n"
               u"    + Management address (IPv4): 10.0.0.2\n"
               u"    + Management address (IPv4): 10.0.0.3\n"_s
            << QStringList{u"1/1/2 lldp 609c.9f31.afe0||||||10.0.0.2"_s};
        // Labels match in any case, without the plus sign and with a blank before the colon or
        // none after it. Quotes around values are removed. Unlike in the MAC table, the chassis ID
        // keeps its upper case.
        QTest::newRow("labels without plus, other case")
            << u"LOCAL PORT : 1/1/2\n"
               u"NEIGHBOR: 609c.9f31.afe0\n"
               u"  chassis id (mac address): 609C.9F31.AFE0\n"
               u"  port id (interface name):\"Gi1/0/2\"\n"
               u"  port description: \"uplink to ICX\"\n"
               u"  system capabilities: bridge\n"_s
            << QStringList{u"1/1/2 lldp 609C.9F31.AFE0|Gi1/0/2|uplink to ICX|||bridge|"_s};
        // A local port alone opens no neighbour. The system name has nowhere to go, and the port
        // gets no map entry.
        QTest::newRow("no neighbour opened")
            << u"Local port: 1/1/2\n"
               u"    + System name         : \"orphan\"\n"_s
            << QStringList{};
        // The first neighbour has no port and is dropped. It must not be held back and attached to
        // 1/1/3, the next port named.
        QTest::newRow("neighbour before any local port")
            << u"  Neighbor: 609c.9f31.afe0, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): 609c.9f31.afe0\n"
               u"Local port: 1/1/3\n"
               u"  Neighbor: 0004.f2aa.0002, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): 0004.f2aa.0002\n"_s
            << QStringList{u"1/1/3 lldp 0004.f2aa.0002||||||"_s};
        // A local port that cannot be used still ends the block before it. Otherwise oob-switch
        // would be added to 1/1/4.
        QTest::newRow("management port block skipped")
            << u"Local port: 1/1/4\n"
               u"  Neighbor: aaaa.bbbb.0001, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): aaaa.bbbb.0001\n"
               u"Local port: mgmt1\n"
               u"  Neighbor: 7c57.3c00.0001, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): 7c57.3c00.0001\n"
               u"    + System name         : \"oob-switch\"\n"_s
            << QStringList{u"1/1/4 lldp aaaa.bbbb.0001||||||"_s};
        // The second line contains "Port ID (x): y", but not at its start, so the port ID stays
        // empty. The description ends with its first line, and its opening quote is removed
        // although the closing one is on the next line.
        QTest::newRow("continuation line ignored")
            << u"Local port: 1/1/4\n"
               u"  Neighbor: aaaa.bbbb.0001, TTL 120 seconds\n"
               u"    + Chassis ID (MAC address): aaaa.bbbb.0001\n"
               u"    + System description  : \"ICX7150-24P Switch, SW: Version\n"
               u"                             08.0.95dT213 Port ID (x): y\"\n"
               u"    + Port VLAN ID: 1\n"_s
            << QStringList{u"1/1/4 lldp aaaa.bbbb.0001||||ICX7150-24P Switch, SW: Version||"_s};
        QTest::newRow("empty") << u""_s << QStringList{};
    }
    void lldpNeighbours()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, map);
        TDeviceMap result;
        ParseLldpDetail(text, result);
        QCOMPARE(DescribeMap(result), map);
    }

    void fixtures_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("line feeds") << false;
        QTest::newRow("carriage return line feeds") << true;
    }
    void fixtures()
    {
        QFETCH(bool, crlf);
        QString mac = ReadFixture(u"mac-address.txt"_s);
        QString arp = ReadFixture(u"arp.txt"_s);
        QString lldp = ReadFixture(u"lldp-detail.txt"_s);
        QVERIFY(!mac.isEmpty() && !arp.isEmpty() && !lldp.isEmpty());
        // Expects fixtures with plain line feeds, since an existing "\r\n" would turn into
        // "\r\r\n". The loop runs over pointers so that the three texts themselves are changed and
        // not copies.
        if (crlf) {
            for (QString *text : {&mac, &arp, &lldp})
                text->replace(u'\n', u"\r\n"_s);
        }
        const TDeviceMap map = ParseDevices(mac, arp, lldp);
        // One list serves both line endings. Ports come in key order with LAGs last, and within a
        // port devices stand before LLDP neighbours. 0024.a8f0.1b22 appears as both at 1/1/5: the
        // two kinds are not merged. At 1/1/3 cc4e stands before 0024 because it has addresses.
        const QStringList expected{
            u"1/1/1 dev d4c1.9e8f.1108 vlan=1 ip=10.10.10.1 type=Static"_s,
            u"1/1/1 lldp 609c.9f31.afe0|GigabitEthernet1/0/1|GigabitEthernet1/0/1|core-sw|"
            u"Cisco IOS Software, C3750E Software (C3750E-UNIVERSALK9-M),|bridge, router|10.0.0.2|enabled bridge, router"_s,
            u"1/1/3 dev cc4e.246d.8d00 vlan=10 ip=10.0.0.5, 10.0.0.6 type=Dynamic"_s,
            u"1/1/3 dev 0024.a8f0.1b99 vlan=10 ip= type=Dynamic"_s,
            u"1/1/5 dev 0024.a8f0.1b22 vlan=30 ip= type=Dynamic"_s,
            u"1/1/5 lldp 0024.a8f0.1b22|0024.a8f0.1b22||AP-Lager-03|"
            u"Ruckus R650 Multimedia Hotzone Wireless AP/SW Version: 6.1.2.0.1234|bridge, WLAN access point|10.30.0.15"_s,
            u"1/1/5 lldp 10.30.0.16|1|||Polycom;VVX-411;3111-48450-001,7;|bridge, telephone|"_s,
            u"1/1/7 dev a0b1.c2d3.e4f5 vlan=0 ip=10.0.0.77 type=ARP"_s,
            u"1/2/1 dev 3c2c.30aa.bb01 vlan=4094 ip= type=Dynamic"_s,
            u"1/2/1 lldp 3c2c.30aa.bb00|ethernet1/1/49||dist-01|||"_s,
            u"1/2/1 lldp 3c2c.30aa.cc00|ethernet1/1/50||dist-02|||"_s,
            u"2/1/17 dev 00e0.4c68.0001 vlan=20 ip= type=Dynamic"_s,
            u"2/1/17 dev 00e0.4c68.0002 vlan=0 ip= type=Dynamic"_s,
            u"lag2 dev 0050.5688.aa01 vlan=100 ip=10.0.0.12 type=Dynamic"_s,
            u"lag2 dev 609c.9f31.afe0 vlan=100 ip=192.168.5.20 type=Dynamic"_s,
            u"lag7 dev a0b1.c2d3.e4f6 vlan=0 ip=10.0.0.78 type=ARP"_s,
        };
        QCOMPARE(DescribeMap(map), expected);
        // The second neighbour has no system name, so its description stands in for it. The port's
        // device has no ARP address, and the IP shown is the management address of the first
        // neighbour.
        QCOMPARE(map.value(P(1, 1, 5)).InfoText(),
                 u"AP-Lager-03, Polycom;VVX-411;3111-48450-001,7; 10.30.0.15 0024.a8f0.1b22"_s);
        // Without LLDP neighbours the text starts with the number of devices. IP and MAC each show
        // the first value and count the other one.
        QCOMPARE(map.value(Lag(2)).InfoText(), u"2 Geräte 10.0.0.12 (+1) 0050.5688.aa01 (+1)"_s);
    }

    // Texts that contain no usable entry must give an empty map, whichever of the three readers
    // gets them.
    void emptyAndForeignTexts_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("arp");
        QTest::addColumn<QString>("lldp");
        QTest::newRow("empty") << u""_s << u""_s << u""_s;
        QTest::newRow("headers only") << MacHeader << ArpHeader << u"Total number of neighbors: 0\n"_s;
        QTest::newRow("error answers") << u"Invalid input -> mac-address\nType ? for a list\n"_s
                                       << u"Error - ARP table is empty\r\n"_s
                                       << u"LLDP is not running\n"_s;
        // Each reader gets the output of another command. The lines hold valid MAC addresses, but
        // not in the layout that reader accepts.
        QTest::newRow("tables swapped")
            << u"Local port: 1/1/1\n  Neighbor: 609c.9f31.afe0, TTL 120 seconds\n"_s
            << u"cc4e.246d.8d00  mgmt1  Dynamic  10\n"_s
            << u"1    10.0.0.5   cc4e.246d.8d00  Dynamic  0  1/1/3  Valid  10\n"_s;
        // The _s literal takes its length from the compiler, so the leading null character does
        // not cut the text short and the reader sees all of it. The LLDP text has empty labels and
        // a lone quote, where removing a pair of quotes has only one character to work on.
        QTest::newRow("control and replacement characters")
            << u"\u0000\u0001\uFFFD.\uFFFD\n\t\t\n"_s << u"\u00FF\u00FE\n\n\n"_s << u"+ : \n:\n\"\n"_s;
    }
    void emptyAndForeignTexts()
    {
        QFETCH(QString, mac);
        QFETCH(QString, arp);
        QFETCH(QString, lldp);
        const TDeviceMap map = ParseDevices(mac, arp, lldp);
        // Compared as a list first, because a failing QCOMPARE tells how the lists differ, while
        // QVERIFY only repeats its expression.
        QCOMPARE(DescribeMap(map), QStringList{});
        QVERIFY(map.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below it.
// Without that include its meta-object, through which Qt Test finds the private slots, would be
// undefined.
TALMERO_TEST(TestDeviceReaders)
#include "tst_devicereaders.moc"
