// Port groups in the window without a switch: the group rule on the rows of the selected
// stack against the plans of another stack, the group table ("Abweichend" over read and
// unread stacks, tints, summary, caption) under Qt's model tester, deleting a group, the
// group and assignment commands driven through scripted dialogs, and a screenshot of the tab.
#include "plan/grouprule.h"
#include "runfolder.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/assigndialog.h"
#include "ui/dialogs/groupdialog.h"
#include "ui/models/grouptablemodel.h"
#include "ui/theme/appskin.h"
#include "ui/widgets/checklist.h"
#include "ui/widgets/vlanchecklist.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The campus site with the helpers of the group tests.
struct TCampus : TCampusKit {
    TFormMain &W() { return *Kit.Window; }
    TSite &Site() { return *Kit.Window->Site(); }
    // Writes straight into the site without telling the window, so a test calls RefreshAll or runs
    // a command before it looks at rows or the table. Untagged 0 stands for a group whose VLANs
    // are not set.
    TSiteGroup *AddGroup(const QString &Name, int Untagged, const TVlanIds &Tagged)
    {
        TSiteGroup *g = Site().AddGroup(Name);
        g->Untagged = Untagged;
        g->Tagged = Tagged;
        return g;
    }
    // The texts come in the order of the column constants, so the expected lists must keep that
    // order, and a constant such as gcDiff can index the result.
    QStringList Cells(int Row)
    {
        QStringList cells;
        for (int c = 0; c < GroupColumnCount; ++c)
            cells << W().GroupModel()->index(Row, c).data().toString();
        return cells;
    }
    // A cell without a tint returns an invalid variant, so this tells tinted from untinted without
    // knowing the colour.
    bool Tinted(int Row, int Column) { return W().GroupModel()->index(Row, Column).data(Qt::BackgroundRole).isValid(); }
    // Untagged VLAN the all-stacks planning wants for a port of a stack; -1 for no entry.
    int DesiredUntagged(TSiteStack *Stack, TPortKey Port)
    {
        // StackDesired gets the site and the stack, not the window's plan, so what the window
        // holds is saved first. Callers therefore get a saved site as a side effect.
        W().SaveSiteNow();
        // The state is dereferenced without a check, so this is meant for stacks whose
        // configuration has been read.
        const TDesiredState d = StackDesired(Site(), *Stack, *W().StackState(Stack));
        for (const TDesiredPort &p : d.Desired)
            if (p.Port == Port)
                return p.Untagged;
        return -1;
    }
    // Collects the VLANs that are planned only because a group needs them. The tests here expect
    // none or one, so the order of the container does not matter.
    QList<int> ForGroupPlans()
    {
        QList<int> ids;
        for (const TVlanPlan &p : W().Plan().Vlans())
            if (p.ForGroup)
                ids << p.Vid;
        return ids;
    }
    // True only when the port has a plan of its own with VLANs; a port with just a planned name
    // does not count. The VLAN list is filled because the call demands it and is then ignored.
    bool PendingVlans(TPortKey Port)
    {
        QList<TPendingPort> ports;
        QList<TPendingVlan> vlans;
        W().Plan().CollectPending(ports, vlans);
        for (const TPendingPort &p : ports)
            if (p.Port == Port && p.HasVlans)
                return true;
        return false;
    }
};

// Fills the assignment dialog: port list, list row (0 = no group), new name; accepts.
std::function<void(QDialog &)> Assign(const QString &Ports, int Row, const QString &NewName = {})
{
    // Captures by value because the script runs later, when the command opens its dialog and the
    // arguments of Assign are long gone.
    return [=](QDialog &Dialog) {
        // A cast to a reference throws when another dialog is open, so a script cannot run against
        // the wrong one.
        auto &d = dynamic_cast<TAssignDialog &>(Dialog);
        d.SpecEdit()->setText(Ports);
        d.GroupList()->setCurrentRow(Row);
        // Row 0 has two meanings: with an empty name the ports leave their group, with a name a
        // new group is created for them.
        d.NewEdit()->setText(NewName);
        d.OkButton()->click();
    };
}

} // namespace

// A test that needs a window builds its own TCampus, so no groups, plans or queued answers pass
// from one test to the next. Dialog scripts and confirm answers are queued before the command is
// triggered, because the command uses them up while it runs.
class TestFormMainGroups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void precedence_data()
    {
        // Untagged VLAN planned by hand before the port joins the group; 0 plans nothing.
        QTest::addColumn<int>("handU");
        QTest::addColumn<int>("untagged");
        QTest::addColumn<TVlanIds>("tagged");
        // What happens after both ports have joined: "join" adds nothing more, the others take the
        // port out, delete the group or change its VLANs.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("sollU");
        // In the first row the group has untagged 30 and tagged 30, 99, 20, and 99, 20 is
        // expected: the untagged VLAN drops out of the tagged list and the rest keeps its order.
        QTest::addColumn<TVlanIds>("sollT");
        QTest::addColumn<QList<int>>("forGroup");
        // Whether the port still has VLAN plans of its own at the end. It is true only in the rows
        // with a hand plan and a group without VLANs.
        QTest::addColumn<bool>("ownPlan");
        // Süd is not the selected stack, so its value comes from the all-stacks planning; -1 means
        // that nothing is wanted for the port.
        QTest::addColumn<int>("southU");
        // Port 1/1/1 of Nord is untagged 10, tagged 20 on the switch; 1/1/1 of Süd is in the group.
        QTest::newRow("group with VLANs") << 0 << 30 << TVlanIds{30, 99, 20} << u"join"_s << 30 << TVlanIds{99, 20}
                                          << QList<int>{} << false << 30;
        // Untagged 0 leaves the group without a say: the hand plan 99 stays, and Süd gets no entry
        // although the group lists a tagged VLAN.
        QTest::newRow("group without VLANs") << 99 << 0 << TVlanIds{20} << u"join"_s << 99 << TVlanIds{20}
                                             << QList<int>{} << true << -1;
        // The group beats the hand plan, 30 instead of 99, and its empty tagged list also removes
        // the 20 that the switch has.
        QTest::newRow("planned by hand, then assigned") << 99 << 30 << TVlanIds{} << u"join"_s << 30 << TVlanIds{}
                                                        << QList<int>{} << false << 30;
        // The port falls back to the switch values 10 and 20, not to the earlier hand plan 99. The
        // member on Süd stays in the group and still wants 30.
        QTest::newRow("leaves the group") << 99 << 30 << TVlanIds{99} << u"leave"_s << 10 << TVlanIds{20}
                                          << QList<int>{} << false << 30;
        QTest::newRow("group deleted") << 0 << 30 << TVlanIds{99} << u"delete"_s << 10 << TVlanIds{20}
                                       << QList<int>{} << false << -1;
        // VLAN 500 exists on Süd but not on Nord, so Nord needs a plan to create it, marked as
        // made for the group.
        QTest::newRow("group needs a VLAN") << 0 << 500 << TVlanIds{20} << u"join"_s << 500 << TVlanIds{20}
                                            << QList<int>{500} << false << 500;
        // Starts with 500 and moves to 30, which Nord already has, so the plan for 500 must vanish
        // with its reason.
        QTest::newRow("VLAN of the group dropped") << 0 << 500 << TVlanIds{20} << u"retarget"_s << 30 << TVlanIds{20}
                                                   << QList<int>{} << false << 30;
        // This group did govern its ports, so losing its VLANs sends them back to the switch
        // values and leaves Süd without an entry.
        QTest::newRow("group no longer configured") << 0 << 30 << TVlanIds{} << u"unconfigure"_s << 10
                                                    << TVlanIds{20} << QList<int>{} << false << -1;
        // A group without VLANs never governed its ports: editing or deleting it keeps their own plans.
        QTest::newRow("group without VLANs edited") << 99 << 0 << TVlanIds{} << u"unconfigure"_s << 99
                                                    << TVlanIds{20} << QList<int>{} << true << -1;
        QTest::newRow("group without VLANs deleted") << 99 << 0 << TVlanIds{} << u"delete"_s << 99 << TVlanIds{20}
                                                     << QList<int>{} << true << -1;
    }
    void precedence()
    {
        QFETCH(int, handU);
        QFETCH(int, untagged);
        QFETCH(TVlanIds, tagged);
        QFETCH(QString, step);
        TCampus c;
        const TPortKey port = P(1, 1, 1);
        // The hand plan has to come before the group, since the rows test what joining does to a
        // plan that already exists.
        if (handU > 0) {
            QVERIFY(c.Kit.PlanUntagged(port, handU));
        }
        TSiteGroup *g = c.AddGroup(u"AP"_s, untagged, tagged);
        c.Site().SetPortGroup(c.South->Id, port, g);
        c.Site().SetPortGroup(c.North->Id, port, g);
        // Brings the group rule into the rows. For the "join" cases this is the whole step.
        c.W().RefreshAll();
        if (step == u"leave"_s) {
            c.Kit.User.DialogScripts << Assign(u"1/1/1"_s, 0);
            c.W().DoAssignGroup();
            QVERIFY2(c.Log().contains(u"1 Port(s) aus ihrer Gruppe genommen – sie werden wieder einzeln verwaltet."_s),
                     qPrintable(c.Log()));
        } else if (step == u"delete"_s) {
            c.W().Tabs->setCurrentWidget(c.W().TabGroups);
            c.W().GroupGrid->selectRow(0);
            // The answer must be waiting before the click, because the question is asked inside
            // it.
            c.Kit.User.ConfirmAnswers << true;
            c.W().btnGroupDelete->click();
            QVERIFY(c.Kit.User.Messages.contains(u"confirm: Gruppe „AP“ löschen?\r\n\r\n2 Port(s) werden danach wieder "
                                                 u"einzeln verwaltet. Ihre VLANs auf den Switches bleiben unverändert."_s));
            QVERIFY(c.Site().Groups.empty());
            QVERIFY(c.Log().endsWith(u"Gruppe „AP“ gelöscht."_s));
            QVERIFY(c.Site().GroupOf(c.South->Id, port) == nullptr);
        } else if (step == u"retarget"_s) {
            // Shows that the plan for 500 was there at first; otherwise the empty list expected at
            // the end would prove nothing.
            QCOMPARE(c.ForGroupPlans(), QList<int>{500});
            g->Untagged = 30;
            c.W().RefreshAll();
        } else if (step == u"unconfigure"_s) {
            c.Kit.User.DialogScripts << [](QDialog &Dialog) {
                auto &d = dynamic_cast<TGroupDialog &>(Dialog);
                // The first entry of the combo stands for no VLAN, which is why the group is no
                // longer configured after "OK".
                d.UntaggedCombo()->setCurrentIndex(0);
                d.OkButton()->click();
            };
            c.W().EditGroup(g);
            QVERIFY(!g->Configured());
            QVERIFY(c.Log().contains(u"Gruppe „AP“ geändert: VLANs nicht festgelegt, 2 Port(s)."_s));
        }
        const TPortRow &row = c.Kit.Row(port);
        QTEST(row.SollU, "sollU");
        QTEST(row.SollT, "sollT");
        QTEST(c.ForGroupPlans(), "forGroup");
        QTEST(c.PendingVlans(port), "ownPlan");
        QTEST(c.DesiredUntagged(c.South, port), "southU");
        if (!c.ForGroupPlans().isEmpty()) // named after the stack that knows the VLAN, never stored
            QCOMPARE(c.W().Plan().Vlans().value(500).Name, u"Kameras"_s);
        // DesiredUntagged has just saved the site, so the stored plans are current here. VLAN 500
        // among them would mean that a plan made for the group had been written as the user's own.
        QVERIFY(std::none_of(c.North->PendingVlans.cbegin(), c.North->PendingVlans.cend(),
                             [](const TPendingVlan &v) { return v.Vid == 500; }));
    }

    void portsLeavingResetOnlyOnTheSelectedStack()
    {
        TCampus c;
        TSiteGroup *g = c.AddGroup(u"AP"_s, 30, {});
        // The plan sits on Süd under the same port number that leaves the group on Nord, so a
        // reset that ignored the stack would wipe it.
        TPendingPort southPlan;
        southPlan.Port = P(1, 1, 2);
        southPlan.HasName = true;
        southPlan.Name = u"Flur"_s;
        c.South->PendingPorts << southPlan;
        // Four members, two on each stack; three are left after the dialog.
        for (TSiteStack *s : {c.North, c.South})
            for (int p : {2, 3})
                c.Site().SetPortGroup(s->Id, P(1, 1, p), g);
        // Gives the leaving port a plan besides its VLANs, to show that only the VLANs are reset.
        QVERIFY(c.Kit.PlanName(P(1, 1, 2), u"AP Flur"_s));
        QCOMPARE(c.Kit.Row(P(1, 1, 2)).SollU, 30);
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TGroupDialog &>(Dialog);
            // Looks the member up by value, so the order of the list does not matter. The 0 is the
            // stack's place in the dialog, here Nord.
            for (int i = 0; i < d.Items().size(); ++i) // Nord 1/1/2 untick, all others stay
                if (d.Items()[i] == TGroupMemberItem{0, P(1, 1, 2)})
                    d.MemberList()->SetChecked(i, false);
            d.OkButton()->click();
        };
        c.W().Tabs->setCurrentWidget(c.W().TabGroups);
        c.W().GroupGrid->selectRow(0);
        c.W().btnGroupEdit->click();
        QCOMPARE(g->Members.size(), 3);
        const TPortRow &left = c.Kit.Row(P(1, 1, 2));
        QCOMPARE(left.SollU, left.IstU);
        QCOMPARE(left.SollName, u"AP Flur"_s); // the planned name stays
        QCOMPARE(c.Kit.Row(P(1, 1, 3)).SollU, 30);
        QCOMPARE(c.South->PendingPorts.size(), 1); // the other stack's plans are not touched
        QVERIFY(c.Log().contains(u"Gruppe „AP“ geändert: untagged 30, 3 Port(s)."_s));
    }

    void groupTableCountsDeviatingAndUnread()
    {
        TCampus c;
        TSiteGroup *ap = c.AddGroup(u"AP 10"_s, 10, {20});
        ap->Notes = u"Flur\r\nOst"_s;
        c.Site().SetPortGroup(c.North->Id, P(1, 1, 1), ap); // matches: 10, tagged 20
        c.Site().SetPortGroup(c.North->Id, P(1, 1, 9), ap); // 30 on the switch
        c.Site().SetPortGroup(c.South->Id, P(1, 1, 2), ap); // matches
        c.Site().SetPortGroup(c.Store->Id, P(1, 1, 1), ap); // never read
        // Added after "AP 10" on purpose: only sorting can put it in the first row, and plain text
        // order would put it behind.
        TSiteGroup *matching = c.AddGroup(u"AP 9"_s, 30, {});
        c.Site().SetPortGroup(c.South->Id, P(1, 1, 10), matching);
        // With no untagged VLAN there is nothing to compare, so the row shows a dash instead of an
        // unread count, and its tagged 99 is not shown either.
        TSiteGroup *open = c.AddGroup(u"Drucker"_s, 0, {99});
        c.Site().SetPortGroup(c.Store->Id, P(1, 1, 5), open);
        c.W().RefreshAll();

        // Checks the model now and again on each change it signals, so it has to live until the
        // end of the test to cover the later refreshes and the emptied table.
        QAbstractItemModelTester tester(c.W().GroupModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(c.W().GroupModel()->rowCount(), 3);
        // Natural order: "AP 9" before "AP 10".
        QCOMPARE(c.Cells(0), (QStringList{u"AP 9"_s, u"30 (Server LAN)"_s, u"–"_s, u"1"_s, u"Süd (1)"_s, u"0"_s, QString()}));
        // Of the four members one deviates, 30 instead of 10 on Nord 1/1/9, and the one on the
        // unread stack is counted apart. Each line break character in the notes becomes a space,
        // so "\r\n" gives two.
        QCOMPARE(c.Cells(1), (QStringList{u"AP 10"_s, u"10 (Clients)"_s, u"20"_s, u"4"_s,
                                          u"Nord (2), Süd (1), Lager (1)"_s, u"1 (+1 ungelesen)"_s, u"Flur  Ost"_s}));
        QCOMPARE(c.Cells(2), (QStringList{u"Drucker"_s, u"(nicht festgelegt)"_s, QString(), u"1"_s, u"Lager (1)"_s,
                                          u"–"_s, QString()}));
        // Only the group with a deviating port is tinted, and then across the whole row; the
        // matching and the unconfigured group stay plain.
        for (int col = 0; col < GroupColumnCount; ++col) {
            QVERIFY(!c.Tinted(0, col));
            QVERIFY(c.Tinted(1, col));
            QVERIFY(!c.Tinted(2, col));
        }
        QVERIFY(c.W().GroupModel()->index(1, gcDiff).data(Qt::BackgroundRole)
                != c.W().GroupModel()->index(1, gcName).data(Qt::BackgroundRole)); // strong in "Abweichend"
        QCOMPARE(c.W().Tabs->tabText(c.W().Tabs->indexOf(c.W().TabGroups)), u"Gruppen (3)"_s);
        // The totals add up the rows: 1 + 4 + 1 ports and one deviating. The unread member is not
        // counted as deviating.
        QCOMPARE(c.W().lblGroupInfo->text(),
                 u"3 Gruppe(n), 6 Port(s) in Gruppen, davon 1 abweichend vom zuletzt gelesenen Stand der Switche. "
                 u"Übertragen: \"Vorschau – alle Stacks\", dann \"Anwenden – alle Stacks\"."_s);

        // Reading "Lager" turns its member into a deviating one (1/1/1 is untagged 10, tagged 20
        // there too, so only the changed configuration decides).
        c.Store->ConfigText = Fixture(u"two-unit-config.txt"_s).replace(u" tagged ethe 1/1/1 to 1/1/8 lag 1"_s,
                                                                          u" tagged ethe 1/1/2 to 1/1/8 lag 1"_s);
        c.Store->ConfigTime = EncodeDateTime(2026, 12, 2, 9, 0);
        c.W().GroupGrid->selectRow(1);
        c.W().RefreshGroupGrid();
        QCOMPARE(c.Cells(1)[gcDiff], u"2"_s);
        QCOMPARE(c.W().GroupGrid->selectionModel()->selectedRows().first().row(), 1); // selection kept
        // A stack whose stored configuration is gone counts as unread again.
        c.Store->ConfigText.clear();
        c.W().RefreshGroupGrid();
        QCOMPARE(c.Cells(1)[gcDiff], u"1 (+1 ungelesen)"_s);

        c.Site().Groups.clear();
        c.W().RefreshAll();
        QCOMPARE(c.W().GroupModel()->rowCount(), 0);
        QCOMPARE(c.W().lblGroupInfo->text(),
                 u"Noch keine Gruppen. \"Neue Gruppe ...\" oder im Reiter Ports \"Gruppe zuordnen ...\"."_s);
        QCOMPARE(c.W().Tabs->tabText(c.W().Tabs->indexOf(c.W().TabGroups)), u"Gruppen (0)"_s);
    }

    void selectedGroupAndRefusals()
    {
        TCampus c;
        TSiteGroup *g = c.AddGroup(u"AP"_s, 30, {});
        // A second group is needed to tell the two sources apart: the selected port leads to "AP",
        // the table row to "Andere".
        c.AddGroup(u"Andere"_s, 0, {});
        c.Site().SetPortGroup(c.North->Id, P(1, 1, 4), g);
        c.W().RefreshAll();
        // Ports tab with a grouped port selected: that port's group.
        c.W().Tabs->setCurrentWidget(c.W().TabPorts);
        QVERIFY(c.W().SelectPort(P(1, 1, 4)));
        QCOMPARE(c.W().SelectedGroup(), g);
        // Otherwise the group table's row ("Andere" sorts first).
        c.W().GroupGrid->selectRow(0);
        // Port 1/1/5 is in no group, so the row selected in the table decides although the Ports
        // tab is in front.
        QVERIFY(c.W().SelectPort(P(1, 1, 5)));
        QCOMPARE(c.W().SelectedGroup()->Name, u"Andere"_s);
        // Now neither the port nor the table gives a group, and the command has to refuse.
        c.W().GroupGrid->clearSelection();
        c.W().btnGroupEdit->click();
        QCOMPARE(c.Kit.User.Messages.last(), u"error: Bitte zuerst eine Gruppe im Reiter \"Gruppen\" markieren."_s);
        // A "No" to the deletion keeps the group.
        c.W().GroupGrid->selectRow(1);
        // No answer is queued for this question, and the kit then answers "No".
        c.W().btnGroupDelete->click();
        QCOMPARE(c.Site().Groups.size(), size_t(2));
        // Without a configuration the assignment is refused.
        c.W().ClearState();
        c.W().btnAssignGroup->click();
        QCOMPARE(c.Kit.User.Messages.last(),
                 u"error: Zuerst die Konfiguration vom Switch lesen oder eine Config-Datei laden."_s);
        QVERIFY(c.Kit.User.DialogScripts.isEmpty());
    }

    void portExists_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("status");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("exists");
        // Without a state nothing can be ruled out, so even an unlikely port number is accepted.
        QTest::newRow("no state") << false << false << u"9/1/99"_s << true;
        QTest::newRow("no port status") << true << false << u"1/1/30"_s << true;
        QTest::newRow("in the status") << true << true << u"1/1/20"_s << true;
        // Being named in the configuration is enough, even when the port status does not list the
        // port.
        QTest::newRow("named only") << true << true << u"1/1/9"_s << true;
        // The same port passes two rows up, where no status was read: a port is called missing
        // only when a status is there to say so.
        QTest::newRow("unknown") << true << true << u"1/1/30"_s << false;
    }
    void portExists()
    {
        QFETCH(bool, state);
        QFETCH(bool, status);
        QFETCH(QString, port);
        // Owns the state during the call, since PortExists gets a plain pointer.
        auto s = TWindowKit::FixtureState(status);
        QTEST(TFormMain::PortExists(state ? s.get() : nullptr, ParsePort(port)), "exists");
    }

    // ---- commands with scripted dialogs

    void newGroupOverTwoStacksReachesBothPreviews()
    {
        TCampus c;
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TGroupDialog &>(Dialog);
            // A check that fails inside a script returns from the script only; the test goes on
            // after the command that opened the dialog.
            QCOMPARE(d.windowTitle(), u"Neue Portgruppe"_s);
            QCOMPARE(d.StackCombo()->currentIndex(), 0); // the selected stack
            // The spaces must be trimmed; the log, the table and the file are expected to say
            // "Drucker".
            d.NameEdit()->setText(u"  Drucker "_s);
            d.UntaggedCombo()->setCurrentIndex(d.UntaggedCombo()->findText(u"500 - Kameras"_s));
            d.TaggedList()->SetChecked(d.TaggedList()->IndexOf(99), true);
            d.SpecEdit()->setText(u"1/1/11"_s);
            // Typed ports belong to the stack chosen in the combo, so those of Nord are added
            // before the switch to Süd.
            d.AddButton()->click();
            d.StackCombo()->setCurrentIndex(1);
            d.SpecEdit()->setText(u"1/1/11-12"_s); // taken over by "OK"
            d.OkButton()->click();
        };
        c.W().btnGroupNew->click();
        QVERIFY2(c.Log().contains(u"Gruppe „Drucker“ angelegt: untagged 500, tagged 99, 3 Port(s)."_s), qPrintable(c.Log()));
        QVERIFY(c.Log().contains(u"Übertragen auf die Switche: Reiter \"Gruppen\" → \"Vorschau – alle Stacks\", dann "
                                 u"\"Anwenden – alle Stacks\"."_s));
        QCOMPARE(c.W().GroupGrid->selectionModel()->selectedRows().first().data().toString(), u"Drucker"_s);
        // Saved at once, with both stacks' members.
        QVERIFY(!c.W().SaveScheduled());
        // Reads the file back instead of asking the site in memory, so this proves what was
        // written.
        const auto stored = TSite::LoadFromFile(c.Site().FileName);
        QCOMPARE(stored->Groups.size(), size_t(1));
        QCOMPARE(stored->Groups[0]->PortsOn(c.North->Id), (TPortKeys{P(1, 1, 11)}));
        QCOMPARE(stored->Groups[0]->PortsOn(c.South->Id), (TPortKeys{P(1, 1, 11), P(1, 1, 12)}));

        c.W().btnPreview->click();
        // Preview of the selected stack alone. Nord lacks VLAN 500, so the commands have to create
        // it before port 1/1/11 can use it.
        const QString single = c.W().Plan().PendingCommands().join(u'\n');
        QVERIFY2(single.contains(u"vlan 500 name Kameras by port"_s), qPrintable(single));
        QVERIFY(single.contains(u"untagged ethe 1/1/11"_s));
        c.W().btnMultiPreview->click();
        const QString log = c.Log();
        const qsizetype south = log.indexOf(u"--- Stack \"Süd\""_s);
        QVERIFY2(log.indexOf(u"--- Stack \"Nord\""_s) >= 0 && south >= 0, qPrintable(log));
        // Cut off at the heading of Süd, so that the line creating VLAN 500 on Nord cannot disturb
        // the last check.
        const QString southPart = log.mid(south);
        QVERIFY2(southPart.contains(u"untagged ethe 1/1/11 to 1/1/12"_s), qPrintable(southPart));
        QVERIFY(southPart.contains(u"tagged ethe 1/1/11 to 1/1/12"_s));
        QVERIFY(!southPart.contains(u"vlan 500 name"_s)); // Süd has the VLAN already
    }

    void assignToExistingGroupAndBackOut()
    {
        TCampus c;
        TSiteGroup *g = c.AddGroup(u"Kameras"_s, 30, {99});
        c.Site().SetPortGroup(c.North->Id, P(1, 1, 11), g);
        c.AddGroup(u"Andere"_s, 20, {});
        c.W().RefreshAll();
        // Bulk port field, nothing selected, the group in list row 2 ("Andere" sorts first);
        // 1/1/11 is in the group already and 1/1/30 does not exist.
        c.W().PortGrid->clearSelection();
        // With no row selected, the dialog takes its ports from this field, without the outer
        // spaces.
        c.W().edBulkPorts->setText(u" 1/1/11-12, 1/1/30 "_s);
        QString preset;
        // Capturing by reference is fine here, because the script runs within the click below
        // while preset still exists.
        c.Kit.User.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TAssignDialog &>(Dialog);
            preset = d.SpecEdit()->text();
            QCOMPARE(d.GroupList()->item(2)->text(), u"Kameras   (untagged 30, tagged 99, 1 Port)"_s);
            // Builds the script and runs it at once on the open dialog, with the preset ports left
            // as they are.
            Assign(d.SpecEdit()->text(), 2)(Dialog);
        };
        c.W().btnAssignGroup->click();
        QCOMPARE(preset, u"1/1/11-12, 1/1/30"_s);
        // Three ports were named: 1/1/11 is a member already and not counted, 1/1/12 is new, and
        // 1/1/30 is skipped as missing.
        QVERIFY2(c.Log().contains(u"1 Port(s) der Gruppe „Kameras“ zugeordnet (untagged 30, tagged 99).\n"
                                  u"1 Port(s) gibt es auf diesem Stack nicht – übersprungen."_s),
                 qPrintable(c.Log()));
        QCOMPARE(g->PortsOn(c.North->Id), (TPortKeys{P(1, 1, 11), P(1, 1, 12)}));
        QCOMPARE(c.Kit.Row(P(1, 1, 12)).SollU, 30);
        QVERIFY(!c.W().SaveScheduled());

        // Again: all already in the group, none counted.
        c.Kit.User.DialogScripts << Assign(u"1/1/11-12"_s, 2);
        c.W().btnAssignGroup->click();
        QVERIFY(c.Log().endsWith(u"0 Port(s) der Gruppe „Kameras“ zugeordnet (untagged 30, tagged 99)."_s));

        // A selected port row: its group is preselected; "(keine Gruppe …)" takes it out.
        c.W().Tabs->setCurrentWidget(c.W().TabPorts);
        // With a row selected, the dialog is preset with that port instead of the bulk field.
        QVERIFY(c.W().SelectPort(P(1, 1, 12)));
        int preselected = -1;
        c.Kit.User.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TAssignDialog &>(Dialog);
            preselected = d.GroupList()->currentRow();
            QCOMPARE(d.SpecEdit()->text(), u"1/1/12"_s);
            Assign(u"1/1/12"_s, 0)(Dialog);
        };
        c.W().miGroupAssign->trigger();
        QCOMPARE(preselected, 2);
        QVERIFY(c.Log().endsWith(u"1 Port(s) aus ihrer Gruppe genommen – sie werden wieder einzeln verwaltet."_s));
        QCOMPARE(c.Site().GroupOf(c.North->Id, P(1, 1, 12)), nullptr);
        const TPortRow &out = c.Kit.Row(P(1, 1, 12));
        // The port has no plan of its own, so after leaving the group it wants exactly what the
        // switch has.
        QCOMPARE(out.SollU, out.IstU);
        QCOMPARE(out.SollT, out.IstT);
    }

    void assignToNewGroupOpensItsDialog()
    {
        TCampus c;
        c.W().PortGrid->clearSelection();
        c.Kit.User.DialogScripts << Assign(u"1/1/20"_s, 0, u"Neu"_s);
        // Scripts run in the order they were queued. The assignment command opens this second
        // dialog by itself, once the new group exists.
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TGroupDialog &>(Dialog);
            QCOMPARE(d.NameEdit()->text(), u"Neu"_s);
            // The port is a member before the dialog opens, so the log reports the assignment
            // first, still without VLANs, and then the change to untagged 99.
            QCOMPARE(d.Items(), (QList<TGroupMemberItem>{{0, P(1, 1, 20)}}));
            QVERIFY(!d.TaggedList()->isEnabled()); // no untagged VLAN chosen yet
            d.UntaggedCombo()->setCurrentIndex(d.UntaggedCombo()->findText(u"99 - MGMT"_s));
            QVERIFY(d.TaggedList()->isEnabled());
            d.OkButton()->click();
        };
        c.W().btnAssignGroup->click();
        QVERIFY(c.Kit.User.Messages.contains(u"dialog: Portgruppe bearbeiten"_s));
        QVERIFY2(c.Log().contains(u"1 Port(s) der Gruppe „Neu“ zugeordnet (VLANs nicht festgelegt)."_s), qPrintable(c.Log()));
        QVERIFY(c.Log().contains(u"Gruppe „Neu“ geändert: untagged 99, 1 Port(s)."_s));
        QCOMPARE(c.Kit.Row(P(1, 1, 20)).SollU, 99);

        // A used name ends the command with the site's message and changes nothing.
        c.Kit.User.DialogScripts << Assign(u"1/1/21"_s, 0, u"NEU"_s);
        c.W().btnAssignGroup->click();
        QCOMPARE(c.Kit.User.Messages.last(), u"error: Eine Gruppe \"NEU\" gibt es an diesem Standort bereits."_s);
        QCOMPARE(c.Site().Groups.size(), size_t(1));
        QCOMPARE(c.Site().GroupOf(c.North->Id, P(1, 1, 21)), nullptr);
    }

    void editGroupReportsMissingPortsAndCancelChangesNothing()
    {
        TCampus c;
        TSiteGroup *g = c.AddGroup(u"AP"_s, 30, {});
        TSiteGroup *other = c.AddGroup(u"Alt"_s, 0, {});
        c.Site().SetPortGroup(c.South->Id, P(1, 1, 9), other);
        c.W().RefreshAll();
        QStringList captions;
        c.Kit.User.DialogScripts << [&](QDialog &Dialog) {
            auto &d = dynamic_cast<TGroupDialog &>(Dialog);
            // The combo lists the stacks in the order Nord, Süd, Lager, so 1 is Süd and 2 is the
            // stack that was never read.
            d.StackCombo()->setCurrentIndex(1);
            d.SpecEdit()->setText(u"1/1/9, 1/1/30"_s);
            d.AddButton()->click();
            d.StackCombo()->setCurrentIndex(2);
            d.SpecEdit()->setText(u"1/1/1"_s);
            d.AddButton()->click();
            // Read before "OK", while the dialog and its list still exist.
            for (int i = 0; i < d.MemberList()->Count(); ++i)
                captions << d.MemberList()->Caption(i);
            d.OkButton()->click();
        };
        c.W().EditGroup(g);
        // The captions warn but do not block: 1/1/30 is listed as missing and left out only on
        // "OK", while the port on the unread stack cannot be checked and is accepted.
        QCOMPARE(captions, (QStringList{
                               u"Süd   1/1/9   „srv-01“  Ist: untagged 30  – bisher Gruppe „Alt“"_s,
                               u"Süd   1/1/30   Ist: untagged 1  – Port auf dem Switch nicht vorhanden!"_s,
                               u"Lager   1/1/1   (Konfiguration noch nicht gelesen)"_s,
                           }));
        QVERIFY2(c.Log().contains(u"Port 1/1/30 gibt es auf Stack \"Süd\" nicht – nicht in die Gruppe übernommen."_s),
                 qPrintable(c.Log()));
        QCOMPARE(g->Members.size(), 2); // Süd 1/1/9 moved here, Lager 1/1/1 taken unread
        QCOMPARE(c.Site().GroupOf(c.South->Id, P(1, 1, 9)), g);
        QVERIFY(other->Members.isEmpty());

        // Cancel: the group, the site file and the log stay as they are.
        const QString log = c.Log();
        // A copy of the list, so a change to the group's members would show in the comparison
        // below.
        const QList<TGroupMember> members = g->Members;
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TGroupDialog &>(Dialog);
            d.NameEdit()->setText(u"Anders"_s);
            // Unticks the members, so a cancelled dialog that was applied anyway would empty the
            // group.
            d.MemberList()->CheckShown(false);
            d.reject();
        };
        c.W().EditGroup(g);
        QCOMPARE(g->Name, u"AP"_s);
        QCOMPARE(g->Members, members);
        QCOMPARE(c.Log(), log);
    }

    void groupVlanItems()
    {
        TCampus c;
        // 4000 is on no stack and must still be offered, without a name, so the group keeps its
        // choice. 0 and 5000 are not valid VLAN numbers and must not appear; 10 must not appear
        // twice.
        TSiteGroup *g = c.AddGroup(u"AP"_s, 4000, {10, 0, 5000});
        // A VLAN that is only planned is offered too, under its planned name.
        QVERIFY(c.Kit.PlanNewVlan(77, u"Geplant"_s));
        QVERIFY(c.Kit.PlanVlanDeletion(99)); // still offered by Süd, with its name there
        const QList<TVlanItem> items = c.W().GroupVlanItems(g);
        QStringList captions;
        for (const TVlanItem &i : items)
            captions << VlanItemCaption(i);
        QCOMPARE(captions, (QStringList{u"1 - DEFAULT-VLAN"_s, u"10 - Clients"_s, u"20 - VoIP"_s, u"30 - Server LAN"_s,
                                        u"77 - Geplant"_s, u"99 - MGMT"_s, u"500 - Kameras"_s, u"4000"_s}));
    }

    void screenshotOfTheGroupsTab()
    {
        TCampus c;
        ApplySkin(skDark);
        TSiteGroup *ap = c.AddGroup(u"Access Points"_s, 10, {20});
        ap->Notes = u"alle APs im Neubau"_s;
        for (int p : {1, 2, 9})
            c.Site().SetPortGroup(c.North->Id, P(1, 1, p), ap);
        c.Site().SetPortGroup(c.South->Id, P(1, 1, 3), ap);
        c.Site().SetPortGroup(c.Store->Id, P(1, 1, 3), ap);
        TSiteGroup *cams = c.AddGroup(u"Kameras"_s, 500, {});
        c.Site().SetPortGroup(c.South->Id, P(2, 1, 6), cams);
        c.AddGroup(u"Drucker"_s, 0, {});
        c.W().RefreshAll();
        c.W().SetSkin(skDark);
        c.W().Tabs->setCurrentWidget(c.W().TabGroups);
        // Sorted by name the rows are "Access Points", "Drucker", "Kameras", so row 2 is
        // "Kameras".
        c.W().GroupGrid->selectRow(2);
        c.W().show();
        // The picture is taken only once the window is really on screen, with its final size and
        // layout.
        QVERIFY(QTest::qWaitForWindowExposed(c.Kit.Window.get()));
        const QString folder = KelmarTest::ScreenshotFolder();
        QVERIFY(QDir().mkpath(folder));
        const QPixmap shot = c.W().grab();
        // A pixmap counts device pixels and a widget counts logical ones, so this holds at a scale
        // factor of 1. The cell rectangle below relies on the same scale.
        QCOMPARE(shot.size(), c.W().size());
        // The selected group's row is drawn in the selection colour, the window in the dark skin.
        QTableView *grid = c.W().GroupGrid;
        const QModelIndex selected = grid->selectionModel()->selectedRows().value(0);
        QCOMPARE(selected.row(), 2);
        // visualRect counts from the table's viewport, the picture from the window, so the
        // rectangle is moved by the viewport's position.
        const QRect cell = grid->visualRect(selected).translated(RectIn(grid->viewport(), &c.W()).topLeft());
        // Whether the window is active depends on the platform, so the selection colour is looked
        // up for both states.
        const QPalette palette = grid->palette();
        const int selectedPixels = PixelsOf(shot.toImage(), cell, palette.color(QPalette::Active, QPalette::Highlight))
            + PixelsOf(shot.toImage(), cell, palette.color(QPalette::Inactive, QPalette::Highlight));
        // Text and edges cover part of the cell, so a third is enough: a cell of 150 by 24 pixels
        // needs more than 1200 in the selection colour.
        QVERIFY2(selectedPixels > cell.width() * cell.height() / 3, qPrintable(QString::number(selectedPixels)));
        QVERIFY(MeanLightness(shot.toImage()) < 0.4);
        // Saved last, so a picture that failed a check above does not replace an earlier one.
        QVERIFY(shot.save(folder + u"/groups-tab-dark.png"_s));
    }
};

TALMERO_TEST(TestFormMainGroups)
#include "tst_formmain_groups.moc"
