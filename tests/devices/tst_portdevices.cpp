// The texts of one port's entry in the device map: short columns, summary and details.
#include "devices/portdevices.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

// Checks the texts made from one port's entry: a neighbour's display name, the short name, IP and
// MAC columns, the summary that joins them, and the multi-line details. Small builders make
// neighbours with different fields filled, and Entry combines them with learned devices. The rows
// fix which source wins, how further values are counted and which lines are left out. The metatype
// declaration stands at global scope, where Qt needs it, and lets whole TPortDevices values be
// used as test columns.
Q_DECLARE_METATYPE(Kelmar::TPortDevices)

namespace {
// An empty ip means no known address, and VLAN 0 an unknown VLAN, which the details show as a
// question mark.
TPortDevice Dev(const QString &mac, int vlan, const QString &ip, const QString &type)
{
    return TPortDevice{mac, vlan, ip, type};
}

TLldpNeighbor Chassis(const QString &chassis)
{
    TLldpNeighbor n;
    n.ChassisId = chassis;
    return n;
}

// All seven fields are filled, so the details print every line. The chassis ID equals a learned
// MAC in one of the rows below, as for a real switch seen both ways.
TLldpNeighbor CoreSwitch()
{
    TLldpNeighbor n;
    n.ChassisId = u"609c.9f31.afe0"_s;
    n.PortId = u"Gi1/0/1"_s;
    n.PortDesc = u"GigabitEthernet1/0/1"_s;
    n.SysName = u"core-sw"_s;
    n.SysDesc = u"Cisco IOS Software"_s;
    n.Capabilities = u"bridge, router"_s;
    n.MgmtIp = u"10.0.0.2"_s;
    return n;
}

// Without description, capabilities and port the details have to leave those lines out.
TLldpNeighbor AccessPoint()
{
    TLldpNeighbor n;
    n.ChassisId = u"0024.a8f0.1b22"_s;
    n.SysName = u"AP-Lager-03"_s;
    n.MgmtIp = u"10.30.0.15"_s;
    return n;
}

// The chassis ID is an IP address, so it must not turn up as a MAC. With no system name, the
// description serves as the display name.
TLldpNeighbor Phone()
{
    TLldpNeighbor n;
    n.ChassisId = u"10.30.0.16"_s;
    n.PortId = u"1"_s;
    n.SysDesc = u"Polycom VVX 411"_s;
    return n;
}

// Both lists are taken by value and moved into the entry; leaving out the second gives a port
// without neighbours.
TPortDevices Entry(QList<TPortDevice> devices, QList<TLldpNeighbor> lldp = {})
{
    return TPortDevices{std::move(devices), std::move(lldp)};
}
} // namespace

class TestPortDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayName_data()
    {
        QTest::addColumn<QString>("sysName");
        QTest::addColumn<QString>("sysDesc");
        QTest::addColumn<QString>("chassis");
        QTest::addColumn<QString>("name");
        const QString sixty = QString(60, u'x');
        const QString eighty = u"Ruckus ICX7650-48ZP Router, IronWare Version 09.0.10aT233 compiled on Jan 1 2024"_s;
        // Guards the row below: a text of 60 characters or fewer would not be cut, and the row
        // would test nothing.
        QVERIFY(eighty.size() > 60);
        QTest::newRow("system name wins") << u"core-sw"_s << u"Cisco IOS"_s << u"609c.9f31.afe0"_s << u"core-sw"_s;
        QTest::newRow("description next") << u""_s << u"Polycom VVX 411"_s << u"10.30.0.16"_s << u"Polycom VVX 411"_s;
        QTest::newRow("chassis last") << u""_s << u""_s << u"0004.f2aa.0001"_s << u"0004.f2aa.0001"_s;
        QTest::newRow("nothing") << u""_s << u""_s << u""_s << u""_s;
        QTest::newRow("sixty kept") << sixty << u""_s << u""_s << sixty;
        // Above 60 characters, 57 are kept and three dots added, so the result is again 60 long.
        QTest::newRow("sixty-one cut") << sixty + u'y' << u""_s << u""_s << QString(57, u'x') + u"..."_s;
        QTest::newRow("long description cut") << u""_s << eighty << u""_s << eighty.left(57) + u"..."_s;
    }
    void displayName()
    {
        QFETCH(QString, sysName);
        QFETCH(QString, sysDesc);
        QFETCH(QString, chassis);
        QFETCH(QString, name);
        // A fresh neighbour, so only the three fields of the row can supply the name: system name
        // first, then description, then chassis ID.
        TLldpNeighbor n;
        n.SysName = sysName;
        n.SysDesc = sysDesc;
        n.ChassisId = chassis;
        QCOMPARE(n.DisplayName(), name);
    }

    void shortTexts_data()
    {
        QTest::addColumn<TPortDevices>("entry");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("nameText");
        QTest::addColumn<QString>("ipText");
        QTest::addColumn<QString>("macText");
        QTest::addColumn<QString>("infoText");

        QTest::newRow("empty") << Entry({}) << true << u""_s << u""_s << u""_s << u""_s;
        // One device gives no count in the name column. The summary joins the texts with blanks
        // and skips empty ones, so only the MAC is left.
        QTest::newRow("one device without address")
            << Entry({Dev(u"aaaa.bbbb.0001"_s, 10, u""_s, u"Dynamic"_s)}) << false << u""_s << u""_s
            << u"aaaa.bbbb.0001"_s << u"aaaa.bbbb.0001"_s;
        // The MAC shown is that of the device with the address, though aaaa.0000.0001 is the
        // smaller one. (+1) counts the others.
        QTest::newRow("device with address first")
            << Entry({Dev(u"bbbb.0000.0002"_s, 10, u"10.0.0.5"_s, u"Dynamic"_s),
                      Dev(u"aaaa.0000.0001"_s, 10, u""_s, u"Dynamic"_s)})
            << false << u"2 Geräte"_s << u"10.0.0.5"_s << u"bbbb.0000.0002 (+1)"_s
            << u"2 Geräte 10.0.0.5 bbbb.0000.0002 (+1)"_s;
        QTest::newRow("one device two addresses")
            << Entry({Dev(u"cc4e.246d.8d00"_s, 10, u"10.0.0.5, 10.0.0.6"_s, u"Dynamic"_s)}) << false << u""_s
            << u"10.0.0.5 (+1)"_s << u"cc4e.246d.8d00"_s << u"10.0.0.5 (+1) cc4e.246d.8d00"_s;
        QTest::newRow("addresses counted once")
            << Entry({Dev(u"aaaa.0000.0001"_s, 10, u"10.0.0.5, 10.0.0.6"_s, u"Dynamic"_s),
                      Dev(u"aaaa.0000.0002"_s, 10, u"10.0.0.6"_s, u"ARP"_s),
                      Dev(u"aaaa.0000.0003"_s, 0, u""_s, u""_s)})
            << false << u"3 Geräte"_s << u"10.0.0.5 (+1)"_s << u"aaaa.0000.0001 (+2)"_s
            << u"3 Geräte 10.0.0.5 (+1) aaaa.0000.0001 (+2)"_s;
        // The name keeps the chassis ID as it was sent, but the MAC column shows it lowercased, so
        // the summary holds both forms.
        QTest::newRow("neighbour with chassis only")
            << Entry({}, {Chassis(u"0004.F2AA.0001"_s)}) << false << u"0004.F2AA.0001"_s << u""_s
            << u"0004.f2aa.0001"_s << u"0004.F2AA.0001 0004.f2aa.0001"_s;
        QTest::newRow("neighbour chassis is no MAC")
            << Entry({}, {Phone()}) << false << u"Polycom VVX 411"_s << u""_s << u""_s << u"Polycom VVX 411"_s;
        QTest::newRow("neighbours before devices")
            << Entry({Dev(u"609c.9f31.afe0"_s, 1, u"10.0.0.2"_s, u"Dynamic"_s),
                      Dev(u"0050.5688.aa01"_s, 100, u"10.0.0.12"_s, u"Dynamic"_s)},
                     {CoreSwitch(), AccessPoint()})
            << false << u"core-sw, AP-Lager-03"_s << u"10.0.0.2 (+2)"_s << u"609c.9f31.afe0 (+1)"_s
            << u"core-sw, AP-Lager-03 10.0.0.2 (+2) 609c.9f31.afe0 (+1)"_s;
        // The device has no address of its own, so the neighbour's management address fills the
        // column.
        QTest::newRow("one neighbour one device")
            << Entry({Dev(u"0024.a8f0.1b22"_s, 30, u""_s, u"Dynamic"_s)}, {AccessPoint()}) << false
            << u"AP-Lager-03"_s << u"10.30.0.15"_s << u"0024.a8f0.1b22"_s
            << u"AP-Lager-03 10.30.0.15 0024.a8f0.1b22"_s;
    }
    void shortTexts()
    {
        QFETCH(TPortDevices, entry);
        QFETCH(bool, empty);
        QFETCH(QString, nameText);
        QFETCH(QString, ipText);
        QFETCH(QString, macText);
        QFETCH(QString, infoText);
        // IsEmpty is true only for the row with neither devices nor neighbours; a neighbour alone
        // already makes an entry.
        QCOMPARE(entry.IsEmpty(), empty);
        QCOMPARE(entry.NameText(), nameText);
        QCOMPARE(entry.IpText(), ipText);
        QCOMPARE(entry.MacText(), macText);
        QCOMPARE(entry.InfoText(), infoText);
    }

    void details_data()
    {
        QTest::addColumn<TPortDevices>("entry");
        QTest::addColumn<QString>("details");

        QTest::newRow("empty") << Entry({}) << u""_s;
        // A blank line separates the blocks. The port line prefers the description
        // GigabitEthernet1/0/1 to the ID Gi1/0/1, and the phone gets no description line because
        // its description is already the heading. Of the three types only Static is marked.
        QTest::newRow("neighbours and devices")
            << Entry({Dev(u"cc4e.246d.8d00"_s, 10, u"10.0.0.5, 10.0.0.6"_s, u"Dynamic"_s),
                      Dev(u"d4c1.9e8f.1108"_s, 1, u""_s, u"Static"_s),
                      Dev(u"a0b1.c2d3.e4f5"_s, 0, u"10.0.0.77"_s, u"ARP"_s)},
                     {CoreSwitch(), Phone()})
            << u"LLDP-Nachbar: core-sw\r\n"
               u"  Beschreibung: Cisco IOS Software\r\n"
               u"  Funktion: bridge, router\r\n"
               u"  Management-IP: 10.0.0.2\r\n"
               u"  Chassis-ID: 609c.9f31.afe0\r\n"
               u"  Port des Nachbarn: GigabitEthernet1/0/1\r\n"
               u"\r\n"
               u"LLDP-Nachbar: Polycom VVX 411\r\n"
               u"  Chassis-ID: 10.30.0.16\r\n"
               u"  Port des Nachbarn: 1\r\n"
               u"\r\n"
               u"MAC-Adressen (3):\r\n"
               u"  cc4e.246d.8d00  (cc:4e:24:6d:8d:00)  VLAN 10  IP 10.0.0.5, 10.0.0.6\r\n"
               u"  d4c1.9e8f.1108  (d4:c1:9e:8f:11:08)  VLAN 1  (statisch)\r\n"
               u"  a0b1.c2d3.e4f5  (a0:b1:c2:d3:e4:f5)  VLAN ?  IP 10.0.0.77"_s;
        // Line breaks stand between lines, not after the last one, so a single block ends without
        // one.
        QTest::newRow("neighbour only, no trailing break")
            << Entry({}, {AccessPoint()})
            << u"LLDP-Nachbar: AP-Lager-03\r\n"
               u"  Management-IP: 10.30.0.15\r\n"
               u"  Chassis-ID: 0024.a8f0.1b22"_s;
        // An address text of %1 must come out as it is. Filling a pattern with chained arg() calls
        // could take it for a placeholder and put a later value there.
        QTest::newRow("static in any case, placeholder-like text")
            << Entry({Dev(u"0000.5e00.0101"_s, 4094, u"%1"_s, u"STATIC"_s)})
            << u"MAC-Adressen (1):\r\n"
               u"  0000.5e00.0101  (00:00:5e:00:01:01)  VLAN 4094  IP %1  (statisch)"_s;
        // The empty chassis ID drops its line, and without a port description the port ID is shown
        // instead.
        TLldpNeighbor portIdOnly = Chassis(u""_s);
        portIdOnly.PortId = u"ethernet1/1/49"_s;
        portIdOnly.SysName = u"dist-01"_s;
        QTest::newRow("port id when no description")
            << Entry({}, {portIdOnly})
            << u"LLDP-Nachbar: dist-01\r\n"
               u"  Port des Nachbarn: ethernet1/1/49"_s;
    }
    void details()
    {
        QFETCH(TPortDevices, entry);
        QFETCH(QString, details);
        QCOMPARE(entry.Details(), details);
    }
};

TALMERO_TEST(TestPortDevices)
#include "tst_portdevices.moc"
