// Site model: ids, backups, display names, group rules and id renewal.
#include "sites/sitemodel.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Packs the three numbers into decimal digits, so P(1, 1, 7) is 1001007. Module and port must stay
// below 1000 or two ports could share a key. Numeric order is then unit, module, port. The LL
// factors keep the arithmetic wide enough for TPortKey.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }

// Turns the expected error into a string that can be compared. If f throws nothing, the
// placeholder comes back and the comparison fails with readable text. Exceptions other than
// ESiteError pass through.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ESiteError &e) {
        return e.Message();
    }
    return u"<kein Fehler>"_s;
}

// Positional initialisation: the values must follow the field order of TPendingPort. The first
// flag marks the VLAN part as planned, the second leaves the name part unset.
TPendingPort VlanPlan(TPortKey Port, int Untagged, TVlanIds Tagged = {})
{
    return TPendingPort{Port, true, Untagged, std::move(Tagged), false, QString()};
}

// Counterpart of VlanPlan: only the name part is flagged, and the VLAN values 0 and {} are
// fillers.
TPendingPort NamePlan(TPortKey Port, const QString &Name)
{
    return TPendingPort{Port, false, 0, {}, true, Name};
}

// A site with stacks "A" and "B" and a configured group G (untagged 10, tagged 20) and a plain group N.
struct Fixture {
    // Must stay the first member, because the initialisers of the pointers below already call into
    // it.
    TSite Site;
    TSiteStack *A = Site.AddStack(u"A"_s);
    TSiteStack *B = Site.AddStack(u"B"_s);
    TSiteGroup *G = Site.AddGroup(u"G"_s);
    TSiteGroup *N = Site.AddGroup(u"N"_s);
    Fixture()
    {
        // Runs after the member initialisers, so G already points into Site. N keeps its defaults
        // and so stays unconfigured.
        G->Untagged = 10;
        G->Tagged = {20};
    }
};

} // namespace

class TestSiteModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newIdForm()
    {
        // Lower-case hex in groups of 8-4-4-4-12 with four hyphens, which gives the 36 characters
        // the other tests check.
        static const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 1000; ++i) {
            const QString id = NewId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // The set drops repeats, so a single duplicate among the 1000 ids would make it smaller.
        QCOMPARE(seen.size(), 1000);
    }

    void defaults()
    {
        TSite site;
        QCOMPARE(site.Id.size(), 36);
        QVERIFY(site.Name.isEmpty() && site.FileName.isEmpty() && site.Stacks.empty() && site.Groups.empty());
        TSiteStack *s = site.AddStack(u"  Kern  "_s);
        // A stack name is stored with its blanks, whereas AddGroup trims the name it is given.
        QCOMPARE(s->Name, u"  Kern  "_s);
        QCOMPARE(s->User, u"super"_s);
        QCOMPARE(s->SshPort, 22);
        QCOMPARE(s->ConfigTime, 0.0);
        QVERIFY(s->Id != site.Id);
        QCOMPARE(site.StackById(s->Id), s);
        // Ids are compared case-sensitively, so the upper-case spelling finds nothing.
        QCOMPARE(site.StackById(s->Id.toUpper()), nullptr);
        QCOMPARE(site.GroupById(s->Id), nullptr);
        TSiteGroup g;
        QVERIFY(!g.Configured());
        QCOMPARE(g.Id.size(), 36);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << u"Kern"_s << u"10.0.0.1"_s << u"Kern"_s;
        QTest::newRow("host") << u""_s << u"10.0.0.1"_s << u"10.0.0.1"_s;
        QTest::newRow("neither") << u""_s << u""_s << u"(ohne Namen)"_s;
    }
    // The name wins, then the host; only when both are empty does the placeholder appear.
    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(QString, shown);
        TSiteStack s;
        s.Name = name;
        s.Host = host;
        QCOMPARE(s.DisplayName(), shown);
    }

    void addBackupKeepsTenNewestFirst()
    {
        TSiteStack s;
        // Eleven additions are one more than the list holds, so the last round has to push an
        // entry out.
        for (int i = 1; i <= 11; ++i) {
            s.AddBackup(i, u"config %1"_s.arg(i));
            QCOMPARE(s.Backups.front().Text, u"config %1"_s.arg(i));
            QCOMPARE(s.Backups.size(), qMin(i, 10));
        }
        QCOMPARE(s.Backups.front().Time, 11.0);
        // Entries 11 down to 2 remain. The oldest, "config 1", was dropped from the back.
        QCOMPARE(s.Backups.back().Text, u"config 2"_s);
    }

    void groupLookups()
    {
        Fixture f;
        // Ports go in as 7, 3, 2 across two stacks, so insertion order, sorted order and order per
        // stack all differ.
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 7), f.G);
        f.Site.SetPortGroup(f.B->Id, P(1, 1, 3), f.G);
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 2), f.G);
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 9), f.N);
        // The index counts the members of both stacks in insertion order: A/7 is 0, B/3 is 1, A/2
        // is 2.
        QCOMPARE(f.G->IndexOf(f.A->Id, P(1, 1, 2)), 2);
        // Stack and port must match together: port 7 is in G, but for stack A.
        QCOMPARE(f.G->IndexOf(f.B->Id, P(1, 1, 7)), -1);
        QCOMPARE(f.G->IndexOf(f.A->Id.toUpper(), P(1, 1, 7)), -1);
        // The result is sorted by port key, although port 7 was added before port 2.
        QCOMPARE(f.G->PortsOn(f.A->Id), (TPortKeys{P(1, 1, 2), P(1, 1, 7)}));
        QCOMPARE(f.Site.GroupOf(f.A->Id, P(1, 1, 9)), f.N);
        // N contains the port but has no untagged VLAN, so only GroupOf reports it.
        QCOMPARE(f.Site.ConfiguredGroupOf(f.A->Id, P(1, 1, 9)), nullptr);
        QCOMPARE(f.Site.ConfiguredGroupOf(f.B->Id, P(1, 1, 3)), f.G);
        QCOMPARE(f.Site.GroupOf(f.B->Id, P(1, 1, 9)), nullptr);
        QCOMPARE(f.Site.GroupById(f.N->Id), f.N);
    }

    void vlanText_data()
    {
        QTest::addColumn<int>("untagged");
        QTest::addColumn<TVlanIds>("tagged");
        QTest::addColumn<QString>("text");
        // Untagged 0 alone makes a group unconfigured; the tagged VLAN 20 is then left out of the
        // text.
        QTest::newRow("not configured") << 0 << TVlanIds{20} << u"VLANs nicht festgelegt"_s;
        QTest::newRow("untagged only") << 10 << TVlanIds{} << u"untagged 10"_s;
        QTest::newRow("range") << 10 << TVlanIds{20, 21, 22} << u"untagged 10, tagged 20-22"_s;
        // The list is shown as stored, not sorted, and here 7 and 8 stay separate, while 20, 21,
        // 22 above become 20-22.
        QTest::newRow("stored order") << 5 << TVlanIds{30, 7, 8} << u"untagged 5, tagged 30 7 8"_s;
    }
    void vlanText()
    {
        QFETCH(int, untagged);
        QFETCH(TVlanIds, tagged);
        QFETCH(QString, text);
        TSiteGroup g;
        g.Untagged = untagged;
        g.Tagged = tagged;
        QCOMPARE(g.VlanText(), text);
    }

    void groupNameUsed_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("used");
        QTest::newRow("case and blanks") << u"VLAN-A"_s << u" vlan-a "_s << true;
        // Case is ignored for ASCII letters only: ü and Ü count as different, so these two names
        // may coexist. In "BüRO" below only r and o differ in case, so that one is taken.
        QTest::newRow("umlauts exact") << u"Büro"_s << u"BÜRO"_s << false;
        QTest::newRow("umlauts same") << u"Büro"_s << u"bÜro"_s << false;
        QTest::newRow("umlaut equal") << u"Büro"_s << u"BüRO"_s << true;
        QTest::newRow("control characters") << u"\tDrucker\n"_s << u"drucker"_s << true;
        QTest::newRow("different") << u"A"_s << u"B"_s << false;
    }
    void groupNameUsed()
    {
        QFETCH(QString, existing);
        QFETCH(QString, name);
        QFETCH(bool, used);
        TSite site;
        TSiteGroup *g = site.AddGroup(u"andere"_s);
        // Added past AddGroup on purpose, since AddGroup would trim the name and the row with
        // control characters needs it stored raw.
        site.Groups.push_back(std::make_unique<TSiteGroup>());
        TSiteGroup *e = site.Groups.back().get();
        e->Name = existing;
        QCOMPARE(site.GroupNameUsed(name, nullptr), used);
        QCOMPARE(site.GroupNameUsed(name, g), used);
        // The group passed as second argument is left out of the check, so a group can keep its
        // own name when edited. Excluding the unrelated g above changes nothing.
        QCOMPARE(site.GroupNameUsed(name, e), false);
    }

    void addGroup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << u"  Drucker \t"_s << u""_s << u"Drucker"_s;
        QTest::newRow("blanks only") << u" \t "_s << u"Bitte einen Namen für die Gruppe eingeben."_s << u""_s;
        // The message quotes the name as typed but trimmed, "kamera", not the stored "Kamera" it
        // collides with.
        QTest::newRow("taken") << u" kamera "_s << u"Eine Gruppe \"kamera\" gibt es an diesem Standort bereits."_s << u""_s;
    }
    void addGroup()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        TSite site;
        site.AddGroup(u"Kamera"_s);
        if (!error.isEmpty()) {
            QCOMPARE(ErrorOf([&] { site.AddGroup(name); }), error);
            // A refused name must leave the site unchanged, with just the group added above.
            QCOMPARE(site.Groups.size(), size_t(1));
            return;
        }
        TSiteGroup *g = site.AddGroup(name);
        QCOMPARE(g->Name, stored);
        QCOMPARE(site.Groups.back().get(), g);
        QVERIFY(g->Id != site.Groups.front()->Id);
    }

    void setPortGroupMoves()
    {
        Fixture f;
        const TPortKey p = P(1, 1, 1);
        f.Site.SetPortGroup(f.A->Id, p, f.N);
        // Assigning a port that is already in N moves it, which keeps a port in at most one group.
        f.Site.SetPortGroup(f.A->Id, p, f.G);
        QCOMPARE(f.N->Members.size(), 0);
        QCOMPARE(f.G->Members, (QList<TGroupMember>{{f.A->Id, p}}));
        f.Site.SetPortGroup(f.B->Id, p, f.N); // same port, other stack
        QCOMPARE(f.G->Members.size(), 1);
        QCOMPARE(f.N->Members.size(), 1);
        // A null group takes the port out of its group. Membership goes by stack and port, so the
        // same port on B stays in N.
        f.Site.SetPortGroup(f.A->Id, p, nullptr);
        QCOMPARE(f.G->Members.size(), 0);
        QCOMPARE(f.N->Members.size(), 1);
    }

    // Joining a configured group drops the VLANs planned for that port, while a planned name
    // survives.
    void setPortGroupPending_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("alreadyMember");
        QTest::addColumn<QList<TPendingPort>>("before");
        QTest::addColumn<QList<TPendingPort>>("after");
        const TPortKey p = P(1, 1, 1);
        const TPortKey q = P(1, 1, 2);
        TPendingPort both = VlanPlan(p, 30, {40});
        both.HasName = true;
        both.Name = u"Drucker"_s;
        TPendingPort bothNoVlans = both;
        // Only the flag is cleared; the expected entry still carries the values 30 and {40}.
        bothNoVlans.HasVlans = false;
        QTest::newRow("vlans and name keep the name") << true << false << QList{both, VlanPlan(q, 5)}
                                                      << QList{bothNoVlans, VlanPlan(q, 5)};
        // A plan for p with nothing but VLANs vanishes entirely. The plan for q and the name plan
        // for p stay, in their order.
        QTest::newRow("vlans only are dropped") << true << false << QList{VlanPlan(q, 5), VlanPlan(p, 30), NamePlan(p, u"x"_s)}
                                                << QList{VlanPlan(q, 5), NamePlan(p, u"x"_s)};
        // N has no VLANs of its own, so the planned ones stay, even with two entries for the same
        // port.
        QTest::newRow("group not configured") << false << false << QList{both, VlanPlan(p, 30)} << QList{both, VlanPlan(p, 30)};
        QTest::newRow("already in the group") << true << true << QList{both} << QList{both};
    }
    void setPortGroupPending()
    {
        QFETCH(bool, configured);
        QFETCH(bool, alreadyMember);
        QFETCH(QList<TPendingPort>, before);
        QFETCH(QList<TPendingPort>, after);
        Fixture f;
        TSiteGroup *target = configured ? f.G : f.N;
        // Set directly, so that the SetPortGroup call below meets an existing member and has to
        // leave the plans alone.
        if (alreadyMember)
            target->Members.append({f.A->Id, P(1, 1, 1)});
        f.A->PendingPorts = before;
        // B gets the same plans for the same port, to show that only the plans of the named stack
        // change.
        f.B->PendingPorts = before;
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 1), target);
        QCOMPARE(f.A->PendingPorts, after);
        QCOMPARE(f.B->PendingPorts, before);
        // Holds for the existing member too: assigning it again must not add a second entry.
        QCOMPARE(target->Members, (QList<TGroupMember>{{f.A->Id, P(1, 1, 1)}}));
    }

    void removeStackMembers()
    {
        Fixture f;
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 1), f.G);
        f.Site.SetPortGroup(f.B->Id, P(1, 1, 1), f.G);
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 2), f.N);
        // Clears the stack's ports from every group, here G and N, but keeps the same port number
        // on B.
        f.Site.RemoveStackMembers(f.A->Id);
        QCOMPARE(f.G->Members, (QList<TGroupMember>{{f.B->Id, P(1, 1, 1)}}));
        QVERIFY(f.N->Members.isEmpty());
    }

    void renewIds()
    {
        Fixture f;
        f.Site.SetPortGroup(f.A->Id, P(1, 1, 1), f.G);
        f.Site.SetPortGroup(f.B->Id, P(1, 1, 2), f.N);
        // A member whose stack does not belong to this site. There is no new id to map it to, so
        // it must come through unchanged.
        f.G->Members.append({u"fremder-stack"_s, P(1, 1, 3)});
        const QStringList before{f.Site.Id, f.A->Id, f.B->Id, f.G->Id, f.N->Id};
        f.Site.RenewIds();
        const QStringList after{f.Site.Id, f.A->Id, f.B->Id, f.G->Id, f.N->Id};
        for (const QString &id : after) {
            QCOMPARE(id.size(), 36);
            QVERIFY(!before.contains(id));
        }
        QCOMPARE(QSet<QString>(after.begin(), after.end()).size(), 5);
        // A's id is read after the renewal, so this proves the members were rewritten along with
        // the stacks, in the same order.
        QCOMPARE(f.G->Members, (QList<TGroupMember>{{f.A->Id, P(1, 1, 1)}, {u"fremder-stack"_s, P(1, 1, 3)}}));
        QCOMPARE(f.N->Members, (QList<TGroupMember>{{f.B->Id, P(1, 1, 2)}}));
    }

    void renewIdsWithDuplicateStackIds()
    {
        TSite site;
        TSiteStack *a = site.AddStack(u"A"_s);
        TSiteStack *b = site.AddStack(u"B"_s);
        // Forces both stacks onto one id, so the member below could refer to either.
        b->Id = a->Id;
        TSiteGroup *g = site.AddGroup(u"G"_s);
        g->Members.append({a->Id, P(1, 1, 1)});
        site.RenewIds();
        QVERIFY(a->Id != b->Id);
        QCOMPARE(g->Members.front().StackId, b->Id); // the later stack wins the old id
    }
};

// The class with Q_OBJECT lives in this .cpp, so the generated moc code has to be included after
// it.
TALMERO_TEST(TestSiteModel)
#include "tst_sitemodel.moc"
