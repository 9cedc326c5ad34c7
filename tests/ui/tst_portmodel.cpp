// The port table model on its own: link ranks, speeds in Mbit with their tolerance, the
// element-wise order of VLAN lists, header arrows, and the model checked by Qt's tester.
#include "testregistry.h"
#include "ui/models/porttablemodel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Only link and speed vary between the cases; the other fields get fixed values, so a changed
// result can come from these two alone.
TPortStatus Status(const QString &Link, const QString &Speed)
{
    TPortStatus s;
    s.Link = Link;
    s.Speed = Speed;
    s.Duplex = u"Full"_s;
    s.State = u"Forward"_s;
    s.Trunk = u"None"_s;
    return s;
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", and columns are
// fetched by name and exact type. Q_OBJECT in a .cpp file needs the moc include at the end.
class TestPortModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speedMbit_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("mbit");
        QTest::newRow("10G") << u"Up"_s << u"10G"_s << 10000.0;
        QTest::newRow("100M") << u"Up"_s << u"100M"_s << 100.0;
        QTest::newRow("2.5G") << u"Up"_s << u"2.5G"_s << 2500.0;
        // Blanks are trimmed and the unit's case is ignored: " 40g " gives 40 * 1000 = 40000.
        QTest::newRow("lower case, blanks") << u"Up"_s << u" 40g "_s << 40000.0;
        // A link that is down counts as 0 even though its speed reads 1G.
        QTest::newRow("down") << u"Down"_s << u"1G"_s << 0.0;
        QTest::newRow("None") << u"Up"_s << u"None"_s << 0.0;
        QTest::newRow("unreadable") << u"Up"_s << u"xG"_s << 0.0;
        // A bare number isn't taken as Mbit: without M or G the result is 0, as for unreadable
        // text.
        QTest::newRow("no unit") << u"Up"_s << u"1000"_s << 0.0;
        QTest::newRow("empty") << u"Up"_s << QString() << 0.0;
    }
    void speedMbit()
    {
        QFETCH(QString, link);
        QFETCH(QString, speed);
        QFETCH(double, mbit);
        QCOMPARE(SpeedMbit(Status(link, speed)), mbit);
    }

    void sameSpeed()
    {
        // At 10000 a difference of about 1e-9 is still equal, one of about 1e-7 is not.
        QVERIFY(SameSpeed(10000, 10000 * (1 + 1e-13)));
        QVERIFY(!SameSpeed(10000, 10000 * (1 + 1e-11)));
        // Next to 0 a purely relative tolerance would accept nothing but 0, so an absolute one
        // must apply here.
        QVERIFY(SameSpeed(0, 1e-13));
        QVERIFY(!SameSpeed(0, 1e-11));
    }

    void linkRank_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("rank");
        QTest::newRow("up") << u"Up"_s << 0;
        QTest::newRow("err-disabled") << u"ERR-DIS"_s << 1;
        QTest::newRow("down") << u"Down"_s << 2;
        QTest::newRow("disabled") << u"Disable"_s << 3;
    }
    void linkRank()
    {
        QFETCH(QString, link);
        QFETCH(int, rank);
        const TPortStatus s = Status(link, u"1G"_s);
        QCOMPARE(LinkRank(&s), rank);
        // A port without status ranks behind all four link states above.
        QCOMPARE(LinkRank(nullptr), 4);
    }

    void vlanListOrder_data()
    {
        QTest::addColumn<TVlanIds>("a");
        QTest::addColumn<TVlanIds>("b");
        QTest::addColumn<int>("sign");
        // 10 < 20 decides at once; neither the 99 nor the greater length counts.
        QTest::newRow("first element decides") << TVlanIds{10, 99} << TVlanIds{20} << -1;
        QTest::newRow("shorter first") << TVlanIds{10} << TVlanIds{10, 20} << -1;
        QTest::newRow("empty first") << TVlanIds{} << TVlanIds{1} << -1;
        QTest::newRow("equal") << TVlanIds{5, 6} << TVlanIds{5, 6} << 0;
        // 7 > 6 at the second place decides before the lengths are compared.
        QTest::newRow("later element") << TVlanIds{5, 7} << TVlanIds{5, 6, 1} << 1;
    }
    void vlanListOrder()
    {
        QFETCH(TVlanIds, a);
        QFETCH(TVlanIds, b);
        QFETCH(int, sign);
        // The source holds a pointer to these rows, so they are declared before the model and
        // outlive it.
        QList<TPortRow> rows(2);
        rows[0].Port = 1001001;
        rows[0].IstT = a;
        rows[0].SollT = a;
        rows[1].Port = 1001002;
        rows[1].IstT = b;
        rows[1].SollT = b;
        TPortTableModel model;
        TPortTableSource source;
        source.Rows = &rows;
        // Sort column -1 keeps the given order, so table row 0 is rows[0] in the checks below.
        model.Reset(source, {0, 1}, -1, false);
        QCOMPARE(model.CompareByColumn(0, 1, pcIstT), sign);
        // Swapped rows must give the opposite sign, which also covers the planned list.
        QCOMPARE(model.CompareByColumn(1, 0, pcSollT), -sign);
        QCOMPARE(model.index(0, pcIstT).data(SortKeyRole).value<TVlanIds>(), a);
    }

    void modelPassesTester()
    {
        QList<TPortRow> rows(3);
        for (int i = 0; i < 3; ++i) {
            rows[i].Port = 1001001 + i;
            // Gives 30, 20, 10, so ascending order reverses the rows.
            rows[i].IstU = rows[i].SollU = 10 * (3 - i);
        }
        rows[1].SollU = 99;
        TSwitchState state;
        TPortTableModel model;
        // Attached before the first Reset, so the tester follows every reset; a broken model rule
        // fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TPortTableSource source;
        source.Rows = &rows;
        source.State = &state;
        model.Reset(source, {0, 1, 2}, pcIstU, false);
        QCOMPARE(model.Order(), (QList<int>{2, 1, 0}));
        model.Reset(source, {0, 2}, pcIstU, true);
        QCOMPARE(model.Order(), (QList<int>{0, 2}));
        // Row 1 was left out of the last Reset, hence no table row.
        QCOMPARE(model.TableRowOf(1), -1);
        model.SetSortIndicator(pcIstU, true);
        QCOMPARE(model.headerData(pcIstU, Qt::Horizontal).toString(), u"Ist untagged ▼"_s);
        // Table row 1 is now rows[2], whose actual and planned VLAN are both 10.
        QCOMPARE(model.index(1, pcChanged).data().toString(), QString());
        // The row count follows the list passed in, not the three rows in the source.
        model.Reset(source, {}, -1, false);
        QCOMPARE(model.rowCount(), 0);
    }
};

TALMERO_TEST(TestPortModel)
#include "tst_portmodel.moc"
