// A stack's plan and the site's pending form: the status of a VLAN plan, planned changes
// collected into the stored form and put back over a fresh state, the rules of putting them
// back, and the desired state the change planner receives.
#include "plankit.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// A port moved and tagged, a port named, a VLAN renamed, one new and one marked for deletion
// while a port still carries it (as a stored plan can leave it).
void MakeChanges(TStackPlan &Plan)
{
    // Port 1/1/4 (key 1001004) starts untagged 10 and tagged 20, so both VLAN values change. The
    // empty name is no change: its pending entry later has no name set.
    Plan.SetPort(P(1, 1, 4), 30, {20, 99}, QString());
    Plan.SetPort(P(2, 1, 6), 1, {}, u"Kamera Hof"_s);
    // ApplyPending adds to the plan instead of replacing it: the two port edits above stay, which
    // is why the callers count 5 changes.
    Plan.ApplyPending({}, {{20, u"Voice"_s, false}, {50, u"Kameras"_s, false}, {99, u"MGMT"_s, true}});
}

} // namespace

// Each slot works on plan objects of its own, so the order of the slots doesn't matter. No site is
// set, so no port group can alter the planned values.
class TestPendingForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void vlanPlanStatus_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("del");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::newRow("unchanged") << true << false << u"A"_s << QString();
        QTest::newRow("renamed") << true << false << u"B"_s << u"umbenennen"_s;
        // Names are compared with regard to case: "a" against "A" is a rename.
        QTest::newRow("rename case") << true << false << u"a"_s << u"umbenennen"_s;
        QTest::newRow("new") << false << false << u"A"_s << u"neu"_s;
        // Deletion outranks the rename that the differing name would otherwise show; the last row
        // shows the same for a new VLAN.
        QTest::newRow("deleted") << true << true << u"B"_s << u"wird gelöscht"_s;
        QTest::newRow("new and deleted") << false << true << u"A"_s << u"wird gelöscht"_s;
    }
    void vlanPlanStatus()
    {
        QFETCH(bool, exists);
        QFETCH(bool, del);
        QFETCH(QString, name);
        QFETCH(QString, status);
        TVlanPlan plan;
        plan.Vid = 5;
        plan.IstName = u"A"_s;
        plan.Name = name;
        plan.Exists = exists;
        plan.Delete = del;
        QCOMPARE(plan.Status(), status);
    }

    void pendingChangesRoundTrip()
    {
        TStackPlan plan;
        plan.Show(FixtureState(), false);
        MakeChanges(plan);
        QList<TPendingPort> ports;
        QList<TPendingVlan> vlans;
        QCOMPARE(plan.CollectPending(ports, vlans), 5);
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[0], (TPendingPort{P(1, 1, 4), true, 30, {20, 99}, false, QString()}));
        QCOMPARE(ports[1], (TPendingPort{P(2, 1, 6), true, 1, {}, true, u"Kamera Hof"_s}));
        QCOMPARE(vlans, (QList<TPendingVlan>{{20, u"Voice"_s, false}, {50, u"Kameras"_s, false}, {99, u"MGMT"_s, true}}));
        // Copies, because the plan is shown anew below and its rows then no longer hold the
        // changes.
        const QList<TPortRow> changedRows = plan.Rows();
        const QMap<int, TVlanPlan> changedPlans = plan.Vlans();

        // A fresh state without them, then the stored changes put back.
        plan.Show(FixtureState(), false);
        // Proves that the reset really dropped the changes, so whatever is found afterwards comes
        // from ApplyPending alone.
        QVERIFY(std::none_of(plan.Rows().cbegin(), plan.Rows().cend(), [](const TPortRow &r) { return r.Changed(); }));
        QVERIFY(!plan.Vlans().contains(50));
        QCOMPARE(plan.ApplyPending(ports, vlans), 5);
        // The loop pairs rows by index. A differing count ends the test here, before an index
        // could run past the end.
        QCOMPARE(plan.Rows().size(), changedRows.size());
        for (int i = 0; i < changedRows.size(); ++i) {
            QCOMPARE(plan.Rows()[i].SollU, changedRows[i].SollU);
            QCOMPARE(plan.Rows()[i].SollT, changedRows[i].SollT);
            QCOMPARE(plan.Rows()[i].SollName, changedRows[i].SollName);
        }
        QCOMPARE(plan.Vlans()[20].Status(), u"umbenennen"_s);
        QCOMPARE(plan.Vlans()[50].Status(), u"neu"_s);
        QCOMPARE(plan.Vlans()[99].Status(), u"wird gelöscht"_s);
        QCOMPARE(plan.Vlans().size(), changedPlans.size());

        // Reading again keeps them.
        QCOMPARE(plan.Show(FixtureState(), true), 5);
        QCOMPARE(plan.Rows()[plan.RowOf(P(1, 1, 4))].SollU, 30);
        QCOMPARE(plan.Vlans()[50].Name, u"Kameras"_s);
    }

    // port names the row to inspect afterwards. The cases that only concern VLANs use 1/1/1, which
    // must keep its 10 and 20.
    void applyPendingRules_data()
    {
        QTest::addColumn<QList<TPendingPort>>("ports");
        QTest::addColumn<QList<TPendingVlan>>("vlans");
        QTest::addColumn<int>("count");
        // QFETCH must name the same type as the column, so both use qint64 for the port key.
        QTest::addColumn<qint64>("port");
        QTest::addColumn<int>("sollU");
        QTest::addColumn<TVlanIds>("sollT");
        QTest::newRow("default VLAN deletion dropped")
            << QList<TPendingPort>{} << QList<TPendingVlan>{{1, u"DEFAULT-VLAN"_s, true}} << 0 << P(1, 1, 1) << 10
            << TVlanIds{20};
        QTest::newRow("deletion of missing VLAN dropped")
            << QList<TPendingPort>{} << QList<TPendingVlan>{{77, u"Alt"_s, true}} << 0 << P(1, 1, 1) << 10
            << TVlanIds{20};
        QTest::newRow("missing port gets a row")
            << QList<TPendingPort>{{P(3, 1, 5), true, 30, {20}, false, {}}} << QList<TPendingVlan>{} << 1 << P(3, 1, 5)
            << 30 << TVlanIds{20};
        // Untagged 0 means "leave as it is", so 10 stays. It is then taken out of the tagged list,
        // and {10, 99} becomes {99}.
        QTest::newRow("untagged 0 keeps untagged")
            << QList<TPendingPort>{{P(1, 1, 1), true, 0, {10, 99}, false, {}}} << QList<TPendingVlan>{} << 1
            << P(1, 1, 1) << 10 << TVlanIds{99};
        QTest::newRow("untagged dropped from tagged")
            << QList<TPendingPort>{{P(1, 1, 2), true, 30, {20, 30}, false, {}}} << QList<TPendingVlan>{} << 1
            << P(1, 1, 2) << 30 << TVlanIds{20};
        // The order of the tagged list counts: it is compared as it stands and kept as given, not
        // sorted.
        QTest::newRow("same tagged other order is a change")
            << QList<TPendingPort>{{Lag(1), true, 1, {99, 30, 20, 10}, false, {}}} << QList<TPendingVlan>{} << 1
            << Lag(1) << 1 << TVlanIds{99, 30, 20, 10};
        // Without the VLAN flag, the 99 and the empty tagged list in the entry are ignored; only
        // the name counts.
        QTest::newRow("name only leaves VLANs")
            << QList<TPendingPort>{{P(1, 1, 1), false, 99, {}, true, u"Neu"_s}} << QList<TPendingVlan>{} << 1
            << P(1, 1, 1) << 10 << TVlanIds{20};
        QTest::newRow("no change is not counted")
            << QList<TPendingPort>{{P(1, 1, 1), true, 10, {20}, false, {}}} << QList<TPendingVlan>{} << 0
            << P(1, 1, 1) << 10 << TVlanIds{20};
    }
    void applyPendingRules()
    {
        QFETCH(QList<TPendingPort>, ports);
        QFETCH(QList<TPendingVlan>, vlans);
        QFETCH(int, count);
        QFETCH(qint64, port);
        QFETCH(int, sollU);
        QFETCH(TVlanIds, sollT);
        TStackPlan plan;
        plan.Show(FixtureState(false), false);
        // Taken before ApplyPending, which may add a row for a port the state lacks.
        const int rowsBefore = int(plan.Rows().size());
        QCOMPARE(plan.ApplyPending(ports, vlans), count);
        const TPortRow &r = plan.Rows()[plan.FindOrAddRow(port)];
        QCOMPARE(r.SollU, sollU);
        QCOMPARE(r.SollT, sollT);
        QVERIFY(!plan.Vlans().contains(77));
        QVERIFY(!plan.Vlans()[1].Delete);
        if (port == P(3, 1, 5)) {
            QCOMPARE(plan.Rows().size(), rowsBefore + 1);
            // A row made for an unknown port starts as untagged in VLAN 1 with no tags and no
            // name, so 30 and 20 stand out as planned.
            QCOMPARE(r.IstU, 1);
            QVERIFY(r.IstT.isEmpty() && r.IstName.isEmpty());
        }
    }

    void desiredStateFeedsPlanner()
    {
        TStackPlan plan;
        plan.Show(FixtureState(), false);
        QStringList commands, errors;
        // Without changes: nothing to do.
        TPortChanges changes = PlanChanges(*plan.State(), plan.DesiredPorts(), plan.VlanSpecs(), commands, errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(commands, QStringList());
        QVERIFY(changes.isEmpty());

        MakeChanges(plan);
        const QList<TDesiredPort> desired = plan.DesiredPorts();
        // Ports are passed on completely, changed or not, and the planner finds the differences.
        // VLAN specs, checked below, cover only the changed VLANs: 1, 10 and 30 are absent.
        QCOMPARE(desired.size(), plan.Rows().size());
        QVERIFY(std::all_of(desired.cbegin(), desired.cend(), [](const TDesiredPort &d) { return d.SetTagged; }));
        // Only 2/1/6 was given a new name; the other ports' names are left out of the wish.
        QCOMPARE(std::count_if(desired.cbegin(), desired.cend(), [](const TDesiredPort &d) { return d.SetName; }), 1);
        QList<TVlanSpec> specs = plan.VlanSpecs();
        // Sorted by VLAN number so that the comparison doesn't depend on the order VlanSpecs
        // delivers.
        std::sort(specs.begin(), specs.end(), [](const TVlanSpec &a, const TVlanSpec &b) { return a.Vid < b.Vid; });
        QCOMPARE(specs, (QList<TVlanSpec>{{20, u"Voice"_s, false}, {50, u"Kameras"_s, false}, {99, u"MGMT"_s, true}}));

        // Without the deletion of VLAN 99 the wishes are valid: the planner changes exactly the edited ports.
        plan.UndeleteVlan(99);
        // VLAN 99 also comes off the port, leaving 30 with tagged 20; against the switch, only the
        // untagged VLAN still differs.
        plan.SetPort(P(1, 1, 4), 30, {20}, QString());
        changes = PlanChanges(*plan.State(), plan.DesiredPorts(), plan.VlanSpecs(), commands, errors);
        QCOMPARE(errors, QStringList());
        QList<TPortKey> changed;
        for (const TPortChange &c : changes)
            changed << c.Port;
        std::sort(changed.begin(), changed.end());
        QCOMPARE(changed, (QList<TPortKey>{P(1, 1, 4), P(2, 1, 6)}));
        // The result needs no check against the end: the comparison above has already shown that
        // 1/1/4 is among the changes.
        const auto c4 = std::find_if(changes.cbegin(), changes.cend(), [](const TPortChange &c) { return c.Port == P(1, 1, 4); });
        QCOMPARE(c4->NewUntagged, 30);
        QCOMPARE(c4->NewTagged, TVlanIds{20});
        // Only the names are looked for, so the test doesn't depend on the exact wording or order
        // of the commands.
        const QString text = commands.join(u'\n');
        QVERIFY2(text.contains(u"Kameras"_s) && text.contains(u"Voice"_s) && text.contains(u"Kamera Hof"_s),
                 qPrintable(text));
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file.
TALMERO_TEST(TestPendingForm)
#include "tst_pendingform.moc"
