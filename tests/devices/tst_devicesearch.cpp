// Device search on a realistic device map (several units, a LAG, a port with many MACs, two
// LLDP neighbours on one port, IPv6 addresses), and the CSV device list built from it.
#include "core/portkeys.h"
#include "devices/devicelist.h"
#include "devices/devicesearch.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Checks the device search and the CSV device list against device maps built in memory. A search
// text is classified once by ClassifyDeviceQuery; FirstHit then offers the ports to
// MatchPortDevices in ascending key order, so each search row expects one port and one
// description. P puts unit, module and port into decimal places, so 2/1/1 becomes 2001001 and
// numeric order is port order. The list tests build their own small maps and compare the lines of
// DeviceListCsv.
TPortKey P(int Unit, int Module, int Port)
{
    return Unit * 1000000LL + Module * 1000LL + Port;
}

// PortId, PortDesc and Capabilities keep their defaults; no test here depends on them.
TLldpNeighbor Neighbor(const QString &Chassis, const QString &Name, const QString &Desc, const QString &Ip)
{
    TLldpNeighbor n;
    n.ChassisId = Chassis;
    n.SysName = Name;
    n.SysDesc = Desc;
    n.MgmtIp = Ip;
    return n;
}

// The MAC 609c.9f31.afe0 is both a learned address on lag1 and the chassis ID of a neighbour on
// 2/2/1, so the search rows can tell the two kinds of match apart.
TDeviceMap SampleMap()
{
    TDeviceMap map;
    map[P(1, 1, 2)].Devices = {{u"0024.a8f0.1b22"_s, 10, u"10.10.0.21"_s, u"Dynamic"_s}};
    map[P(1, 1, 2)].Lldp = {Neighbor(u"0024.a8f0.1b22"_s, u"AP-Empfang"_s, u"Ruckus R650"_s, u"10.10.0.21"_s)};
    // Four hex digits padded with zeros: 26 gives 0050.5688.001a, which the Cisco notation row
    // looks for, and the last value, 39, gives 0050.5688.0027.
    for (int i = 0; i < 40; ++i)
        map[P(1, 1, 9)].Devices.append({u"0050.5688.%1"_s.arg(i, 4, 16, QChar(u'0')), 30, QString(), u"Dynamic"_s});
    // The only device of this port with addresses. Both stand in one comma-separated string, and a
    // hit on either one shows the whole string.
    map[P(1, 1, 9)].Devices.prepend({u"0050.5688.aa01"_s, 30, u"10.30.0.101, fe80::250:56ff:fe88:aa01"_s, u"Dynamic"_s});
    map[P(2, 1, 1)].Devices = {{u"00e0.4c68.0001"_s, 10, u"2001:db8:10::15"_s, u"Dynamic"_s}};
    map[LagKeyBase + 1].Devices = {{u"609c.9f31.afe0"_s, 99, QString(), u"Dynamic"_s}};
    map[P(2, 2, 1)].Lldp = {Neighbor(u"609c.9f31.afe0"_s, u"core-sw"_s, u"ICX7850; Core"_s, u"10.99.0.1"_s),
                            Neighbor(u"aabb.ccdd.eeff"_s, u"core-sw-2"_s, u"ICX7850 \"B\""_s, QString())};
    return map;
}

// The first matching port in ascending key order, as the window visits them from the top.
QString FirstHit(const TDeviceMap &Map, const QHash<TPortKey, QString> &Names, const QString &Text, QString &Description)
{
    const TDeviceQuery q = ClassifyDeviceQuery(Text);
    QList<TPortKey> ports = Map.keys();
    // A port can have a name but no devices, like 1/1/20 in the search test. Without this merge
    // its name would never be searched.
    for (TPortKey p : Names.keys()) {
        if (!ports.contains(p))
            ports.append(p);
    }
    // Named ports were appended behind those of the map, so unsorted 1/1/20 would be tried after
    // 2/1/1.
    std::sort(ports.begin(), ports.end());
    for (TPortKey p : ports) {
        const auto it = Map.constFind(p);
        // A port known only by its name has no map entry and passes a null pointer; a port without
        // a name passes an empty string.
        if (MatchPortDevices(q, it == Map.cend() ? nullptr : &*it, Names.value(p), true, Description))
            return PortToStr(p);
    }
    return {};
}

} // namespace

// Each _data slot fills the rows for the slot of the same name, which Qt Test runs once per row.
// The class has no fields, so no test depends on another.
class TestDeviceSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("macLike");
        QTest::addColumn<QString>("fullMac");
        QTest::addColumn<QString>("ip");
        QTest::newRow("colon pairs") << u"a8:f0:1b"_s << true << QString() << QString();
        // A full MAC is trimmed, lowercased and regrouped to the form the map uses, whatever
        // separators were typed.
        QTest::newRow("full MAC, colons, upper") << u" 00:24:A8:F0:1B:22 "_s << true << u"0024.a8f0.1b22"_s << QString();
        QTest::newRow("full MAC, dashes") << u"00-24-a8-f0-1b-22"_s << true << u"0024.a8f0.1b22"_s << QString();
        // Three hex digits are too few for a MAC part, while the six of a8:f0:1b are enough.
        QTest::newRow("three hex digits") << u"a8f"_s << false << QString() << QString();
        QTest::newRow("incomplete IPv4") << u"10.30.0"_s << false << QString() << QString();
        QTest::newRow("IPv4") << u"10.30.0.101"_s << false << QString() << u"10.30.0.101"_s;
        QTest::newRow("IPv6 compressed") << u"2001:DB8:10::15"_s << false << QString() << u"2001:db8:10::15"_s;
        // An IPv6 address is lowercased but not compressed: the zero groups come back as typed.
        QTest::newRow("IPv6 full") << u"2001:db8:0:0:0:0:0:1"_s << false << QString() << u"2001:db8:0:0:0:0:0:1"_s;
        QTest::newRow("name") << u"Core-SW"_s << false << QString() << QString();
    }
    void classify()
    {
        QFETCH(QString, text);
        const TDeviceQuery q = ClassifyDeviceQuery(text);
        // QTEST compares with the column of that name in the current row, so the expected values
        // need no QFETCH.
        QTEST(q.MacLike, "macLike");
        QTEST(q.FullMac, "fullMac");
        QTEST(q.Ip, "ip");
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("description");
        // The digits a8f01b run across a dot in 0024.a8f0.1b22, so they match only when separators
        // are ignored on both sides.
        QTest::newRow("MAC part in colon notation") << u"a8:f0:1b"_s << u"1/1/2"_s << u"0024.a8f0.1b22 / 10.10.0.21"_s;
        QTest::newRow("full MAC in Cisco notation") << u"0050.5688.001A"_s << u"1/1/9"_s << u"0050.5688.001a"_s;
        // Digits-only dotted groups read as an incomplete IP address, never as a MAC.
        QTest::newRow("digits-only MAC is no MAC") << u"0050.5688.0027"_s << QString() << QString();
        // The MAC is also learned on lag1, but 2/2/1 has the lower key and is visited first.
        QTest::newRow("full MAC: LLDP chassis on a lower port") << u"60-9C-9F-31-AF-E0"_s << u"2/2/1"_s << u"LLDP core-sw"_s;
        // A MAC part does not match the chassis ID on 2/2/1, so the search goes on to lag1; the
        // full MAC above stops there.
        QTest::newRow("MAC part on a LAG") << u"609c.9f31"_s << u"lag1"_s << u"609c.9f31.afe0"_s;
        QTest::newRow("LLDP chassis by full MAC") << u"aa:bb:cc:dd:ee:ff"_s << u"2/2/1"_s << u"LLDP core-sw-2"_s;
        QTest::newRow("IPv4 exact") << u"10.30.0.101"_s << u"1/1/9"_s
                                    << u"0050.5688.aa01 / 10.30.0.101, fe80::250:56ff:fe88:aa01"_s;
        QTest::newRow("IPv4 exact never a prefix") << u"10.30.0.10"_s << QString() << QString();
        QTest::newRow("IPv4 of an LLDP neighbour") << u"10.99.0.1"_s << u"2/2/1"_s << u"LLDP core-sw"_s;
        QTest::newRow("incomplete IPv4: port name first") << u"10.30.0"_s << u"1/1/2"_s << u"Port-Name „AP 10.30.0“"_s;
        // An incomplete address may match in the middle: 30.0.10 lies inside 10.30.0.101.
        QTest::newRow("incomplete IPv4 in ARP") << u"30.0.10"_s << u"1/1/9"_s
                                                << u"0050.5688.aa01 / 10.30.0.101, fe80::250:56ff:fe88:aa01"_s;
        QTest::newRow("IPv6 exact on a second unit") << u"2001:db8:10::15"_s << u"2/1/1"_s
                                                     << u"00e0.4c68.0001 / 2001:db8:10::15"_s;
        QTest::newRow("IPv6 link-local beside IPv4") << u"fe80::250:56ff:fe88:aa01"_s << u"1/1/9"_s
                                                     << u"0050.5688.aa01 / 10.30.0.101, fe80::250:56ff:fe88:aa01"_s;
        QTest::newRow("LLDP name, any case") << u"CORE-SW-2"_s << u"2/2/1"_s << u"LLDP core-sw-2"_s;
        // The text is found in the system description, but the result still shows the system name.
        QTest::newRow("LLDP description") << u"r650"_s << u"1/1/2"_s << u"LLDP AP-Empfang"_s;
        QTest::newRow("port name") << u"drucker"_s << u"1/1/20"_s << u"Port-Name „Drucker OG“"_s;
        QTest::newRow("nothing") << u"no-such-device"_s << QString() << QString();
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, port);
        QFETCH(QString, description);
        const QHash<TPortKey, QString> names{{P(1, 1, 20), u"Drucker OG"_s}, {P(1, 1, 2), u"AP 10.30.0"_s}};
        QString found;
        QCOMPARE(FirstHit(SampleMap(), names, text, found), port);
        // Without a hit the description has no expected value, so it is not compared.
        if (!port.isEmpty())
            QCOMPARE(found, description);
    }

    // A full IP address or MAC never matches a port name, even one that contains it.
    void fullAddressesIgnorePortNames()
    {
        // The map is empty, so only the name could match. The last search, for uplink, proves that
        // this name is reached at all.
        const QHash<TPortKey, QString> names{{P(3, 1, 1), u"10.1.1.1 uplink 0011.2233.44ff"_s}};
        QString found;
        QCOMPARE(FirstHit({}, names, u"10.1.1.1"_s, found), QString());
        QCOMPARE(FirstHit({}, names, u"0011.2233.44ff"_s, found), QString());
        QCOMPARE(FirstHit({}, names, u"uplink"_s, found), u"3/1/1"_s);
    }

    void deviceList()
    {
        TDeviceMap map;
        // VLAN 0 becomes an empty field, and the comma between two addresses becomes a blank.
        map[P(1, 1, 5)].Devices = {{u"0024.a8f0.1b22"_s, 10, u"10.10.0.21, 10.10.0.22"_s, u"Dynamic"_s},
                                   {u"0024.a8f0.1b23"_s, 0, QString(), u"Dynamic"_s}};
        // A semicolon in a text becomes a comma and each line break character a blank. An empty
        // description keeps its place before or after the bar, while an empty management address
        // is left out.
        map[P(1, 1, 5)].Lldp = {Neighbor(u"x"_s, u"ap;1"_s, u"Ruckus \"R650\"\r\nRev 2"_s, QString()),
                                Neighbor(u"y"_s, u"ap-2"_s, QString(), u"10.10.0.30"_s)};
        map[LagKeyBase + 2].Lldp = {Neighbor(u"z"_s, u"core"_s, u"ICX | 7850"_s, u"10.99.0.1"_s)};
        // Inserted last but expected first, as the lines follow the port keys.
        map[P(1, 1, 1)].Devices = {{u"00e0.4c68.0001"_s, 20, QString(), u"Dynamic"_s}};
        const QString csv = DeviceListCsv(map, [](TPortKey Port) {
            return Port == P(1, 1, 5) ? u"Büro; \"Süd\""_s : QString();
        });
        // Each device gets its own line with the neighbour columns repeated; lag2 has only a
        // neighbour and still gets one. The empty last element comes from the line break that ends
        // the text.
        const QStringList expected{
            u"port;port-name;vlan;mac;ip;lldp-name;lldp-beschreibung;lldp-management-ip"_s,
            u"1/1/1;;20;00:e0:4c:68:00:01;;;;"_s,
            u"1/1/5;Büro, \"Süd\";10;00:24:a8:f0:1b:22;10.10.0.21 10.10.0.22;ap,1, ap-2;Ruckus \"R650\"  Rev 2 | ;10.10.0.30"_s,
            u"1/1/5;Büro, \"Süd\";;00:24:a8:f0:1b:23;;ap,1, ap-2;Ruckus \"R650\"  Rev 2 | ;10.10.0.30"_s,
            u"lag2;;;;;core;ICX | 7850;10.99.0.1"_s,
            QString()};
        QCOMPARE(csv.split(u"\r\n"_s), expected);
        // A lone line feed left in a field would raise the first count but not the second.
        QVERIFY(!csv.contains(u'\n') || csv.count(u'\n') == csv.count(u"\r\n"_s));
    }

    // Texts from switches and neighbours that a spreadsheet would run as formulas are written
    // as text: one apostrophe in front, in every column that carries such a text.
    void deviceListNeutralisesFormulas()
    {
        TDeviceMap map;
        map[P(1, 1, 7)].Devices = {{u"0024.a8f0.1b22"_s, 10, u"=1+1"_s, u"Dynamic"_s}};
        map[P(1, 1, 7)].Lldp = {Neighbor(u"x"_s, u"=HYPERLINK(\"http://x\",\"ap\")"_s, u"+cmd|' /C calc'!A0"_s,
                                         u"@SUM(1)"_s)};
        const QString csv = DeviceListCsv(map, [](TPortKey) { return u"-2+3"_s; });
        // Five columns get the apostrophe: port name, address, neighbour name, description and
        // management address. Index 1 is the line after the header.
        QCOMPARE(csv.split(u"\r\n"_s).value(1),
                 u"1/1/7;'-2+3;10;00:24:a8:f0:1b:22;'=1+1;'=HYPERLINK(\"http://x\",\"ap\");'+cmd|' /C calc'!A0;'@SUM(1)"_s);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file.
TALMERO_TEST(TestDeviceSearch)
#include "tst_devicesearch.moc"
