// The device search over the stacks of a site, on the tables of three stacks as the switches
// print them: the core "Kern" (router, ARP for the site, LLDP neighbours on its uplinks),
// "Etage 1" (a LAG uplink from its configuration, no LLDP) and "Etage 2" (a LAG in its MAC
// table, no ARP entries), and one stack never read. Covers which port is the device's own,
// addresses resolved through another stack's ARP table, parts of MAC and IP addresses, the
// uplink rule, the table age and the site's device list.
#include "core/runningconfig.h"
#include "devices/sitedevicesearch.h"
#include "devicetestutil.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

QString Site(const QString &Name)
{
    return ReadFixture(u"site/"_s + Name);
}

struct TSiteFixture {
    std::unique_ptr<TSwitchState> Etage1State = ParseRunningConfig(Site(u"etage1-config.txt"_s));
    QList<TStackDeviceTables> Stacks;

    TSiteFixture()
    {
        const QDateTime read(QDate(2026, 12, 1), QTime(9, 0));
        Stacks << TStackDeviceTables{u"id-kern"_s, u"Kern"_s, Site(u"kern-mac.txt"_s), Site(u"kern-arp.txt"_s),
                                     Site(u"kern-lldp.txt"_s), read, nullptr};
        Stacks << TStackDeviceTables{u"id-e1"_s, u"Etage 1"_s, Site(u"etage1-mac.txt"_s), Site(u"etage1-arp.txt"_s),
                                     QString(), read.addSecs(600), Etage1State.get()};
        Stacks << TStackDeviceTables{u"id-lager"_s, u"Lager"_s, {}, {}, {}, {}, nullptr};
        Stacks << TStackDeviceTables{u"id-e2"_s, u"Etage 2"_s, Site(u"etage2-mac.txt"_s), Site(u"etage2-arp.txt"_s),
                                     QString(), read.addSecs(1200), nullptr};
    }
};

// "stack port vlan mac ip[<stack the address came from] verdict (reason)" per hit.
QStringList Describe(const QList<TSiteDeviceHit> &Hits)
{
    QStringList lines;
    for (const TSiteDeviceHit &h : Hits) {
        QString ip = h.Ip.isEmpty() ? u"-"_s : h.Ip;
        if (!h.IpFrom.isEmpty())
            ip += u"<"_s + h.IpFrom;
        QString line = u"%1 %2 %3 %4 %5 %6"_s.arg(h.StackName, PortToStr(h.Port)).arg(h.Vlan).arg(h.Mac, ip,
                                                                                            VerdictText(h.Uplink()));
        if (h.Uplink())
            line += u" ("_s + h.UplinkReason + u")"_s;
        lines << line;
    }
    return lines;
}

} // namespace

class TestSiteDeviceSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hits");
        const QStringList laptop{
            u"Etage 1 1/1/7 30 0050.5688.0027 10.30.0.27<Kern Endgerät-Port"_s,
            u"Kern 1/1/49 30 0050.5688.0027 10.30.0.27 Uplink (LLDP-Nachbar etage1-sw)"_s,
            u"Etage 2 lag2 30 0050.5688.0027 10.30.0.27<Kern Uplink (LAG lag2)"_s};
        // Seen on the edge port of the middle stack and on the uplinks of the other two: the
        // edge port comes first whatever the stack order.
        QTest::newRow("MAC with colons") << u"00:50:56:88:00:27"_s << laptop;
        QTest::newRow("MAC with dashes") << u" 00-50-56-88-00-27 "_s << laptop;
        // Groups of four digits are no part of an IPv4 address: the switch's own notation.
        QTest::newRow("MAC as the switch writes it") << u"0050.5688.0027"_s << laptop;
        QTest::newRow("digits-only MAC part") << u"5688.0027"_s << laptop;
        QTest::newRow("IPv6 formed from the MAC") << u"fe80::250:56ff:fe88:27"_s << laptop;
        QTest::newRow("IPv4 through the router's ARP") << u"10.30.0.27"_s << laptop;
        // Only the core's ARP table knows 10.30.0.50; the device sits on Etage 2.
        QTest::newRow("IP of a device on another stack")
            << u"10.30.0.50"_s
            << QStringList{u"Etage 2 1/1/12 30 3c2c.30aa.0050 10.30.0.50<Kern Endgerät-Port"_s,
                           u"Kern 1/1/50 30 3c2c.30aa.0050 10.30.0.50 Uplink (LLDP-Nachbar etage2-sw)"_s,
                           u"Etage 1 1/2/1 30 3c2c.30aa.0050 10.30.0.50<Kern Uplink (Mitglied von LAG 1)"_s};
        // The core lists this address at a ve, not at a port.
        QTest::newRow("IP the ARP table places at a ve")
            << u"10.99.0.11"_s
            << QStringList{u"Kern 1/1/49 99 609c.9f31.b001 10.99.0.11 Uplink (LLDP-Nachbar etage1-sw)"_s};
        const QStringList twoDevices{
            u"Etage 1 1/1/8 30 3c2c.30aa.0051 10.30.0.51<Kern Endgerät-Port"_s,
            u"Etage 2 1/1/12 30 3c2c.30aa.0050 10.30.0.50<Kern Endgerät-Port"_s,
            u"Kern 1/1/49 30 3c2c.30aa.0051 10.30.0.51 Uplink (LLDP-Nachbar etage1-sw)"_s,
            u"Kern 1/1/50 30 3c2c.30aa.0050 10.30.0.50 Uplink (LLDP-Nachbar etage2-sw)"_s,
            u"Etage 1 1/2/1 30 3c2c.30aa.0050 10.30.0.50<Kern Uplink (Mitglied von LAG 1)"_s};
        QTest::newRow("MAC part matching two devices") << u"2c:30:AA"_s << twoDevices;
        QTest::newRow("MAC part across the groups") << u"AA00.50"_s << QStringList{twoDevices[1], twoDevices[3], twoDevices[4]};
        // The beginning of an address matches every address of the site's ARP tables it begins.
        QTest::newRow("beginning of IPv4 addresses")
            << u"10.30.0"_s
            << QStringList{laptop[0], twoDevices[0], twoDevices[1], laptop[1], twoDevices[2], twoDevices[3],
                           twoDevices[4], laptop[2]};
        QTest::newRow("whole address is no prefix") << u"10.30.0.5"_s << QStringList();
        QTest::newRow("unknown MAC") << u"00:11:22:33:44:55"_s << QStringList();
        QTest::newRow("unresolved ARP entry") << u"10.30.0.88"_s << QStringList();
        QTest::newRow("IPv6 without MAC") << u"2001:db8::1"_s << QStringList();
        QTest::newRow("name") << u"etage1-sw"_s << QStringList();
        QTest::newRow("too short for a MAC part") << u"aa0"_s << QStringList();
        QTest::newRow("empty") << u"  "_s << QStringList();
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hits);
        const TSiteFixture site;
        const TSiteDeviceIndex index(site.Stacks);
        QCOMPARE(Describe(index.Find(text)), hits);
    }

    // What a hit carries for the results table besides the columns compared above.
    void hitFields()
    {
        const TSiteFixture site;
        const TSiteDeviceIndex index(site.Stacks);
        const QList<TSiteDeviceHit> hits = index.Find(u"0050.5688.0027"_s);
        QCOMPARE(hits.size(), 3);
        const TSiteDeviceHit &edge = hits[0];
        QCOMPARE(edge.Stack, 1);
        QCOMPARE(edge.StackId, u"id-e1"_s);
        QCOMPARE(edge.PortName, u"Buero 1.07"_s);
        QCOMPARE(edge.ReadTime, QDateTime(QDate(2026, 12, 1), QTime(9, 10)));
        QCOMPARE(edge.PortDevices, 1);
        QVERIFY(edge.Neighbor.isEmpty());
        QCOMPARE(hits[1].Neighbor, u"etage1-sw"_s);
        QCOMPARE(hits[1].PortDevices, 3);
        QCOMPARE(hits[2].Stack, 3);
        QCOMPARE(index.StacksWithoutTables(), QStringList{u"Lager"_s});
        QCOMPARE(index.StackCount(), 4);
        QCOMPARE(index.EntryCount(), 15);
    }

    void uplinkRule_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("lldp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain port") << u"1/1/7"_s << 1 << false << QString();
        QTest::newRow("20 devices") << u"1/1/7"_s << 20 << false << QString();
        QTest::newRow("21 devices") << u"1/1/7"_s << 21 << false << u"21 MAC-Adressen"_s;
        QTest::newRow("LLDP neighbour") << u"1/1/7"_s << 1 << true << u"LLDP-Nachbar etage1-sw"_s;
        QTest::newRow("LAG") << u"lag2"_s << 1 << false << u"LAG lag2"_s;
        QTest::newRow("member of a LAG") << u"1/2/2"_s << 0 << false << u"Mitglied von LAG 1"_s;
        QTest::newRow("port outside the LAG") << u"1/2/3"_s << 2 << false << QString();
    }
    void uplinkRule()
    {
        QFETCH(QString, port);
        QFETCH(int, devices);
        QFETCH(bool, lldp);
        const std::unique_ptr<TSwitchState> state = ParseRunningConfig(Site(u"etage1-config.txt"_s));
        TPortDevices d;
        for (int i = 0; i < devices; ++i)
            d.Devices.append({u"0050.5688.%1"_s.arg(i, 4, 10, QChar(u'0')), 30, QString(), u"Dynamic"_s});
        if (lldp) {
            TLldpNeighbor n;
            n.ChassisId = u"609c.9f31.b001"_s;
            n.SysName = u"etage1-sw"_s;
            d.Lldp.append(n);
        }
        QTEST(UplinkReason(ParsePort(port), d, state.get()), "reason");
        // Without a configuration only what the tables show counts.
        if (port == u"1/2/2"_s)
            QVERIFY(UplinkReason(ParsePort(port), d, nullptr).isEmpty());
    }

    void tableAge_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << 0 << u"gerade eben"_s;
        QTest::newRow("clock behind") << -300 << u"gerade eben"_s;
        QTest::newRow("59 s") << 59 << u"gerade eben"_s;
        QTest::newRow("minutes") << 5 * 60 + 59 << u"vor 5 Min."_s;
        QTest::newRow("hours") << 3 * 3600 + 3599 << u"vor 3 Std."_s;
        QTest::newRow("one day") << 86400 + 7200 << u"vor 1 Tag"_s;
        QTest::newRow("days") << 4 * 86400 << u"vor 4 Tagen"_s;
    }
    void tableAge()
    {
        QFETCH(int, seconds);
        const QDateTime read(QDate(2026, 12, 1), QTime(9, 0));
        QTEST(TableAgeText(read, read.addSecs(seconds)), "text");
        QCOMPARE(TableAgeText(QDateTime(), read), u"nie gelesen"_s);
    }

    // One line per MAC address per port per stack, in stack and port order; texts from the
    // switches kept to one field.
    void deviceList()
    {
        TSiteFixture site;
        QString config = Site(u"etage1-config.txt"_s);
        config.replace(u"port-name Buero 1.07"_s, u"port-name Buero;1.07"_s);
        site.Etage1State = ParseRunningConfig(config);
        site.Stacks[1].State = site.Etage1State.get();
        const QStringList lines = SiteDeviceListLines(TSiteDeviceIndex(site.Stacks));
        QCOMPARE(lines.size(), 1 + 15);
        QCOMPARE(lines[0], u"stack;port;port-name;vlan;mac;ip;ip-aus-stack;lldp-nachbar;bewertung;grund;stand"_s);
        QCOMPARE(lines[1], u"Kern;1/1/1;;99;d4:c1:9e:8f:00:01;10.99.0.20;;;Endgerät-Port;;01.12.2026 09:00"_s);
        QCOMPARE(lines.filter(u"Kern;1/1/49;"_s).size(), 3);
        QVERIFY(lines.contains(
            u"Etage 1;1/1/7;Buero,1.07;30;00:50:56:88:00:27;10.30.0.27;Kern;;Endgerät-Port;;01.12.2026 09:10"_s));
        QCOMPARE(lines.last(), u"Etage 2;lag2;;99;74:8e:f8:a1:00:01;10.99.0.1;Etage 1;;Uplink;LAG lag2;01.12.2026 09:20"_s);
        for (const QString &line : lines)
            QCOMPARE(line.count(u';'), 10);
    }
};

TALMERO_TEST(TestSiteDeviceSearch)
#include "tst_sitedevicesearch.moc"
