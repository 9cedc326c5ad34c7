// The checks before an apply through the window against simulated stacks: a stack reached on a
// ve whose VLAN is taken off the uplink, a unit missing from the port status, and the demo
// stack, where an ordinary plan warns of nothing. Real plink, real SSH on 127.0.0.1.
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "ui/models/unitlistmodel.h"
#include "windowkit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Both shared stacks start from these options; WithoutUnit3 only adds an argument, so the two have
// the same configuration and login.
TSimOptions WarningsSim()
{
    TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/warnings-config.txt");
    o.User = u"super"_s;
    o.Password = u"Warn-Pw1"_s;
    return o;
}

TSimOptions WithoutUnit3()
{
    TSimOptions o = WarningsSim();
    // The configuration file stays the same, so the stack still has ports of unit 3 configured
    // while the simulator treats the unit as unreachable.
    o.ExtraArguments = {u"--unreachable-unit"_s, u"3"_s};
    return o;
}


TPortKey Port(const char *Text)
{
    return ParsePort(QString::fromLatin1(Text));
}

// Compared as whole strings with PendingWarnings and the log, so a change to the wording, to the
// ve address in warnings-config.txt or to the ports using VLAN 99 has to be followed here.
const QString ManagementWarning = u"ACHTUNG: VLAN 99 trägt die Adresse des Stacks (ve 99: 10.99.0.2) – es vom Uplink "
                                  u"lag1 zu entfernen kann die Verbindung zum Stack trennen."_s;
const QString StillUsedWarning =
    u"ACHTUNG: VLAN 99 wird vom Uplink lag1 entfernt, aber die Ports 1/1/24 nutzen es noch."_s;

} // namespace

// The first two tests each have a shared simulator of their own, built from the function given to
// TSharedSim; the demo test starts one per row because its options depend on the row.
class TestApplyWarningsE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{WarningsSim};
    TSharedSim FSimWithoutUnit3{WithoutUnit3};

private Q_SLOTS:
    void initTestCase()
    {
        TALMERO_REQUIRE_PLINK_AND_SIM();
    }

    // VLAN 99 carries the stack's address (ve 99) and comes over lag1: taking it off the LAG is
    // warned of in "Vorschau" and in the confirmation; "Nein" to either question sends nothing,
    // "Ja" to both applies and logs the confirmed warnings.
    void managementVlanOffTheUplink()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State());
        // LAGs share the key space of the ports, lag1 being LagKeyBase + 1. Both expected warnings
        // speak of an uplink, so lag1 has to be recognised as one first.
        QCOMPARE(w.Uplinks().value(LagKeyBase + 1), u"LAG"_s);

        // The list is the whole set of tagged VLANs wanted on lag1: 10 and 20 stay, and 99 goes
        // because it is left out. Hence the plan below touches VLAN 99 alone.
        QVERIFY(kit.Plans().Tagged(Port("lag1"), {10, 20}));
        w.RefreshAll();
        w.btnPreview->click();
        // The order counts too: the management warning comes before the one about ports still
        // using the VLAN.
        QCOMPARE(w.PendingWarnings(), (QStringList{ManagementWarning, StillUsedWarning}));
        QVERIFY(kit.LogLines().contains(ManagementWarning));
        const QStringList commands = w.Plan().PendingCommands();
        QCOMPARE(commands, (QStringList{u"vlan 99"_s, u"no tagged lag 1"_s, Cli::Exit}));
        const QString before = sim.DumpConfig();

        // The first round refuses the first question, the second accepts it and refuses the
        // warnings. One message is expected per answer, so 1 and then 2; a further question after
        // a "Nein" would fail the count.
        for (const QList<bool> &answers : {QList<bool>{false}, QList<bool>{true, false}}) {
            QVERIFY(sim.ClearLog());
            kit.User.Messages.clear();
            kit.User.ConfirmAnswers = answers;
            w.btnApply->click();
            // No waiting here: a refused apply must leave the window idle by the time the click
            // returns.
            QVERIFY(!w.Busy());
            QCOMPARE(kit.User.Messages.size(), answers.size());
            QVERIFY2(kit.User.Messages[0].contains(u"\r\n  • "_s + ManagementWarning), qPrintable(kit.User.Messages[0]));
            QCOMPARE(sim.DumpLog(), QStringList()); // not even a login
            QCOMPARE(sim.DumpConfig(), before);
        }
        // Messages still holds the second round, whose entry 1 is the separate question about the
        // two warnings.
        QVERIFY(kit.User.Messages[1].startsWith(u"confirm: Die Vorschau hat 2 Warnung(en) ergeben:"_s));
        QCOMPARE(kit.LogLines().last(), u"Anwenden abgebrochen: Warnungen nicht bestätigt."_s);

        kit.User.Messages.clear();
        kit.User.ConfirmAnswers = {true, true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.User.Messages.size(), 2);
        const QStringList log = kit.LogLines();
        QVERIFY(log.contains(u"Warnung bestätigt: "_s + ManagementWarning));
        QVERIFY(log.contains(u"Warnung bestätigt: "_s + StillUsedWarning));
        QCOMPARE(log.filter(u"FEHLER"_s), QStringList());
        const QStringList received = sim.DumpLog();
        // The lines received before "configure terminal" belong to login and reading, so the index
        // must be above 0. The three lines straight after it must be the previewed commands in the
        // same order.
        const qsizetype config = received.indexOf(Cli::ConfigureTerminal);
        QVERIFY(config > 0);
        QCOMPARE(received.mid(config + 1, commands.size()), commands);
        // Checked in the simulator's own configuration, so the result doesn't depend on what the
        // window believes.
        QVERIFY(!ParseRunningConfig(sim.DumpConfig())->Vlans.value(99).Tagged.Has(LagKeyBase + 1));
    }

    // Unit 3 is configured, but the port status lists none of its ports.
    void unitMissingFromTheStatus()
    {
        USE_SHARED_SIM(sim, FSimWithoutUnit3);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State());
        QCOMPARE(UnreachableUnits(*w.State()), QList<int>{3});
        const QList<TUnitEntry> &units = w.UnitModel()->Entries();
        // Searched by unit number, so the test doesn't rely on the row order of the model; the
        // check after it guards the dereference.
        const auto unit3 = std::find_if(units.cbegin(), units.cend(), [](const TUnitEntry &e) { return e.Unit == 3; });
        QVERIFY(unit3 != units.cend());
        QCOMPARE(unit3->Detail, u"12 Ports, nicht erreichbar"_s);
        w.SetUnitFilter(3);
        QCOMPARE(w.FFace->Status(), u"nicht erreichbar"_s);

        // One port on the missing unit and one on unit 2, which is reachable. The single error
        // must empty the whole plan: even the change to 2/1/2 yields no command.
        QVERIFY(kit.Plans().Untagged(Port("3/1/2"), 20));
        QVERIFY(kit.Plans().Untagged(Port("2/1/2"), 20));
        w.RefreshAll();
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
        QCOMPARE(kit.User.Messages, QStringList{u"error: Die Vorschau enthält Fehler - siehe Protokoll."_s});
        QVERIFY(kit.LogLines().contains(u"FEHLER: Switch 3 ist nicht erreichbar (keine Ports im Port-Status) – Änderungen "
                                     u"an 3/1/2 werden nicht geplant"_s));
    }

    // The demo stack, with the tables the simulator generates and with its own: an access
    // port into a VLAN the uplinks carry gives no warning.
    void demoStackWithoutWarnings_data()
    {
        QTest::addColumn<bool>("ownTables");
        QTest::newRow("generated tables") << false;
        QTest::newRow("the demo's own tables") << true;
    }
    void demoStackWithoutWarnings()
    {
        QFETCH(bool, ownTables);
        const QString demo = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/");
        TSimOptions options;
        options.ConfigFile = demo + u"running-config.txt"_s;
        // Without these four files the options leave the paths unset, and the simulator generates
        // the tables itself.
        if (ownTables) {
            options.StatusFile = demo + u"status.txt"_s;
            options.MacFile = demo + u"mac.txt"_s;
            options.ArpFile = demo + u"arp.txt"_s;
            options.LldpFile = demo + u"lldp.txt"_s;
        }
        TSimSwitch sim(options);
        QString error;
        QVERIFY2(sim.Start(&error), qPrintable(error));
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State());
        QVERIFY(!w.Devices().isEmpty());
        QCOMPARE(w.Uplinks().value(LagKeyBase + 1), u"LAG"_s);
        // A member port is an uplink under its own key as well, with a text naming its LAG.
        QCOMPARE(w.Uplinks().value(ParsePort(u"2/2/1"_s)), u"Mitglied von lag1"_s);

        QVERIFY(kit.Plans().Untagged(Port("1/1/5"), 30));
        QVERIFY(kit.Plans().Untagged(Port("2/1/3"), 40));
        w.RefreshAll();
        w.btnPreview->click();
        // Checked before the warnings, since an empty plan would have none either and the test
        // would prove nothing.
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        QCOMPARE(w.PendingWarnings(), QStringList());
        QCOMPARE(kit.LogLines().filter(u"ACHTUNG"_s), QStringList());
        QCOMPARE(kit.User.Messages, QStringList());
    }
};

TALMERO_TEST(TestApplyWarningsE2E)
#include "tst_applywarnings_e2e.moc"
