// An older firmware's LAG over real plink: the simulated stack holds the LAG's VLANs on its
// member ports and refuses "lag N" in VLAN blocks; a plan on the LAG's row is written as
// member lines, applied, verified, and read back on the LAG and its members.
#include "core/planner.h"
#include "core/restoreplan.h"
#include "core/runningconfig.h"
#include "simssh.h"
#include "ssh/applytoswitch.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "ui/models/porttablemodel.h"
#include "windowkit.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString LegacyConfig = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/legacy/running-config.txt");

TPortKey P(int Unit, int Module, int Port) { return Unit * 1000000LL + Module * 1000LL + Port; }
constexpr TPortKey Lag3 = LagKeyBase + 3;

struct TOlderLagKit : TWindowKit {
    TOlderLagKit() : TWindowKit(OpenLater) {}
    TFormMain &Open(const TSimSwitch &Sim) { return TWindowKit::Open(Sim, u"Altbau"_s, u"Etage 2"_s); }

    void Read()
    {
        QTest::mouseClick(Window->btnReadSwitch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Busy(), 120000);
    }
    QString Cell(TPortKey Port, int Column)
    {
        const int row = Window->PortModel()->TableRowOf(Window->FindOrAddRow(Port));
        return Window->PortModel()->index(row, Column).data().toString();
    }
};

} // namespace

class TestOlderLagsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void lagRowPlannedAppliedAndReadBack()
    {
        TSimOptions options;
        options.ConfigFile = LegacyConfig;
        START_SIM(sim, options);
        TOlderLagKit kit;
        TFormMain &w = kit.Open(sim);
        kit.Read();
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));

        // The LAG's row shows what its members carry.
        QCOMPARE(kit.Cell(Lag3, pcIstU), u"1 (DEFAULT-VLAN)"_s);
        QCOMPARE(kit.Cell(Lag3, pcIstT), u"20 30 99 415"_s);

        // The switch refuses the newer firmware's form, as the planner must never write it.
        QVERIFY(sim.ConfigLine(u"vlan 20"_s));
        QVERIFY(!sim.ConfigLine(u"untagged lag 3"_s));
        QVERIFY(sim.ConfigLine(u"exit"_s));

        // VLAN 20 untagged instead of tagged: lines for both members, no warning.
        QVERIFY(kit.Plans().Port(Lag3, 20, {30, 99, 415}, QString()));
        QTest::mouseClick(w.btnPreview, Qt::LeftButton);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QCOMPARE(w.Plan().PendingCommands(),
                 (QStringList{u"vlan 20"_s, u"no tagged ethe 1/1/23 ethe 2/1/12"_s, u"exit"_s, u"vlan 20"_s,
                              u"untagged ethe 1/1/23 ethe 2/1/12"_s, u"exit"_s}));
        QVERIFY(!w.LogView->toPlainText().contains(u"ACHTUNG"_s));
        kit.User.ConfirmAnswers = {true};
        QTest::mouseClick(w.btnApply, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 120000);
        QVERIFY2(kit.User.Messages.size() == 1, qPrintable(kit.User.Messages.join(u'\n') + w.LogView->toPlainText()));
        QVERIFY(w.LogView->toPlainText().contains(u"Alle Änderungen angewendet und geprüft."_s));

        // Read again: the LAG and both members where planned, the VLAN blocks name the members.
        kit.Read();
        for (TPortKey p : {Lag3, P(1, 1, 23), P(2, 1, 12)}) {
            QCOMPARE(kit.Cell(p, pcIstU), u"20 (Daten)"_s);
            QCOMPARE(kit.Cell(p, pcIstT), u"30 99 415"_s);
        }
        QVERIFY(!kit.Row(Lag3).Changed());
        const QString dump = sim.DumpConfig();
        QVERIFY2(dump.contains(u"vlan 20 name Daten by port\n tagged ethe 1/1/5 to 1/1/8 \n untagged ethe 1/1/1 to "
                               u"1/1/4 ethe 1/1/23 ethe 2/1/1 to 2/1/4 ethe 2/1/12 \n"_s),
                 qPrintable(dump));
        QVERIFY(!dump.contains(u" lag 3"_s));
    }

    // A VLAN deleted behind the tool comes back from the backup with its ve, on the older
    // LAG's members, applied and verified over plink.
    void backupBringsTheVlanLinesBack()
    {
        TSimOptions options;
        options.ConfigFile = LegacyConfig;
        START_SIM(sim, options);
        const QString backup = sim.DumpConfig();
        QVERIFY(sim.ConfigLine(u"no vlan 99"_s));
        const auto current = ParseRunningConfig(sim.DumpConfig());
        QVERIFY(!current->Vlans.contains(99));

        const TRestorePlan plan = PlanRestore(*ParseRunningConfig(backup), *current);
        QVERIFY2(plan.NotRestored.isEmpty(), qPrintable(plan.NotRestored.join(u'\n')));
        QStringList commands, errors;
        PlanChanges(*current, plan.Desired, plan.Specs, commands, errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(commands.mid(0, 3), (QStringList{u"vlan 99 name MGMT by port"_s, u"router-interface ve 99"_s, u"exit"_s}));
        QVERIFY2(commands.contains(u"tagged ethe 1/1/23 ethe 2/1/12"_s), qPrintable(commands.join(u'\n')));

        QTemporaryDir backups;
        ApplyToSwitch(ParamsFor(sim), plan.Desired, plan.Specs, CommandText(commands), false, {}, {}, backups.path());
        const QString dump = sim.DumpConfig();
        QVERIFY2(dump.contains(u"vlan 99 name MGMT by port\n tagged ethe 1/1/23 ethe 2/1/12 \n untagged ethe 1/1/24 \n"
                               u" router-interface ve 99\n"_s),
                 qPrintable(dump));
        QStringList again;
        PlanChanges(*ParseRunningConfig(dump), plan.Desired, plan.Specs, again, errors);
        QCOMPARE(again, QStringList());
    }
};

TALMERO_TEST(TestOlderLagsE2E)
#include "tst_olderlags_e2e.moc"
