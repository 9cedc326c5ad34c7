// Uplink hints from the device tables as the switch prints them, and the checks of a plan on
// the demo stack with its own tables: its uplinks are found, an ordinary plan warns of nothing.
#include "core/applychecks.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "devices/devicereaders.h"
#include "devices/uplinkhints.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// The directory is glued in at compile time from TALMERO_SOURCE_DIR, so the tests need the source
// tree in place at run time. Name is appended as it stands.
QString Demo(const QString &Name)
{
    return ReadTextFile(QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/") + Name);
}

// Shorthand for port literals. The text is taken as Latin-1, which is enough for names like
// "1/2/1".
TPortKey P(const char *Text) { return ParsePort(QString::fromLatin1(Text)); }

// A stack of Count VLANs besides the default VLAN (101, 102, ...): 1/1/N untagged in the N-th,
// 1/2/1 tagged in the first Tagged of them, and Extra at the end (LAG blocks, interfaces).
QString Stack(int Count, int Tagged, const QString &Extra = {})
{
    QString text = u"Current configuration:\n!\nver 08.0.95hT213\n!\nstack unit 1\n"
                   u"  module 1 icx7450-48p-poe-management-module\n  module 2 icx7400-xgf-4port-40g-module\n!\n"
                   u"vlan 1 name DEFAULT-VLAN by port\n!\n"_s;
    // With Count 4 and Tagged 1 this gives VLANs 101 to 104, ports 1/1/1 to 1/1/4 untagged in one
    // each, and 1/2/1 tagged in 101 alone. That is one VLAN of four, too few to make 1/2/1 an
    // uplink, so rows on this stack test their other evidence undisturbed.
    for (int i = 1; i <= Count; ++i) {
        text += u"vlan %1 by port\n"_s.arg(100 + i);
        if (i <= Tagged)
            text += u" tagged ethe 1/2/1 \n"_s;
        text += u" untagged ethe 1/1/%1 \n spanning-tree 802-1w\n!\n"_s.arg(i);
    }
    return text + Extra + u"!\nend\n"_s;
}

// "show lldp neighbors detail" for one neighbour at Port, with the fields given ("" leaves one out).
QString Lldp(const QString &Port, const QString &Name, const QString &PortDesc, const QString &SysDesc,
             const QString &Supported, const QString &Enabled)
{
    // The port ID is always "x", which looks like no interface name, so a row that expects a
    // switch port to be recognised has to supply it through PortDesc. Each optional line is
    // formatted on its own before it is appended, so a percent sign in one field cannot be filled
    // by the next one's arg().
    QString text = u"Local port: %1\n  Neighbor: 748e.f8aa.0001, TTL 120 seconds\n"
                   u"    + Chassis ID (MAC address): 748e.f8aa.0001\n    + Port ID (interface name): \"x\"\n"
                   u"    + Time to live: 120 seconds\n"_s.arg(Port);
    if (!PortDesc.isEmpty())
        text += u"    + Port description    : \"%1\"\n"_s.arg(PortDesc);
    text += u"    + System name         : \"%1\"\n"_s.arg(Name);
    if (!SysDesc.isEmpty())
        text += u"    + System description  : \"%1\"\n"_s.arg(SysDesc);
    if (!Supported.isEmpty())
        text += u"    + System capabilities : %1\n"_s.arg(Supported);
    if (!Enabled.isEmpty())
        text += u"      Enabled capabilities: %1\n"_s.arg(Enabled);
    return text + u"    + Management address (IPv4): 10.0.0.9\n\n"_s;
}

// "show mac-address" with Count addresses at Port.
QString Macs(const QString &Port, int Count)
{
    QString text = u"Total active entries from all ports = %1\nMAC-Address     Port              Type          VLAN\n"_s.arg(Count);
    // The index becomes the last four hex digits, 0000 to 0014 for 21 entries, so every address is
    // distinct and none collapses into another when counted. Padding the port to 17 characters
    // keeps Type and VLAN under their headings.
    for (int i = 0; i < Count; ++i)
        text += u"0050.56aa.%1  %2 Dynamic       101\n"_s.arg(i, 4, 16, QChar(u'0')).arg(Port.leftJustified(17));
    return text;
}

} // namespace

// The slots share no state: each builds its own configuration text and tables, so they can run
// alone and in any order.
class TestUplinkHints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoStack()
    {
        const TUplinkHints hints =
            UplinkHintsOf(ParseDevices(Demo(u"mac.txt"_s), Demo(u"arp.txt"_s), Demo(u"lldp.txt"_s)));
        // QCOMPARE leaves the test on a mismatch, so the index in the next line is not reached
        // with an empty list.
        QCOMPARE(hints.value(P("1/2/1")).Neighbors.size(), 1);
        QCOMPARE(hints.value(P("1/2/1")).Neighbors[0].Name, u"core-sw01"_s);
        QCOMPARE(hints.value(P("1/2/1")).Neighbors[0].Capabilities, u"bridge, router"_s);
        QCOMPARE(hints.value(P("1/1/6")).Neighbors[0].Capabilities, u"bridge, telephone"_s);

        auto state = ParseRunningConfig(Demo(u"running-config.txt"_s));
        state->ApplyInterfacesBrief(Demo(u"status.txt"_s));
        // The LAGs to the core and to the ESX host with their members; the telephones are
        // end devices, and no access port has more than 20 addresses.
        QCOMPARE(FindUplinks(*state, hints, DefaultUplinkMacCount).keys(),
                 (QList<TPortKey>{P("1/2/1"), P("1/2/2"), P("2/2/1"), P("2/2/2"), LagKeyBase + 1, LagKeyBase + 2}));

        // An access port into a VLAN the uplinks carry, a port renamed: nothing to warn of.
        QStringList commands, errors;
        const QList<TDesiredPort> desired{{P("1/1/5"), 30, {}, false, u"Server neu"_s, true}};
        const TPortChanges changes = PlanChanges(*state, desired, {}, commands, errors);
        // Checked before the changes are used: a plan that failed could also come out with no
        // warnings and prove nothing.
        QCOMPARE(errors, QStringList());
        QCOMPARE(changes.size(), 1);
        TApplyCheckOptions options;
        options.Host = u"127.0.0.1"_s;
        // The same hints FindUplinks was given above, so the checks judge the plan against the
        // uplinks just confirmed.
        options.Hints = hints;
        const TApplyChecks checks = CheckPlannedChanges(*state, changes, {}, options);
        QCOMPARE(checks.Warnings, QStringList());
        QCOMPARE(checks.Refusals, QStringList());
        QCOMPARE(UnreachableUnits(*state), QList<int>());
    }

    // One rule over every kind of evidence, each row a stack in its own words.
    void uplinkEvidence_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("lldp");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("port");
        // The expected first reason, word for word; empty means the port must not count as an
        // uplink.
        QTest::addColumn<QString>("reason");
        const QString none;
        // LAG 2 is tagged only in its own VLAN 150. On Stack(4, 1) that makes one VLAN of five, so
        // the share of VLANs cannot mark it as an uplink.
        const QString lag = u"lag server dynamic id 2\n ports ethe 1/1/47 to 1/1/48\n!\n"
                            u"vlan 150 by port\n tagged lag 2\n!\n"_s;

        // LLDP.
        QTest::newRow("router without capabilities, NetIron in its description")
            << Stack(4, 1) << Lldp(u"1/2/1"_s, u"mlx-core"_s, u"10GigabitEthernet1/1"_s,
                                   u"Brocade NetIron MLX (System Mode: MLX), IronWare Version V5.8.0T163"_s, none, none)
            << none << u"1/2/1"_s << u"LLDP: mlx-core (ohne Fähigkeiten; „NetIron“ in der Beschreibung)"_s;
        // The quoted match ends before the first slash: "GigabitEthernet1/0/48" is reported as
        // "GigabitEthernet1". In the row before, the port description contains that text too, yet
        // the word from the system description is the one reported.
        QTest::newRow("neighbour without capabilities, a switch port as its port description")
            << Stack(4, 1) << Lldp(u"1/2/1"_s, u"verteiler-2"_s, u"GigabitEthernet1/0/48"_s, none, none, none) << none
            << u"1/2/1"_s << u"LLDP: verteiler-2 (ohne Fähigkeiten; „GigabitEthernet1“ in der Beschreibung)"_s;
        // Counterpart to the two rows before: missing capabilities alone are no evidence, one of
        // the descriptions has to point to a switch or router.
        QTest::newRow("neighbour without capabilities, a printer")
            << Stack(4, 1) << Lldp(u"1/1/3"_s, u"drucker-eg"_s, u"Port 1"_s, u"HP LaserJet M507"_s, none, none) << none
            << u"1/1/3"_s << QString();
        // Enabled capabilities decide over supported ones. This row and the next support the same
        // three; here only "router" is enabled, so the WLAN capability does not exclude the
        // neighbour.
        QTest::newRow("router supporting WLAN, router enabled")
            << Stack(4, 1)
            << Lldp(u"1/1/2"_s, u"edge-rtr"_s, none, u"RouterOS 7.11"_s, u"bridge, WLAN access point, router"_s,
                    u"router"_s)
            << none << u"1/1/2"_s << u"LLDP: edge-rtr (router)"_s;
        QTest::newRow("access point supporting routing, only WLAN enabled")
            << Stack(4, 1)
            << Lldp(u"1/1/2"_s, u"ap-flur"_s, none, u"Ruckus R650 Multimedia Hotzone Wireless AP"_s,
                    u"bridge, WLAN access point, router"_s, u"bridge, WLAN access point"_s)
            << none << u"1/1/2"_s << QString();
        // Without a line of enabled capabilities the supported ones are used, and they appear in
        // the reason.
        QTest::newRow("only supported capabilities sent")
            << Stack(4, 1) << Lldp(u"1/1/4"_s, u"dist-og"_s, none, none, u"bridge"_s, none) << none << u"1/1/4"_s
            << u"LLDP: dist-og (bridge)"_s;

        // LAGs: by other evidence only.
        QTest::newRow("server LAG with nothing else") << Stack(4, 1, lag) << none << none << u"lag2"_s << QString();
        QTest::newRow("server LAG member") << Stack(4, 1, lag) << none << none << u"1/1/47"_s << QString();
        QTest::newRow("LAG to a switch")
            << Stack(4, 1, lag) << Lldp(u"1/1/48"_s, u"core"_s, none, none, u"bridge, router"_s, u"bridge, router"_s)
            << none << u"lag2"_s << u"LAG"_s;
        // The neighbour is seen at 1/1/48, but the port asked for is 1/1/47: a member with no
        // evidence of its own counts through its LAG.
        QTest::newRow("member of a LAG to a switch")
            << Stack(4, 1, lag) << Lldp(u"1/1/48"_s, u"core"_s, none, none, u"bridge, router"_s, u"bridge, router"_s)
            << none << u"1/1/47"_s << u"Mitglied von lag2"_s;
        // The MAC table writes "lg2" where the configuration says "lag 2"; both have to lead to
        // the same key. The reason is "LAG", not the address count.
        QTest::newRow("LAG with many addresses") << Stack(4, 1, lag) << none << Macs(u"lg2"_s, 21) << u"lag2"_s
                                                 << u"LAG"_s;

        // Tagged in all or nearly all VLANs, without device tables.
        QTest::newRow("trunk in all 34 VLANs") << Stack(34, 34) << none << none << u"1/2/1"_s
                                               << u"tagged in 34 von 34 VLANs"_s;
        // 28 of 34 is 82.4 %, 27 of 34 in the next row 79.4 %, so the two rows enclose the limit.
        // The total is 34 and not 35 because the default VLAN is left out.
        QTest::newRow("trunk in 28 of 34 VLANs") << Stack(34, 28) << none << none << u"1/2/1"_s
                                                 << u"tagged in 28 von 34 VLANs"_s;
        QTest::newRow("port in 27 of 34 VLANs") << Stack(34, 27) << none << none << u"1/2/1"_s << QString();
        QTest::newRow("both VLANs of a small stack") << Stack(2, 2) << none << none << u"1/2/1"_s
                                                     << u"tagged in 2 von 2 VLANs"_s;
        // Tagged in one of one is the full share, but a single VLAN does not tell a trunk from an
        // ordinary port.
        QTest::newRow("the only VLAN of a stack") << Stack(1, 1) << none << none << u"1/2/1"_s << QString();
        // Extra opens VLAN 102 a second time to add the tagged port. 1/1/1 is then in both VLANs
        // but tagged in only one of them, and only tagged membership counts.
        QTest::newRow("telephone port: data untagged, voice tagged")
            << Stack(2, 0, u"vlan 102 by port\n tagged ethe 1/1/1\n!\n"_s) << none << none << u"1/1/1"_s << QString();
        // Tagged in three of three would be enough, as in the two-VLAN row above; the WLAN access
        // point at the other end overrides it.
        QTest::newRow("access point in all VLANs")
            << Stack(3, 3)
            << Lldp(u"1/2/1"_s, u"ap-halle"_s, none, none, u"bridge, WLAN access point"_s, u"bridge, WLAN access point"_s)
            << none << u"1/2/1"_s << QString();

        // The configuration's own lines.
        QTest::newRow("dhcp snooping trust")
            << Stack(4, 1, u"interface ethernet 1/1/5\n dhcp snooping trust\n!\n"_s) << none << none << u"1/1/5"_s
            << u"Konfiguration: dhcp snooping trust"_s;
        // Asks for the far end of the range, so "to" has to be expanded up to and including its
        // last port.
        QTest::newRow("fast uplink-span") << Stack(4, 1, u"fast uplink-span ethernet 1/2/3 to 1/2/4\n"_s) << none << none
                                          << u"1/2/4"_s << u"Konfiguration: fast uplink-span"_s;
        // The configuration line ends in a blank, the expected reason does not.
        QTest::newRow("point-to-point link of rapid spanning tree")
            << Stack(4, 1, u"interface ethernet 1/2/2\n spanning-tree 802-1w admin-pt2pt-mac \n!\n"_s) << none << none
            << u"1/2/2"_s << u"Konfiguration: spanning-tree 802-1w admin-pt2pt-mac"_s;
        QTest::newRow("edge port of rapid spanning tree")
            << Stack(4, 1, u"interface ethernet 1/1/6\n spanning-tree 802-1w admin-edge-port\n!\n"_s) << none << none
            << u"1/1/6"_s << QString();
        QTest::newRow("port name names another switch")
            << Stack(4, 1, u"interface ethernet 1/2/2\n port-name Uplink etage2-sw01 Gi1/0/52\n!\n"_s) << none << none
            << u"1/2/2"_s << u"Portname „Uplink etage2-sw01 Gi1/0/52“"_s;
        // "switch" inside a word is not enough; the row before names a particular device and its
        // port.
        QTest::newRow("port name of a desk switch")
            << Stack(4, 1, u"interface ethernet 1/1/7\n port-name Tischswitch Lager\n!\n"_s) << none << none
            << u"1/1/7"_s << QString();

        // MAC counts: more than the threshold of 20.
        QTest::newRow("21 addresses") << Stack(4, 1) << none << Macs(u"1/1/3"_s, 21) << u"1/1/3"_s
                                      << u"21 MAC-Adressen"_s;
        // The limit itself is still allowed: 20 gives no reason, 21 does.
        QTest::newRow("20 addresses") << Stack(4, 1) << none << Macs(u"1/1/3"_s, 20) << u"1/1/3"_s << QString();
    }
    void uplinkEvidence()
    {
        QFETCH(QString, config);
        QFETCH(QString, lldp);
        QFETCH(QString, mac);
        QFETCH(QString, port);
        QFETCH(QString, reason);
        const auto state = ParseRunningConfig(config);
        const TUplinkHints hints = UplinkHintsOf(ParseDevices(mac, QString(), lldp));
        const TPortKey key = ParsePort(port);
        // A mistyped port would also give an empty reason and let the negative rows pass, so the
        // port has to exist in the configuration first.
        QVERIFY(state->AllPorts().contains(key));
        QCOMPARE(UplinkReason(*state, hints, DefaultUplinkMacCount, key), reason);
        QMap<TPortKey, QStringList> evidence;
        // The search over the whole stack must agree with the question about a single port above.
        const QMap<TPortKey, QString> uplinks = FindUplinks(*state, hints, DefaultUplinkMacCount, &evidence);
        // value() returns an empty string for a port not in the map, which matches the empty
        // reason of the negative rows.
        QCOMPARE(uplinks.value(key), reason);
        // The reason is the first entry of the evidence; value(0) stays valid on an empty list.
        QCOMPARE(evidence.value(key).value(0), reason);
        // No port may have evidence without being an uplink, or the reverse. Both key lists come
        // sorted from a QMap, so comparing them compares the sets.
        QCOMPARE(evidence.keys(), uplinks.keys());
    }

    // A LAG's evidence names the member it comes from; a member shows its own after its LAG.
    void lagEvidenceNamesItsMembers()
    {
        const auto state = ParseRunningConfig(Stack(4, 1, u"lag core dynamic id 1\n ports ethe 1/2/3 to 1/2/4\n!\n"
                                                            u"interface ethernet 1/2/3\n port-name Uplink core-sw01\n!\n"_s));
        const TUplinkHints hints = UplinkHintsOf(ParseDevices(
            QString(), QString(), Lldp(u"1/2/4"_s, u"core-sw01"_s, QString(), QString(), u"bridge, router"_s, u"bridge"_s)));
        // LagKeyBase plus the LAG's id is its key. "LAG" comes first, then the members in port
        // order, each entry prefixed with its port.
        QCOMPARE(UplinkEvidence(*state, hints, DefaultUplinkMacCount, LagKeyBase + 1),
                 (QStringList{u"LAG"_s, u"1/2/3: Portname „Uplink core-sw01“"_s, u"1/2/4: LLDP: core-sw01 (bridge)"_s}));
        // The neighbour at 1/2/4 is not repeated here: a member lists its LAG and its own
        // evidence, not that of the other member.
        QCOMPARE(UplinkEvidence(*state, hints, DefaultUplinkMacCount, P("1/2/3")),
                 (QStringList{u"Mitglied von lag1"_s, u"Portname „Uplink core-sw01“"_s}));
    }

    // Addresses only the ARP table places at a port are not in the MAC table and do not count.
    void macCountIsTheMacTable()
    {
        const QString mac = u"Total active entries from all ports = 3\n"
                            u"MAC-Address     Port              Type          VLAN\n"
                            u"0050.560a.0001  1/1/7             Dynamic       10\n"
                            u"0050.560a.0002  1/1/7             Dynamic       10\n"
                            u"0050.560a.0003  1/1/8             Static        20\n"_s;
        // The first entry repeats an address the MAC table already has at 1/1/7, the second one is
        // known to ARP alone. The count must stay at 2: not 3 by adding the second, nor 4 by
        // adding both.
        const QString arp = u"Total number of ARP entries: 2\n"
                            u"No.  IP Address       MAC Address     Type     Age  Port    Status  VLAN\n"
                            u"1    10.10.0.5        0050.560a.0001  Dynamic  2    1/1/7   Valid   10\n"
                            u"2    10.10.0.9        0050.560a.00ff  Dynamic  2    1/1/7   Valid   10\n"_s;
        const TUplinkHints hints = UplinkHintsOf(ParseDevices(mac, arp, QString()));
        QCOMPARE(hints.value(P("1/1/7")).MacCount, 2);
        // The single entry at 1/1/8 is static, so static addresses count like dynamic ones.
        QCOMPARE(hints.value(P("1/1/8")).MacCount, 1);
        QVERIFY(hints.value(P("1/1/7")).Neighbors.isEmpty());
    }
};

// The moc include below has to come after the class, since the generated code needs its full
// definition.
TALMERO_TEST(TestUplinkHints)
#include "tst_uplinkhints.moc"
