// The port groups' rule without a window: its precedence on the rows of one stack against the
// plans of another stack of the site, the VLANs it plans for a group, what it keeps out of the
// site's pending form, the desired state of any stack for the all-stacks run, and when a
// member port deviates from its group.
#include "plankit.h"
#include "testregistry.h"

#include "plan/grouprule.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

TPendingPort VlanPlan(TPortKey Port, int Untagged, TVlanIds Tagged = {})
{
    return TPendingPort{Port, true, Untagged, std::move(Tagged), false, QString()};
}

TPendingPort NamePlan(TPortKey Port, const QString &Name)
{
    return TPendingPort{Port, false, 0, {}, true, Name};
}

QList<int> ForGroupPlans(const TStackPlan &Plan)
{
    QList<int> ids;
    for (const TVlanPlan &p : Plan.Vlans())
        if (p.ForGroup)
            ids << p.Vid;
    return ids;
}

// Whether the site's pending form of the plan holds a VLAN plan of its own for the port.
bool OwnVlanPlan(const TStackPlan &Plan, TPortKey Port)
{
    QList<TPendingPort> ports;
    QList<TPendingVlan> vlans;
    Plan.CollectPending(ports, vlans);
    return std::any_of(ports.cbegin(), ports.cend(), [Port](const TPendingPort &p) { return p.Port == Port && p.HasVlans; });
}

// Untagged VLAN the all-stacks run wants for a port of a stack; -1 for no entry.
int DesiredUntagged(const TSite &Site, const TSiteStack &Stack, TPortKey Port, const QHash<int, QString> &Names)
{
    const TDesiredState d = StackDesired(Site, Stack, *FixtureState(), &Names);
    for (const TDesiredPort &p : d.Desired)
        if (p.Port == Port)
            return p.Untagged;
    return -1;
}

} // namespace

class TestGroupRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void precedenceAcrossTwoStacks_data()
    {
        QTest::addColumn<int>("handU");
        QTest::addColumn<int>("untagged");
        QTest::addColumn<TVlanIds>("tagged");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("sollU");
        QTest::addColumn<TVlanIds>("sollT");
        QTest::addColumn<QList<int>>("forGroup");
        QTest::addColumn<bool>("ownPlan");
        QTest::addColumn<int>("southU");
        // Port 1/1/1 of Nord is untagged 10, tagged 20 on the switch; 1/1/1 of Süd is in the group.
        QTest::newRow("group with VLANs") << 0 << 30 << TVlanIds{30, 99, 20} << u"join"_s << 30 << TVlanIds{99, 20}
                                          << QList<int>{} << false << 30;
        QTest::newRow("group without VLANs") << 99 << 0 << TVlanIds{20} << u"join"_s << 99 << TVlanIds{20}
                                             << QList<int>{} << true << -1;
        QTest::newRow("planned by hand, then assigned") << 99 << 30 << TVlanIds{} << u"join"_s << 30 << TVlanIds{}
                                                        << QList<int>{} << false << 30;
        QTest::newRow("leaves the group") << 99 << 30 << TVlanIds{99} << u"leave"_s << 10 << TVlanIds{20}
                                          << QList<int>{} << false << 30;
        QTest::newRow("group deleted") << 0 << 30 << TVlanIds{99} << u"delete"_s << 10 << TVlanIds{20}
                                       << QList<int>{} << false << -1;
        QTest::newRow("group needs a VLAN") << 0 << 500 << TVlanIds{20} << u"join"_s << 500 << TVlanIds{20}
                                            << QList<int>{500} << false << 500;
        QTest::newRow("VLAN of the group dropped") << 0 << 500 << TVlanIds{20} << u"retarget"_s << 30 << TVlanIds{20}
                                                   << QList<int>{} << false << 30;
        QTest::newRow("group no longer configured") << 0 << 30 << TVlanIds{} << u"unconfigure"_s << 10
                                                    << TVlanIds{20} << QList<int>{} << false << -1;
        QTest::newRow("group without VLANs edited") << 99 << 0 << TVlanIds{} << u"unconfigure"_s << 99
                                                    << TVlanIds{20} << QList<int>{} << true << -1;
    }
    void precedenceAcrossTwoStacks()
    {
        QFETCH(int, handU);
        QFETCH(int, untagged);
        QFETCH(TVlanIds, tagged);
        QFETCH(QString, step);
        TCampusPlan c;
        const TPortKey port = P(1, 1, 1);
        if (handU > 0) {
            c.Plan.SetPort(port, handU, {20}, c.Row(port).SollName);
            c.Refresh();
        }
        TSiteGroup *g = c.AddGroup(u"AP"_s, untagged, tagged);
        c.Site.SetPortGroup(c.South->Id, port, g);
        c.Site.SetPortGroup(c.North->Id, port, g);
        c.Refresh();
        // What the window does when a governing group lets go of the port.
        if (step == u"leave"_s) {
            c.Site.SetPortGroup(c.North->Id, port, nullptr);
            c.Plan.ResetPortVlans({port});
        } else if (step == u"delete"_s) {
            std::erase_if(c.Site.Groups, [g](const std::unique_ptr<TSiteGroup> &x) { return x.get() == g; });
            c.Plan.ResetPortVlans({port});
        } else if (step == u"retarget"_s) {
            QCOMPARE(ForGroupPlans(c.Plan), QList<int>{500});
            g->Untagged = 30;
        } else if (step == u"unconfigure"_s) {
            const bool wasConfigured = g->Configured();
            g->Untagged = 0;
            if (wasConfigured)
                c.Plan.ResetPortVlans(g->PortsOn(c.North->Id));
        }
        c.Refresh();
        const TPortRow &row = c.Row(port);
        QTEST(row.SollU, "sollU");
        QTEST(row.SollT, "sollT");
        QTEST(ForGroupPlans(c.Plan), "forGroup");
        QTEST(OwnVlanPlan(c.Plan, port), "ownPlan");
        QTEST(DesiredUntagged(c.Site, *c.South, port, c.Names), "southU");
        if (!ForGroupPlans(c.Plan).isEmpty()) { // named from the site, never stored
            QCOMPARE(c.Plan.Vlans().value(500).Name, u"Kameras"_s);
            QList<TPendingPort> ports;
            QList<TPendingVlan> vlans;
            c.Plan.CollectPending(ports, vlans);
            QCOMPARE(vlans, QList<TPendingVlan>());
        }
        // The names are asked for only when a group needs a VLAN the stack lacks.
        QCOMPARE(c.NamesAsked > 0, untagged == 500);
    }

    // Without a site or a state the rule does nothing; a port of a group gets a row.
    void ruleNeedsSiteAndState()
    {
        TCampusPlan c;
        TSiteGroup *g = c.AddGroup(u"AP"_s, 30, {});
        c.Site.SetPortGroup(c.North->Id, P(1, 1, 30), g); // no row yet
        c.Site.SetPortGroup(c.North->Id, P(1, 1, 2), g);
        QCOMPARE(c.Refresh(), 2);
        QCOMPARE(c.Plan.Rows()[c.Plan.RowOf(P(1, 1, 30))].SollU, 30);
        QCOMPARE(c.Plan.ConfiguredGroupOf(P(1, 1, 2)), g);
        c.Plan.SetSite(nullptr, c.North->Id);
        QCOMPARE(c.Plan.ConfiguredGroupOf(P(1, 1, 2)), nullptr);
        QCOMPARE(c.Refresh(), 0);
        TStackPlan empty;
        empty.SetSite(&c.Site, c.North->Id);
        QCOMPARE(empty.ApplyGroups({}), 0);
    }

    void stackDesired()
    {
        TSite site;
        TSiteStack *a = site.AddStack(u"A"_s);
        TSiteStack *b = site.AddStack(u"B"_s);
        TSiteGroup *g = site.AddGroup(u"G"_s);
        TSiteGroup *n = site.AddGroup(u"N"_s);
        g->Untagged = 10;
        TSwitchState state;
        state.DefaultVlan = 1;
        state.Vlans.insert(20, TVlanInfo{});
        a->PendingVlans = {TPendingVlan{50, u"Neu"_s, false}, TPendingVlan{60, QString(), true}};
        TPendingPort both = VlanPlan(P(1, 1, 3), 30, {30, 40, 30, 35});
        both.HasName = true;
        both.Name = u"Drucker"_s;
        a->PendingPorts = {NamePlan(P(1, 1, 4), u"Kamera"_s), both, VlanPlan(P(1, 1, 1), 7)};
        // Group VLANs: 10 untagged, tagged 60 (pending delete: no second spec), 1 (default), 20 (exists), 70, 10.
        g->Tagged = {60, 1, 20, 70, 10};
        TSiteGroup *h = site.AddGroup(u"H"_s);
        h->Untagged = 80; // no member on A: creates nothing there
        site.SetPortGroup(b->Id, P(1, 1, 9), h);
        site.SetPortGroup(a->Id, P(1, 1, 4), g); // keeps the pending name
        site.SetPortGroup(a->Id, P(1, 1, 5), g);
        site.SetPortGroup(a->Id, P(1, 1, 6), n); // not configured: no wish
        a->PendingPorts.append(VlanPlan(P(1, 1, 5), 99)); // overridden by the group

        const QHash<int, QString> names{{70, u"Siebzig"_s}, {10, u"Zehn"_s}};
        const TDesiredState d = StackDesired(site, *a, state, &names);

        const TVlanIds groupTagged{60, 1, 20, 70};
        QCOMPARE(d.Desired.size(), 4);
        QCOMPARE(d.Desired[0], (TDesiredPort{P(1, 1, 4), 10, groupTagged, true, u"Kamera"_s, true}));
        QCOMPARE(d.Desired[1], (TDesiredPort{P(1, 1, 3), 30, {40, 35}, true, u"Drucker"_s, true}));
        QCOMPARE(d.Desired[2], (TDesiredPort{P(1, 1, 1), 7, {}, true, QString(), false}));
        QCOMPARE(d.Desired[3], (TDesiredPort{P(1, 1, 5), 10, groupTagged, true, QString(), false}));
        QCOMPARE(d.Specs, (QList<TVlanSpec>{{50, u"Neu"_s, false}, {60, QString(), true}, {70, u"Siebzig"_s, false},
                                            {10, u"Zehn"_s, false}}));

        const TDesiredState noNames = StackDesired(site, *a, state);
        QCOMPARE(noNames.Specs.at(2), (TVlanSpec{70, QString(), false}));
        const TDesiredState onB = StackDesired(site, *b, state);
        QCOMPARE(onB.Desired, (QList<TDesiredPort>{{P(1, 1, 9), 80, {}, true, QString(), false}}));
        QCOMPARE(onB.Specs, (QList<TVlanSpec>{{80, QString(), false}}));
    }

    // The rows of the selected stack and the desired state of the all-stacks run agree on
    // what a group gives its ports.
    void rowsAndDesiredAgree()
    {
        TCampusPlan c;
        TSiteGroup *g = c.AddGroup(u"AP"_s, 30, {99, 30, 20});
        for (int p : {5, 2, 7})
            c.Site.SetPortGroup(c.North->Id, P(1, 1, p), g);
        c.Refresh();
        QList<TPendingPort> ports;
        QList<TPendingVlan> vlans;
        c.Plan.CollectPending(ports, vlans);
        QCOMPARE(ports, QList<TPendingPort>()); // the group's VLANs are not stored per port
        const TDesiredState d = StackDesired(c.Site, *c.North, *c.Plan.State());
        QCOMPARE(d.Desired.size(), 3);
        for (const TDesiredPort &wish : d.Desired) {
            const TPortRow &row = c.Row(wish.Port);
            QCOMPARE(row.SollU, wish.Untagged);
            QCOMPARE(row.SollT, wish.Tagged);
        }
        // Both plan the same commands for the stack.
        QStringList fromRows, fromSite, errors;
        PlanChanges(*c.Plan.State(), c.Plan.DesiredPorts(), c.Plan.VlanSpecs(), fromRows, errors);
        PlanChanges(*c.Plan.State(), d.Desired, d.Specs, fromSite, errors);
        QCOMPARE(errors, QStringList());
        QVERIFY(!fromRows.isEmpty());
        QCOMPARE(fromRows, fromSite);
    }

    void deviatesFromGroup_data()
    {
        QTest::addColumn<int>("groupU");
        QTest::addColumn<TVlanIds>("groupT");
        QTest::addColumn<int>("portU");
        QTest::addColumn<TVlanIds>("portT");
        QTest::addColumn<bool>("deviates");
        QTest::newRow("same") << 10 << TVlanIds{20} << 10 << TVlanIds{20} << false;
        QTest::newRow("other untagged") << 10 << TVlanIds{20} << 30 << TVlanIds{20} << true;
        QTest::newRow("tagged missing") << 10 << TVlanIds{20, 99} << 10 << TVlanIds{20} << true;
        QTest::newRow("tagged extra") << 10 << TVlanIds{} << 10 << TVlanIds{20} << true;
        QTest::newRow("group order differs") << 10 << TVlanIds{99, 20} << 10 << TVlanIds{20, 99} << false;
        QTest::newRow("untagged among the tagged") << 10 << TVlanIds{10, 20} << 10 << TVlanIds{20} << false;
        QTest::newRow("tagged twice") << 10 << TVlanIds{20, 20} << 10 << TVlanIds{20} << false;
    }
    void deviatesFromGroup()
    {
        QFETCH(int, groupU);
        QFETCH(TVlanIds, groupT);
        QFETCH(int, portU);
        QFETCH(TVlanIds, portT);
        TSiteGroup g;
        g.Untagged = groupU;
        g.Tagged = groupT;
        QTEST(DeviatesFromGroup(GroupVlansAsReported(g), portU, portT), "deviates");
    }
};

TALMERO_TEST(TestGroupRule)
#include "tst_grouprule.moc"
