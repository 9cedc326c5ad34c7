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

QString Demo(const QString &Name)
{
    return ReadTextFile(QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/") + Name);
}

TPortKey P(const char *Text) { return ParsePort(QString::fromLatin1(Text)); }

} // namespace

class TestUplinkHints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoStack()
    {
        const TUplinkHints hints =
            UplinkHintsOf(ParseDevices(Demo(u"mac.txt"_s), Demo(u"arp.txt"_s), Demo(u"lldp.txt"_s)));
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
        QCOMPARE(errors, QStringList());
        QCOMPARE(changes.size(), 1);
        TApplyCheckOptions options;
        options.Host = u"127.0.0.1"_s;
        options.Hints = hints;
        const TApplyChecks checks = CheckPlannedChanges(*state, changes, {}, options);
        QCOMPARE(checks.Warnings, QStringList());
        QCOMPARE(checks.Refusals, QStringList());
        QCOMPARE(UnreachableUnits(*state), QList<int>());
    }

    // Addresses only the ARP table places at a port are not in the MAC table and do not count.
    void macCountIsTheMacTable()
    {
        const QString mac = u"Total active entries from all ports = 3\n"
                            u"MAC-Address     Port              Type          VLAN\n"
                            u"0050.560a.0001  1/1/7             Dynamic       10\n"
                            u"0050.560a.0002  1/1/7             Dynamic       10\n"
                            u"0050.560a.0003  1/1/8             Static        20\n"_s;
        const QString arp = u"Total number of ARP entries: 2\n"
                            u"No.  IP Address       MAC Address     Type     Age  Port    Status  VLAN\n"
                            u"1    10.10.0.5        0050.560a.0001  Dynamic  2    1/1/7   Valid   10\n"
                            u"2    10.10.0.9        0050.560a.00ff  Dynamic  2    1/1/7   Valid   10\n"_s;
        const TUplinkHints hints = UplinkHintsOf(ParseDevices(mac, arp, QString()));
        QCOMPARE(hints.value(P("1/1/7")).MacCount, 2);
        QCOMPARE(hints.value(P("1/1/8")).MacCount, 1);
        QVERIFY(hints.value(P("1/1/7")).Neighbors.isEmpty());
    }
};

TALMERO_TEST(TestUplinkHints)
#include "tst_uplinkhints.moc"
