// The checks of a plan before it is applied: management path, uplinks, unreachable units,
// over configurations in the switch's own forms.
#include "core/applychecks.h"
#include "core/planner.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TSwitchState> Fixture(const QString &Name, bool WithStatus = false)
{
    auto state = ParseRunningConfig(ReadTextFile(QStringLiteral(TALMERO_TEST_DATA "/") + Name + u"-running-config.txt"_s));
    if (WithStatus)
        state->ApplyInterfacesBrief(ReadTextFile(QStringLiteral(TALMERO_TEST_DATA "/") + Name + u"-status.txt"_s));
    return state;
}

using TVlanSources = QMap<int, QString>;

TPortKey P(const char *Text) { return ParsePort(QString::fromLatin1(Text)); }

// What the device tables of each fixture's stack say: neighbours with and without bridge
// capability, a telephone (which announces "bridge, telephone"), a port with many addresses
// behind it and one with exactly the threshold.
TUplinkHints HintsFor(const QString &Fixture)
{
    TUplinkHints hints;
    if (Fixture == u"checks-ve"_s) {
        hints[P("1/2/1")].Neighbors = {{u"core-sw01"_s, u"bridge, router"_s}};
        hints[P("1/2/3")].Neighbors = {{u"dist-og"_s, u"bridge"_s}};
        hints[P("1/1/30")].Neighbors = {{u"SEP0004F2AA0106"_s, u"bridge, telephone"_s}};
        hints[P("1/1/30")].MacCount = 2;
        hints[P("1/1/12")].MacCount = 35;
        hints[P("1/1/13")].MacCount = 20;
        hints[P("1/1/14")].Neighbors = {{u"drucker-eg"_s, QString()}};
        hints[P("1/1/14")].MacCount = 1;
        hints[P("1/1/15")].Neighbors = {{u"ap-halle"_s, u"bridge, WLAN access point"_s}};
    } else if (Fixture == u"checks-trunk"_s) {
        // The core router sends no capabilities; its description names it.
        hints[P("1/2/2")].Neighbors = {{u"mlx-core"_s, QString(),
                                        u"ethernet 3/1 / Brocade NetIron MLX (System Mode: MLX), IronWare Version V5.8.0"_s}};
    } else if (Fixture == u"checks-switchimage"_s) {
        hints[P("1/3/1")].Neighbors = {{u"core-rtr"_s, u"router"_s}};
    } else if (Fixture == u"checks-managementvlan"_s) {
        hints[P("1/2/2")].Neighbors = {{u"verteiler"_s, u"bridge"_s}};
    }
    return hints;
}

// "1/1/5 U=40; lag1 T=10,20" (T= sets the whole tagged list; "T=" alone clears it).
QList<TDesiredPort> Wishes(const QString &Text)
{
    QList<TDesiredPort> wishes;
    for (const QString &item : Text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList words = item.split(u' ', Qt::SkipEmptyParts);
        TDesiredPort wish;
        wish.Port = ParsePort(words.at(0));
        for (const QString &w : words.mid(1)) {
            if (w.startsWith(u"U="_s)) {
                wish.Untagged = w.mid(2).toInt();
            } else if (w.startsWith(u"T="_s)) {
                wish.SetTagged = true;
                wish.Tagged = ParseVlanList(w.mid(2));
            }
        }
        wishes.append(wish);
    }
    return wishes;
}

// "delete 99; rename 99 Verwaltung; new 50 Neu".
QList<TVlanSpec> Specs(const QString &Text)
{
    QList<TVlanSpec> specs;
    for (const QString &item : Text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList words = item.split(u' ', Qt::SkipEmptyParts);
        TVlanSpec spec;
        spec.Vid = words.at(1).toInt();
        spec.Delete = words.at(0) == u"delete"_s;
        spec.Name = words.mid(2).join(u' ');
        specs.append(spec);
    }
    return specs;
}

const QString Ve99 = u"ACHTUNG: VLAN 99 trägt die Adresse des Stacks (ve 99: 10.99.0.2) – "_s;
const QString Ve30 = u"ACHTUNG: VLAN 30 trägt die Adresse des Stacks (ve 30: 10.30.0.1) – "_s;
const QString Cut = u" kann die Verbindung zum Stack trennen."_s;

} // namespace

class TestApplyWarnings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plans_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<QString>("wishes");
        QTest::addColumn<QString>("specs");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("refusals");

        const QString ve = u"checks-ve"_s;
        const QString sw = u"checks-switchimage"_s;
        const QString mv = u"checks-managementvlan"_s;
        const QString mp = u"checks-managementport"_s;
        const QString lo = u"127.0.0.1"_s;
        const QString mgmtOnVe = u"10.99.0.2"_s;

        // Access ports in VLANs the uplinks carry, or changes beside the management path.
        QTest::newRow("access port into a VLAN the LAG carries") << ve << lo << false << u"1/1/5 U=30"_s << QString()
                                                                 << QStringList() << QStringList();
        QTest::newRow("uplink's untagged VLAN changes, management VLAN stays tagged")
            << ve << lo << false << u"lag1 U=10"_s << QString() << QStringList() << QStringList();
        QTest::newRow("management VLAN renamed") << ve << mgmtOnVe << false << QString() << u"rename 99 Verwaltung"_s
                                                 << QStringList() << QStringList();
        QTest::newRow("switch image: access port moves") << sw << u"10.1.1.20"_s << false << u"1/1/1 U=20"_s
                                                         << QString() << QStringList() << QStringList();
        QTest::newRow("management port: access port moves") << mp << u"172.16.0.5"_s << false << u"1/1/3 U=20"_s
                                                             << QString() << QStringList() << QStringList();

        // The management path.
        QTest::newRow("ve: management VLAN removed from the LAG")
            << ve << mgmtOnVe << false << u"lag1 T=10,20,30"_s << QString()
            << QStringList{Ve99 + u"es vom Uplink lag1 zu entfernen"_s + Cut,
                           u"ACHTUNG: VLAN 99 wird vom Uplink lag1 entfernt, aber die Ports 1/1/48 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("ve: host unknown, every addressed VLAN is a path")
            << ve << lo << false << u"lag1 T=10,20,99"_s << QString()
            << QStringList{Ve30 + u"es vom Uplink lag1 zu entfernen"_s + Cut,
                           u"ACHTUNG: VLAN 30 wird vom Uplink lag1 entfernt, aber die Ports 1/1/37-40 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("ve: host on another ve, that VLAN is no path")
            << ve << mgmtOnVe << false << u"lag1 T=10,20,99"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 30 wird vom Uplink lag1 entfernt, aber die Ports 1/1/37-40 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("ve: host on the management port")
            << ve << u"192.168.0.10"_s << false << u"lag1 T=10,20,30"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 99 wird vom Uplink lag1 entfernt, aber die Ports 1/1/48 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("ve: host on a ve that no VLAN names")
            << ve << u"10.50.0.1"_s << false << u"lag1 T=10,20,30"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 99 wird vom Uplink lag1 entfernt, aber die Ports 1/1/48 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("ve: management VLAN deleted") << ve << QString() << false << QString() << u"delete 99"_s
                                                     << QStringList{Ve99 + u"es zu löschen"_s + Cut} << QStringList();
        QTest::newRow("ve: management VLAN becomes untagged on an uplink")
            << ve << mgmtOnVe << false << u"1/2/3 U=99"_s << QString()
            << QStringList{Ve99 + u"das untagged VLAN des Uplinks 1/2/3 von 1 auf 99 zu ändern"_s + Cut}
            << QStringList();
        QTest::newRow("switch image: uplink leaves the default VLAN")
            << sw << u"10.1.1.20"_s << false << u"1/3/1 U=10"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 1 trägt die Adresse des Stacks (ip address 10.1.1.20) – es vom Uplink 1/3/1 "
                           u"zu entfernen"_s
                           + Cut}
            << QStringList();
        QTest::newRow("management-vlan: deleted")
            << mv << QString() << false << QString() << u"delete 50"_s
            << QStringList{u"ACHTUNG: VLAN 50 trägt die Adresse des Stacks (ip address 10.50.0.20) – es zu löschen"_s + Cut}
            << QStringList();
        QTest::newRow("management-vlan: removed from the uplink")
            << mv << QString() << false << u"1/2/2 T=10"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 50 trägt die Adresse des Stacks (ip address 10.50.0.20) – es vom Uplink 1/2/2 "
                           u"zu entfernen"_s
                               + Cut,
                           u"ACHTUNG: VLAN 50 wird vom Uplink 1/2/2 entfernt, aber die Ports 1/1/48 nutzen es noch."_s}
            << QStringList();

        // Uplink consistency.
        QTest::newRow("management port: VLAN removed from the LAG")
            << mp << QString() << false << u"lag1 T=20"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 10 wird vom Uplink lag1 entfernt, aber die Ports 1/1/1-24 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("access port into a VLAN no uplink carries")
            << ve << lo << false << u"1/1/5 U=40"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 40 wird auf den Ports 1/1/5 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
        QTest::newRow("new VLAN only on access ports")
            << ve << lo << false << u"1/1/5 U=50; 1/1/6 T=20,50"_s << u"new 50 Neu"_s
            << QStringList{
                   u"ACHTUNG: VLAN 50 wird auf den Ports 1/1/5-6 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
        QTest::newRow("port with many addresses is an uplink that carries it")
            << ve << lo << false << u"1/1/5 U=40; 1/1/12 T=20,40"_s << QString() << QStringList() << QStringList();
        QTest::newRow("port with exactly the threshold is no uplink")
            << ve << lo << false << u"1/1/5 U=40; 1/1/13 T=20,40"_s << QString()
            << QStringList{
                   u"ACHTUNG: VLAN 40 wird auf den Ports 1/1/5, 1/1/13 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
        QTest::newRow("telephone is no uplink")
            << ve << lo << false << u"1/1/5 U=40; 1/1/30 T=40"_s << QString()
            << QStringList{
                   u"ACHTUNG: VLAN 40 wird auf den Ports 1/1/5, 1/1/30 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
        QTest::newRow("access point is no uplink")
            << ve << lo << false << u"1/1/5 U=40; 1/1/15 T=20,40"_s << QString()
            << QStringList{
                   u"ACHTUNG: VLAN 40 wird auf den Ports 1/1/5, 1/1/15 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
        QTest::newRow("LLDP neighbour without capabilities is no uplink")
            << ve << lo << false << u"1/1/5 U=40; 1/1/14 T=40"_s << QString()
            << QStringList{
                   u"ACHTUNG: VLAN 40 wird auf den Ports 1/1/5, 1/1/14 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
        QTest::newRow("bridge neighbour carries the VLAN")
            << ve << lo << false << u"1/1/5 U=40; 1/2/3 T=30,40,99"_s << QString() << QStringList() << QStringList();

        // Units the port status does not list.
        QTest::newRow("unit missing from the status")
            << ve << lo << true << u"3/1/2 U=30; 3/1/3 U=30; 1/1/5 U=30"_s << QString() << QStringList()
            << QStringList{u"Switch 3 ist nicht erreichbar (keine Ports im Port-Status) – Änderungen an 3/1/2-3 werden "
                           u"nicht geplant"_s};
        QTest::newRow("no status read: no unit is missing")
            << ve << lo << false << u"3/1/2 U=30"_s << QString() << QStringList() << QStringList();
        QTest::newRow("status read, plan on reachable units") << ve << lo << true << u"2/1/1 U=30"_s << QString()
                                                              << QStringList() << QStringList();
    }

    // Firmware before 08.0.50: the LAG's VLANs are its members'; the checks see them.
    void olderLags_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<QString>("wishes");
        QTest::addColumn<QString>("specs");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("refusals");
        const QString o = u"olderlag"_s;
        QTest::newRow("management VLAN taken off the LAG")
            << o << u"10.99.0.3"_s << false << u"lag3 T=10,20"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 99 trägt die Adresse des Stacks (ve 99: 10.99.0.3) – es vom Uplink lag3 zu "
                           u"entfernen"_s
                           + Cut}
            << QStringList();
        QTest::newRow("management VLAN becomes untagged on the LAG")
            << o << u"10.99.0.3"_s << false << u"lag3 U=99 T=10,20"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 99 trägt die Adresse des Stacks (ve 99: 10.99.0.3) – das untagged VLAN des "
                           u"Uplinks lag3 von 1 auf 99 zu ändern"_s
                           + Cut}
            << QStringList();
        QTest::newRow("a member on a unit the status lacks")
            << o << u"10.99.0.3"_s << true << u"lag5 T=10,99"_s << QString() << QStringList()
            << QStringList{u"Switch 2 ist nicht erreichbar (keine Ports im Port-Status) – Änderungen an 2/1/11 werden "
                           u"nicht geplant"_s};
        QTest::newRow("VLAN the LAG already carries, planned on an access port")
            << o << u"10.99.0.3"_s << false << u"1/1/1 U=20"_s << QString() << QStringList() << QStringList();
    }
    void olderLags() { plans(); }

    // Uplinks that do not announce themselves: a trunk in all VLANs without device tables, a
    // router without capabilities, a server LAG that is no uplink by being one.
    void quietUplinks_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<QString>("wishes");
        QTest::addColumn<QString>("specs");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("refusals");
        const QString t = u"checks-trunk"_s;
        const QString mgmt = u"ACHTUNG: VLAN 99 trägt die Adresse des Stacks (ve 99: 10.99.0.5) – "_s;
        QTest::newRow("management VLAN off the trunk in all VLANs")
            << t << u"10.99.0.5"_s << false << u"1/2/1 T=10,20,30"_s << QString()
            << QStringList{mgmt + u"es vom Uplink 1/2/1 zu entfernen"_s + Cut,
                           u"ACHTUNG: VLAN 99 wird vom Uplink 1/2/1 entfernt, aber die Ports 1/1/48 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("management VLAN off the router's port")
            << t << u"10.99.0.5"_s << false << u"1/2/2 T=10,20"_s << QString()
            << QStringList{mgmt + u"es vom Uplink 1/2/2 zu entfernen"_s + Cut,
                           u"ACHTUNG: VLAN 99 wird vom Uplink 1/2/2 entfernt, aber die Ports 1/1/48 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("new VLAN tagged on the trunk")
            << t << u"10.99.0.5"_s << false << u"1/2/1 T=10,20,30,60,99; 1/1/21 U=60"_s << u"new 60 Neu"_s
            << QStringList() << QStringList();
        QTest::newRow("VLAN only the server LAG carries, planned on an access port")
            << t << u"10.99.0.5"_s << false << u"1/1/21 U=50"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 50 wird auf den Ports 1/1/21 geplant, aber kein Uplink des Stacks führt es."_s}
            << QStringList();
    }
    void quietUplinks() { plans(); }

    void plans()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, host);
        QFETCH(bool, withStatus);
        QFETCH(QString, wishes);
        QFETCH(QString, specs);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, refusals);

        const auto state = Fixture(fixture, withStatus);
        const QList<TVlanSpec> vlanSpecs = Specs(specs);
        QStringList commands, errors;
        const TPortChanges changes = PlanChanges(*state, Wishes(wishes), vlanSpecs, commands, errors);
        QCOMPARE(errors, QStringList());
        QVERIFY(!commands.isEmpty());

        TApplyCheckOptions options;
        options.Host = host;
        options.Hints = HintsFor(fixture);
        const TApplyChecks checks = CheckPlannedChanges(*state, changes, vlanSpecs, options);
        QCOMPARE(checks.Warnings, warnings);
        QCOMPARE(checks.Refusals, refusals);
    }

    void uplinks()
    {
        const auto state = Fixture(u"checks-ve"_s);
        const TUplinkHints hints = HintsFor(u"checks-ve"_s);
        const QMap<TPortKey, QString> expected{
            {P("1/1/12"), u"35 MAC-Adressen"_s},
            {P("1/2/1"), u"Mitglied von lag1"_s},
            {P("1/2/3"), u"LLDP: dist-og (bridge)"_s},
            {P("2/2/1"), u"Mitglied von lag1"_s},
            {LagKeyBase + 1, u"LAG"_s},
        };
        QCOMPARE(FindUplinks(*state, hints, DefaultUplinkMacCount), expected);

        // The threshold is the setting's: 35 addresses are no longer many with 40.
        QVERIFY(!FindUplinks(*state, hints, 40).contains(P("1/1/12")));
        QCOMPARE(FindUplinks(*state, hints, 19).value(P("1/1/13")), u"20 MAC-Adressen"_s);
    }

    void managementVlans_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QMap<int, QString>>("vlans");

        const QMap<int, QString> both{{30, u"ve 30: 10.30.0.1"_s}, {99, u"ve 99: 10.99.0.2"_s}};
        QTest::newRow("ve, host unknown") << u"checks-ve"_s << QString() << both;
        QTest::newRow("ve, host is another address") << u"checks-ve"_s << u"127.0.0.1"_s << both;
        QTest::newRow("ve, host on ve 99") << u"checks-ve"_s << u" 10.99.0.2 "_s
                                           << QMap<int, QString>{{99, u"ve 99: 10.99.0.2"_s}};
        QTest::newRow("ve, host on the management port") << u"checks-ve"_s << u"192.168.0.10"_s << QMap<int, QString>();
        QTest::newRow("switch image, default VLAN") << u"checks-switchimage"_s << QString()
                                                    << QMap<int, QString>{{1, u"ip address 10.1.1.20"_s}};
        QTest::newRow("switch image, management-vlan") << u"checks-managementvlan"_s << u"10.50.0.20"_s
                                                       << QMap<int, QString>{{50, u"ip address 10.50.0.20"_s}};
        QTest::newRow("management port only") << u"checks-managementport"_s << QString() << QMap<int, QString>();
    }

    // Where the stack's address lives beyond ve blocks and the global line: a routed port of a
    // router image, a switch image's management restricted to a VLAN.
    void moreManagementPaths_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QMap<int, QString>>("vlans");
        const QString telnet = u"ip address 10.1.1.21, telnet server enable vlan 20, snmp-server enable vlan 20"_s;
        QTest::newRow("telnet and snmp restricted to VLAN 20, host on the address")
            << u"checks-telnetvlan"_s << u"10.1.1.21"_s
            << QMap<int, QString>{{1, u"ip address 10.1.1.21"_s}, {20, telnet}};
        QTest::newRow("telnet and snmp restricted to VLAN 20, host unknown")
            << u"checks-telnetvlan"_s << QString() << QMap<int, QString>{{1, u"ip address 10.1.1.21"_s}, {20, telnet}};
        QTest::newRow("dynamic address on a routed port, host on it")
            << u"checks-routedport"_s << u"10.20.0.17"_s
            << QMap<int, QString>{{20, u"ethernet 1/2/1: 10.20.0.17"_s}};
        QTest::newRow("dynamic address on a routed port, host unknown")
            << u"checks-routedport"_s << QString()
            << QMap<int, QString>{{20, u"ethernet 1/2/1: 10.20.0.17"_s}, {30, u"ve 30: 192.168.30.1"_s}};
    }
    void moreManagementPaths() { managementVlans(); }

    void moreManagementPathsWarn_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<QString>("wishes");
        QTest::addColumn<QString>("specs");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("refusals");
        QTest::newRow("management VLAN of telnet removed from the uplink")
            << u"checks-telnetvlan"_s << u"10.1.1.21"_s << false << u"1/3/1 T=10"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 20 trägt die Adresse des Stacks (ip address 10.1.1.21, telnet server enable "
                           u"vlan 20, snmp-server enable vlan 20) – es vom Uplink 1/3/1 zu entfernen"_s
                               + Cut,
                           u"ACHTUNG: VLAN 20 wird vom Uplink 1/3/1 entfernt, aber die Ports 1/1/24 nutzen es noch."_s}
            << QStringList();
        QTest::newRow("routed port with the stack's address moved")
            << u"checks-routedport"_s << u"10.20.0.17"_s << false << u"1/2/1 U=30"_s << QString()
            << QStringList{u"ACHTUNG: VLAN 20 trägt die Adresse des Stacks (ethernet 1/2/1: 10.20.0.17) – es vom Uplink "
                           u"1/2/1 zu entfernen"_s
                           + Cut}
            << QStringList();
    }
    void moreManagementPathsWarn() { plans(); }

    void managementVlans()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, host);
        QFETCH(TVlanSources, vlans);
        QCOMPARE(ManagementVlans(*Fixture(fixture), host), vlans);
    }

    void unreachableUnits()
    {
        QCOMPARE(UnreachableUnits(*Fixture(u"checks-ve"_s)), QList<int>());
        QCOMPARE(UnreachableUnits(*Fixture(u"checks-ve"_s, true)), QList<int>{3});
        QCOMPARE(UnreachableUnits(*Fixture(u"checks-switchimage"_s)), QList<int>());
    }
};

TALMERO_TEST(TestApplyWarnings)
#include "tst_applychecks.moc"
