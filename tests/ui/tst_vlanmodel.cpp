// The VLAN table's rows and model on their own: the kind of each VLAN, the cells with the
// default mark and "Ports geändert", member columns under a unit filter while the change
// still looks at all ports, the sort of every column with its ties in both directions, the
// tints, header arrows, and the model checked by Qt's tester.
#include "testregistry.h"
#include "ui/models/vlantablemodel.h"
#include "ui/theme/themecolors.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QTest>

// Lets TPortRow travel through a QVariant, which the "row" column of membershipChange needs. The
// macro specialises a Qt template and therefore has to stand outside any namespace, with the
// type's full name.
Q_DECLARE_METATYPE(Kelmar::TPortRow)

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Packs a port into one number, 2/1/2 becoming 2001002, so that comparing keys orders by unit,
// then module, then port. This holds while module and port stay below 1000. The LL factors keep
// the product out of 32-bit range.
TPortKey P(int Unit, int Module, int Port) { return Unit * 1000000LL + Module * 1000LL + Port; }

// The Ist pair holds the untagged VLAN and the tagged ones as they are, the Soll pair as they are
// to be. The tests build a change by making the two differ.
TPortRow Row(TPortKey Port, int IstU, TVlanIds IstT, int SollU, TVlanIds SollT)
{
    TPortRow r;
    r.Port = Port;
    r.IstU = IstU;
    r.IstT = IstT;
    r.SollU = SollU;
    r.SollT = SollT;
    return r;
}

// Exists = false makes a new VLAN, Delete = true one to be removed, and two different names a
// renamed one.
TVlanPlan Plan(int Vid, const QString &IstName, const QString &Name, bool Exists, bool Delete = false)
{
    TVlanPlan p;
    p.Vid = Vid;
    p.IstName = IstName;
    p.Name = Name;
    p.Exists = Exists;
    p.Delete = Delete;
    return p;
}

// 1 default and unchanged, 10 loses 1/1/2 and gains 2/1/2 tagged, 20 renamed and gains
// 1/1/2, 30 deleted, 40 new and empty, 50 unchanged and empty.
struct TFixture {
    // Only two rows differ between Ist and Soll: 1/1/2 moves from 10 to 20 untagged, and 2/1/2 is
    // added to 10 tagged. The last row is a LAG, whose key lies above those of the ports used here
    // and which belongs to no unit.
    QList<TPortRow> Rows{
        Row(P(1, 1, 1), 10, {}, 10, {}),
        Row(P(1, 1, 2), 10, {}, 20, {}),
        Row(P(2, 1, 1), 1, {30}, 1, {30}),
        Row(P(2, 1, 2), 30, {}, 30, {10}),
        Row(LagKeyBase + 1, 1, {10, 30}, 1, {10, 30}),
    };
    QMap<int, TVlanPlan> Plans{
        {1, Plan(1, u"DEFAULT-VLAN"_s, u"DEFAULT-VLAN"_s, true)},
        {10, Plan(10, u"Clients"_s, u"Clients"_s, true)},
        {20, Plan(20, u"VoIP"_s, u"Voice"_s, true)},
        {30, Plan(30, u"Server"_s, u"Server"_s, true, true)},
        {40, Plan(40, u""_s, u"Neu"_s, false)},
        {50, Plan(50, u"leer"_s, u"leer"_s, true)},
    };
    QList<TVlanRowInfo> Build(int Unit = -1) const
    {
        std::function<bool(TPortKey)> filter;
        // Without a unit the function stays empty, which means no filter. With one, LAG keys are
        // ruled out first, so UnitOfKey() is asked about real ports only.
        if (Unit > 0)
            filter = [Unit](TPortKey K) { return !IsLagKey(K) && UnitOfKey(K) == Unit; };
        return BuildVlanRows(Rows, Plans, 1, filter);
    }
};

// Returns a reference into the list, so the list must outlive it; do not pass a temporary and keep
// the result. For a missing id it refers to a static empty row, which lets the comparison fail
// instead of the access.
const TVlanRowInfo &Info(const QList<TVlanRowInfo> &Infos, int Vid)
{
    for (const TVlanRowInfo &i : Infos) {
        if (i.Vid == Vid)
            return i;
    }
    static const TVlanRowInfo none;
    return none;
}

QList<int> Ids(const QList<TVlanRowInfo> &Infos)
{
    QList<int> ids;
    for (const TVlanRowInfo &i : Infos)
        ids << i.Vid;
    return ids;
}

} // namespace

class TestVlanModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnTable()
    {
        QStringList headers, menus;
        QList<int> widths;
        for (int c = 0; c < VlanTableColumns; ++c) {
            headers << VlanColumnDef(c).Header;
            menus << VlanColumnDef(c).Menu;
            widths << VlanColumnDef(c).Width;
        }
        // Both count columns share the header "Anz." because they are narrow; the menu texts below
        // are what tells them apart.
        QCOMPARE(headers, (QStringList{u"VLAN"_s, u"Name (Ist)"_s, u"Name (Soll)"_s, u"Status"_s, u"Untagged Ports"_s,
                                       u"Anz."_s, u"Tagged Ports"_s, u"Anz."_s}));
        QCOMPARE(menus, (QStringList{u"VLAN"_s, u"Name (Ist)"_s, u"Name (Soll)"_s, u"Status"_s, u"Untagged Ports"_s,
                                     u"Anzahl untagged"_s, u"Tagged Ports"_s, u"Anzahl tagged"_s}));
        QCOMPARE(widths, (QList<int>{60, 170, 170, 100, 330, 45, 330, 45}));
    }

    void rowsOfEveryKind()
    {
        const QList<TVlanRowInfo> infos = TFixture().Build();
        QCOMPARE(Ids(infos), (QList<int>{1, 10, 20, 30, 40, 50}));
        QList<int> kinds;
        for (const TVlanRowInfo &i : infos)
            kinds << i.Kind;
        // VLAN 20 is renamed and also gains a port, yet its kind is vkRenamed: the name change
        // outranks the port change. VLAN 10 has just the port change left to report.
        QCOMPARE(kinds, (QList<int>{vkUnchanged, vkPortsChanged, vkRenamed, vkDeleted, vkNew, vkUnchanged}));

        const auto cells = [&](int Vid) {
            const auto &c = Info(infos, Vid).Cells;
            return QStringList(c.cbegin(), c.cend());
        };
        QCOMPARE(cells(1), (QStringList{u"1"_s, u"DEFAULT-VLAN  [Default]"_s, u"DEFAULT-VLAN"_s, u""_s,
                                        u"2/1/1, lag1"_s, u"2"_s, u""_s, u"0"_s}));
        // The members are those of the Soll side: 1/1/2 has already gone from the untagged ports
        // and 2/1/2 is among the tagged ones.
        QCOMPARE(cells(10), (QStringList{u"10"_s, u"Clients"_s, u"Clients"_s, u"Ports geändert"_s, u"1/1/1"_s,
                                         u"1"_s, u"2/1/2, lag1"_s, u"2"_s}));
        QCOMPARE(cells(20), (QStringList{u"20"_s, u"VoIP"_s, u"Voice"_s, u"umbenennen"_s, u"1/1/2"_s, u"1"_s, u""_s,
                                         u"0"_s}));
        QCOMPARE(cells(30), (QStringList{u"30"_s, u"Server"_s, u"Server"_s, u"wird gelöscht"_s, u"2/1/2"_s, u"1"_s,
                                         u"2/1/1, lag1"_s, u"2"_s}));
        QCOMPARE(cells(40), (QStringList{u"40"_s, u""_s, u"Neu"_s, u"neu"_s, u""_s, u"0"_s, u""_s, u"0"_s}));
        QCOMPARE(Info(infos, 1).LowestUntagged, P(2, 1, 1));
        QCOMPARE(Info(infos, 10).LowestTagged, P(2, 1, 2));
        QCOMPARE(Info(infos, 40).LowestUntagged, NoPortKey);
        // The key for "no port" is the largest possible number, so a VLAN without members comes
        // after those with ports when sorted upwards.
        QCOMPARE(Info(infos, 40).LowestTagged, std::numeric_limits<qint64>::max());
    }

    // A tagged VLAN moved between lists of equal length and a change undone both count right.
    void membershipChange_data()
    {
        QTest::addColumn<TPortRow>("row");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("untagged moves") << Row(P(1, 1, 1), 10, {}, 20, {}) << QList<int>{10, 20};
        // Both lists have one entry, so comparing lengths would miss this change; the ids
        // themselves have to be compared. Both the VLAN left and the one joined count as changed.
        QTest::newRow("tagged swapped") << Row(P(1, 1, 1), 1, {10}, 1, {20}) << QList<int>{10, 20};
        QTest::newRow("tagged added") << Row(P(1, 1, 1), 1, {10}, 1, {10, 20}) << QList<int>{20};
        QTest::newRow("tagged removed") << Row(P(1, 1, 1), 1, {10, 20}, 1, {20}) << QList<int>{10};
        QTest::newRow("same VLANs, other order") << Row(P(1, 1, 1), 1, {10, 20}, 1, {20, 10}) << QList<int>{};
        QTest::newRow("nothing") << Row(P(1, 1, 1), 10, {20}, 10, {20}) << QList<int>{};
    }
    void membershipChange()
    {
        QFETCH(TPortRow, row);
        QFETCH(QList<int>, changed);
        QMap<int, TVlanPlan> plans;
        // The plans exist and keep their names, so nothing but the ports can change the kind.
        for (int vid : {1, 10, 20})
            plans.insert(vid, Plan(vid, u"n"_s, u"n"_s, true));
        QList<int> got;
        for (const TVlanRowInfo &i : BuildVlanRows({row}, plans, 1, {})) {
            // Checks both directions: the text appears with this kind and with no other.
            QCOMPARE(i.Kind == vkPortsChanged, i.Cells[vcStatus] == u"Ports geändert"_s);
            if (i.Kind == vkPortsChanged)
                got << i.Vid;
        }
        QCOMPARE(got, changed);
    }

    void unitFilterShowsOnlyItsMembers()
    {
        const QList<TVlanRowInfo> infos = TFixture().Build(2);
        const TVlanRowInfo &v10 = Info(infos, 10);
        // The only untagged port of VLAN 10 is 1/1/1 on unit 1, so cell, count and lowest key must
        // agree on "none". Of its tagged members 2/1/2 stays, while lag1 falls out with the
        // filter.
        QCOMPARE(v10.Cells[vcUntagged], QString());
        QCOMPARE(v10.UntaggedCount, 0);
        QCOMPARE(v10.LowestUntagged, NoPortKey);
        QCOMPARE(v10.Cells[vcTagged], u"2/1/2"_s);
        QCOMPARE(v10.Cells[vcTaggedCount], u"1"_s);
        // The change happened on unit 1, still reported.
        QCOMPARE(v10.Kind, int(vkPortsChanged));
        QCOMPARE(v10.Cells[vcStatus], u"Ports geändert"_s);
        QCOMPARE(Info(infos, 20).Cells[vcUntagged], QString());
        QCOMPARE(Info(infos, 1).Cells[vcUntagged], u"2/1/1"_s);
    }

    void sortByEveryColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("ascending");
        QTest::newRow("none") << -1 << QList<int>{1, 10, 20, 30, 40, 50};
        QTest::newRow("VLAN") << int(vcVlan) << QList<int>{1, 10, 20, 30, 40, 50};
        QTest::newRow("Name (Ist), empty first") << int(vcIstName) << QList<int>{40, 10, 1, 50, 30, 20};
        QTest::newRow("Name (Soll), case ignored") << int(vcName) << QList<int>{10, 1, 50, 40, 30, 20};
        // This is the alphabetical order of the status texts with case ignored. The two unchanged
        // VLANs have a blank status and go last, whereas a blank name goes first.
        QTest::newRow("Status, changes first") << int(vcStatus) << QList<int>{40, 10, 20, 30, 1, 50};
        // Sorted by the lowest port key, not by the cell's text: 1/1/1, 1/1/2, 2/1/1, 2/1/2, then
        // 40 and 50 without ports, in the order of their ids.
        QTest::newRow("Untagged Ports, none last") << int(vcUntagged) << QList<int>{10, 20, 1, 30, 40, 50};
        QTest::newRow("Anzahl untagged, ties by id") << int(vcUntaggedCount) << QList<int>{40, 50, 10, 20, 30, 1};
        QTest::newRow("Tagged Ports, none last") << int(vcTagged) << QList<int>{30, 10, 1, 20, 40, 50};
        QTest::newRow("Anzahl tagged, ties by id") << int(vcTaggedCount) << QList<int>{1, 20, 40, 50, 10, 30};
    }
    void sortByEveryColumn()
    {
        QFETCH(int, column);
        QFETCH(QList<int>, ascending);
        QList<TVlanRowInfo> infos = TFixture().Build();
        std::reverse(infos.begin(), infos.end()); // the sort, not the input order, decides
        SortVlanRows(infos, column, false);
        QCOMPARE(Ids(infos), ascending);
        // Descending negates the whole comparison, the tie-break included; without a sort
        // column the ids stay ascending.
        SortVlanRows(infos, column, true);
        QList<int> descending = ascending;
        // For the untagged count 40, 50, 10, 20, 30, 1 turns into 1, 30, 20, 10, 50, 40, so VLANs
        // with equal counts swap places too.
        if (column >= 0)
            std::reverse(descending.begin(), descending.end());
        QCOMPARE(Ids(infos), descending);
    }

    void tints_data()
    {
        QTest::addColumn<int>("vid");
        QTest::addColumn<QList<int>>("strong");
        QTest::addColumn<int>("tint"); // -1 none
        QTest::newRow("unchanged") << 1 << QList<int>{} << -1;
        QTest::newRow("ports changed") << 10 << QList<int>{4, 5, 6, 7} << int(TTint::Amber);
        // The kind decides which cells are strong. VLAN 20 gained a port as well, but as a renamed
        // one it has just Name (Soll) and Status strong.
        QTest::newRow("renamed") << 20 << QList<int>{2, 3} << int(TTint::Amber);
        QTest::newRow("deleted") << 30 << QList<int>{3} << int(TTint::Red);
        QTest::newRow("new") << 40 << QList<int>{3} << int(TTint::Green);
    }
    void tints()
    {
        QFETCH(int, vid);
        QFETCH(QList<int>, strong);
        QFETCH(int, tint);
        TVlanTableModel model;
        model.Reset(TFixture().Build());
        const int row = model.TableRowOf(vid);
        // TableRowOf() gives -1 for an unknown id, and the cells read below would then all be
        // invalid.
        QVERIFY(row >= 0);
        for (int c = 0; c < VlanTableColumns; ++c) {
            const QVariant brush = model.index(row, c).data(Qt::BackgroundRole);
            if (tint < 0) {
                // An unchanged row has no brush at all, so the view's own background shows
                // through.
                QVERIFY(!brush.isValid());
                continue;
            }
            // A changed row is tinted in full width: strong in the listed columns, and in the
            // other shade elsewhere.
            QCOMPARE(brush.value<QBrush>().color(), TintColor(TTint(tint), strong.contains(c)));
        }
    }

    void modelUnderTester()
    {
        TVlanTableModel model;
        // Attached before the first Reset(), so the tester follows the model from empty to filled
        // and back. In this mode its findings count as failures of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        TFixture fixture;
        QList<TVlanRowInfo> infos = fixture.Build();
        // The caller sorts and the model keeps the order it is given. By status VLAN 40 lands in
        // row 0, 10 in row 1 and 50 in row 5, which the checks below rely on.
        SortVlanRows(infos, vcStatus, false);
        model.Reset(infos);
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), 8);
        QCOMPARE(model.index(0, vcVlan).data().toString(), u"40"_s);
        QCOMPARE(model.index(0, vcVlan).data(VlanIdRole).toInt(), 40);
        // The sort key of a port column is the lowest member's key, here 1001001 for 1/1/1, and
        // that of a count column is the number itself rather than the cell's text.
        QCOMPARE(model.index(1, vcUntagged).data(SortKeyRole).toLongLong(), P(1, 1, 1));
        QCOMPARE(model.index(1, vcTaggedCount).data(SortKeyRole).toInt(), 2);
        QCOMPARE(model.TableRowOf(50), 5);
        QCOMPARE(model.TableRowOf(77), -1);
        // The second argument means descending and gives the downward arrow; the other headers
        // keep their plain text.
        model.SetSortIndicator(vcStatus, true);
        QCOMPARE(model.headerData(vcStatus, Qt::Horizontal).toString(), u"Status ▼"_s);
        QCOMPARE(model.headerData(vcVlan, Qt::Horizontal).toString(), u"VLAN"_s);
        model.SetSortIndicator(vcVlan, false);
        QCOMPARE(model.headerData(vcVlan, Qt::Horizontal).toString(), u"VLAN ▲"_s);
        // No port row refers to VLAN 40, so it disappears with its plan. The other five stay in
        // the table even where the filter for unit 1 leaves them without members.
        fixture.Plans.remove(40);
        model.Reset(fixture.Build(1));
        QCOMPARE(model.rowCount(), 5);
        model.Reset({});
        QCOMPARE(model.rowCount(), 0);
    }
};

TALMERO_TEST(TestVlanModel)
#include "tst_vlanmodel.moc"
