// The views of the main window over the two-unit fixture: status line, unit list, port table
// cells, sort orders and header cycle, tints, column menus, front view and the selection kept
// in step; and screenshots of the window in a dark and the light skin.
#include "runfolder.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/porttablemodel.h"
#include "ui/models/unitlistmodel.h"
#include "ui/theme/appskin.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Replaces each hh:mm:ss in a copy of the text with "T", so "Port-Status 12:34:56: 10 up" becomes
// "Port-Status T: 10 up" and the status line compares equal at whatever time the test runs.
QString WithoutTimes(QString Text)
{
    static const QRegularExpression time(u"\\d\\d:\\d\\d:\\d\\d"_s);
    return Text.replace(time, u"T"_s);
}

// Port keys as text, so that a failed comparison prints "1/1/9" and not a bare number, and
// expected orders can be written as plain strings.
QStringList PortTexts(const QList<TPortKey> &Ports)
{
    QStringList texts;
    for (TPortKey p : Ports)
        texts << PortToStr(p);
    return texts;
}

// Two steps lead from a port to its cell: FindOrAddRow gives the port's row in the plan,
// TableRowOf the place of that row in the table under the current sort and filter. A fixed table
// row would break as soon as a test sorts.
QString Cell(TFormMain &W, TPortKey Port, int Column)
{
    const int row = W.PortModel()->TableRowOf(W.FindOrAddRow(Port));
    return W.PortModel()->index(row, Column).data().toString();
}

QVariant Background(TFormMain &W, TPortKey Port, int Column)
{
    const int row = W.PortModel()->TableRowOf(W.FindOrAddRow(Port));
    return W.PortModel()->index(row, Column).data(Qt::BackgroundRole);
}

// Two groups of the fixture's site: "Kameras" with VLANs on 2/1/7, "Drucker" without on 1/1/20.
void AddGroups(TWindowKit &Kit)
{
    // Needs a loaded stack, because the port assignments are stored under the stack's Id. Callers
    // run RefreshAll afterwards, before they look at the table.
    TSite *site = Kit.Window->Site();
    const QString stackId = Kit.Window->Stack()->Id;
    TSiteGroup *cams = site->AddGroup(u"Kameras"_s);
    cams->Untagged = 30;
    site->SetPortGroup(stackId, P(2, 1, 7), cams);
    TSiteGroup *printers = site->AddGroup(u"Drucker"_s);
    site->SetPortGroup(stackId, P(1, 1, 20), printers);
}

// Looks the port up among those the front view shows under the current unit filter; null if it is
// not there. The pointer leads into the front view's own list, so the tests fetch it anew after
// each change of the filter.
const TFacePort *FacePort(TFormMain &W, TPortKey Port)
{
    for (const TFacePort &p : W.FFace->Ports()) {
        if (p.Key == Port)
            return &p;
    }
    return nullptr;
}

} // namespace

// Each test function builds its own TWindowKit, so planned changes, filters and sorts of one test
// cannot reach the next. The skin is the exception: it belongs to the whole process.
class TestFormMainViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init() before each test function and each data row, so every one starts in the
    // light skin whatever skin an earlier one left behind.
    void init() { ApplySkin(skLight); }

    void statusLineAndUnitList()
    {
        TWindowKit kit;
        // Attached before the fixture is shown, so it also watches the model go from empty to
        // filled. In QtTest mode a broken model rule counts as a failure of this test.
        QAbstractItemModelTester units(kit.Window->UnitModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The numbers add up: 26 ports of unit 1, 14 of unit 2 and one LAG make 41. The states sum
        // to 40 (10 + 28 + 1 + 1), because the LAG has no port status of its own.
        QCOMPARE(WithoutTimes(w.lblSource->text()),
                 u"Stack Lab  |  Quelle: Testdaten  |  41 Ports, 5 VLANs, Default-VLAN 1  |  Port-Status T: 10 up, "
                 u"28 down, 1 deaktiviert, 1 Fehler (err-disabled)  |  Geräte T: 6 MAC(s)"_s);
        // The ids double as filter values: -1 is all switches, a positive number is a unit and 0
        // stands for the LAGs. The LAG entry comes last in the list although its id is smaller
        // than the unit numbers.
        QCOMPARE(w.UnitIds(), (QList<int>{-1, 1, 2, 3, 0}));
        QStringList texts;
        for (const TUnitEntry &e : w.UnitModel()->Entries())
            texts << e.Caption + u" / "_s + e.Detail;
        QCOMPARE(texts, (QStringList{u"Alle Switche / 41 Ports, 10 up"_s, u"Switch 1  ICX7150-24P / 26 Ports, 6 up"_s,
                                     u"Switch 2  ICX7150-C12P / 14 Ports, 4 up"_s, u"Switch 3 / 0 Ports, nicht erreichbar"_s,
                                     u"LAGs / 1 Port, 0 up"_s}));
        QCOMPARE(w.lbUnits->currentIndex().row(), 0);
        QCOMPARE(w.UnitModel()->index(1).data(Qt::SizeHintRole).toSize().height(), 40);

        // Changes: counted per unit and in all, entries bold amber; the tab caption counts all units.
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        QVERIFY(kit.PlanName(P(2, 1, 6), u"Kamera"_s));
        w.RefreshAll();
        // Only 1/1/4 was planned on unit 1; the second change, 2/1/6, belongs to unit 2 and shows
        // up just in the total of the first entry.
        QCOMPARE(w.UnitModel()->Entries()[1].Detail, u"26 Ports, 6 up, 1 geändert"_s);
        QCOMPARE(w.UnitModel()->Entries()[0].Detail, u"41 Ports, 10 up, 2 geändert"_s);
        const QModelIndex unit1 = w.UnitModel()->index(1);
        QVERIFY(unit1.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(unit1.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xE0, 0x90, 0x10));
        // Entry 3 is the unit without ports, so it has no changes. An invalid variant leaves the
        // font to the view.
        QVERIFY(!w.UnitModel()->index(3).data(Qt::FontRole).isValid());
        QCOMPARE(w.Tabs->tabText(0), u"Ports (2 geändert)"_s);
        w.SetUnitFilter(2);
        QCOMPARE(w.UnitFilter(), 2);
        QCOMPARE(w.PortModel()->rowCount(), 14);
        // The table now holds the 14 ports of unit 2, of which one is changed, yet the caption
        // still says 2. The word "gesamt" marks that count as the one over all units.
        QCOMPARE(w.Tabs->tabText(0), u"Ports – Switch 2  ICX7150-C12P (2 geändert gesamt)"_s);
        w.SetUnitFilter(0);
        QCOMPARE(kit.TablePorts(), QList<TPortKey>{Lag(1)});
        // The filter survives a refresh.
        w.RefreshAll();
        // Row 4 is the LAG entry: id 0 stands at the fifth place in the list, so row and id must
        // not be mixed up.
        QCOMPARE(w.lbUnits->currentIndex().row(), 4);

        // Clearing takes the LAG entry away while it is the active filter, so the filter has to
        // fall back to -1. The name of the stack stays in the status line.
        w.ClearState();
        QCOMPARE(w.lblSource->text(),
                 u"Stack Lab  |  Noch keine Konfiguration – \"Vom Switch lesen\" oder \"Config-Datei laden\"."_s);
        QCOMPARE(w.UnitIds(), QList<int>{-1});
        QCOMPARE(w.UnitFilter(), -1);
        QCOMPARE(w.PortModel()->rowCount(), 0);
    }

    // The configuration has no "stack unit" line and no LAG. Unit 1 follows from the port numbers
    // alone, and the entry with id 0 is left out instead of being shown with 0 ports.
    void stackWithoutLagsHasNoLagEntry()
    {
        TWindowKit kit;
        kit.Window->ShowState(ParseRunningConfig(u"vlan 10 name A by port\n untagged ethe 1/1/1 to 1/1/2\n!\nend\n"_s),
                              u"x"_s, false);
        QCOMPARE(kit.Window->UnitIds(), (QList<int>{-1, 1}));
        QCOMPARE(kit.Window->UnitModel()->Entries()[1].Detail, u"2 Ports"_s); // no status: no "up" count
    }

    void tableCells()
    {
        TWindowKit kit;
        kit.ShowFixture();
        AddGroups(kit);
        TFormMain &w = *kit.Window;
        // Gives 1/1/4 a Soll that differs from its Ist: below, the Ist column must still show VLAN
        // 10 while the change column shows the mark.
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        w.RefreshAll();
        QCOMPARE(w.PortModel()->rowCount(), 41);
        TPortDevices dev;
        QVERIFY(w.DevicesAt(P(1, 1, 9), dev));
        // One text per column, in column order. Device name and MAC are taken from DevicesAt, so
        // this checks that the cell agrees with the lookup, while the IP is spelled out.
        const QStringList p9{u"1/1/9"_s, u"Up"_s, u"10G"_s, u"30 (Server LAN)"_s, QString(), u"srv-01"_s,
                             u"30 (Server LAN)"_s, QString(), u"srv-01"_s, QString(), dev.NameText(),
                             u"10.30.0.101"_s, dev.MacText(), QString(), QString()};
        // Guards the loop below, which indexes p9 by column: a column added to the table fails
        // here first and not with an index past the end of the list.
        QCOMPARE(p9.size(), int(PortColumnCount));
        for (int c = 0; c < PortColumnCount; ++c)
            QCOMPARE(Cell(w, P(1, 1, 9), c), p9[c]);
        QCOMPARE(Cell(w, Lag(1), pcIstT), VlanListToStr({10, 20, 30, 99}));
        // A LAG has no port status, so its link cell is empty rather than "Down". The speed of
        // 1/1/7 is empty too, as that port is disabled.
        QCOMPARE(Cell(w, Lag(1), pcLink), QString());
        QCOMPARE(Cell(w, P(1, 1, 5), pcSpeed), u"100M Half"_s);
        QCOMPARE(Cell(w, P(1, 1, 7), pcSpeed), QString());
        QCOMPARE(Cell(w, P(1, 1, 4), pcChanged), u"*"_s);
        QCOMPARE(Cell(w, P(1, 1, 4), pcIstU), u"10 (Clients)"_s);
        QCOMPARE(Cell(w, P(1, 1, 1), pcDevice), QString());
        QCOMPARE(Cell(w, P(2, 1, 7), pcGroup), u"Kameras"_s);
        // A group that sets no VLANs says so in the cell; "Kameras" sets VLAN 30 and appears by
        // its name alone.
        QCOMPARE(Cell(w, P(1, 1, 20), pcGroup), u"Drucker (ohne VLANs)"_s);
    }

    // Each row gives a column and the ports expected at the top and at the bottom after one click
    // on its header. The ports between them are not compared, so a head often ends with the first
    // port of the next rank to pin the boundary.
    void sortOrders_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("head");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("Port") << int(pcPort) << QStringList{u"1/1/1"_s, u"1/1/2"_s}
                              << QStringList{u"2/2/2"_s, u"lag1"_s};
        // The ranks in order: the ten ports that are up, the err-disabled 2/1/3, the down ports
        // from 1/1/1 to 2/2/2, the disabled 1/1/7, and last the LAG, which has no status.
        QTest::newRow("Link rank")
            << int(pcLink)
            << QStringList{u"1/1/2"_s, u"1/1/3"_s, u"1/1/5"_s, u"1/1/9"_s, u"1/1/24"_s, u"1/2/1"_s, u"2/1/1"_s,
                           u"2/1/5"_s, u"2/1/12"_s, u"2/2/1"_s, u"2/1/3"_s, u"1/1/1"_s}
            << QStringList{u"2/2/2"_s, u"1/1/7"_s, u"lag1"_s};
        // For speed the ascending order starts with the highest value: 1/1/9 with 10G stands
        // before 2/1/5 with 2.5G, 1/1/2 with 1G and 1/1/5 with 100M. Ports without a speed follow
        // from 1/1/1 on.
        QTest::newRow("Speed fastest first")
            << int(pcSpeed)
            << QStringList{u"1/1/9"_s, u"1/2/1"_s, u"2/2/1"_s, u"2/1/5"_s, u"1/1/2"_s, u"1/1/3"_s, u"1/1/24"_s,
                           u"2/1/1"_s, u"2/1/12"_s, u"1/1/5"_s, u"1/1/1"_s}
            << QStringList{u"lag1"_s};
        // Within one VLAN the port order decides. That 1/1/24 comes after 2/1/5 shows that the
        // VLAN goes before the port.
        QTest::newRow("Ist untagged") << int(pcIstU) << QStringList{u"1/1/11"_s}
                                      << QStringList{u"1/1/9"_s, u"1/1/10"_s, u"2/1/5"_s, u"1/1/24"_s, u"2/1/12"_s};
        // An empty list sorts first, hence 1/1/9 at the head. The LAG with 10, 20, 30, 99 comes
        // before 1/1/4 with just 20, because the first elements decide (10 < 20) and not the
        // length.
        QTest::newRow("Ist tagged element-wise")
            << int(pcIstT) << QStringList{u"1/1/9"_s}
            << QStringList{u"lag1"_s, u"1/1/1"_s, u"1/1/2"_s, u"1/1/3"_s, u"1/1/4"_s, u"1/1/5"_s, u"1/1/6"_s,
                           u"1/1/7"_s, u"1/1/8"_s};
        // Ports without a name lead here, unlike in the device columns, so the named ones gather
        // at the end: "Core Uplink" of lag1 first, "srv-01" of 1/1/9 last.
        QTest::newRow("Ist Name case ignored")
            << int(pcIstName) << QStringList{u"1/1/2"_s}
            << QStringList{u"lag1"_s, u"2/1/5"_s, u"1/1/1"_s, u"1/1/9"_s};
        // Ports with an address come first; 1/1/1 is the first one without and opens the rest,
        // which runs in port order down to lag1.
        QTest::newRow("IP numeric")
            << int(pcIp) << QStringList{u"1/1/3"_s, u"1/1/2"_s, u"1/1/9"_s, u"1/2/1"_s, u"1/1/1"_s}
            << QStringList{u"lag1"_s};
        // 2/1/7 takes the VLAN of its group "Kameras".
        QTest::newRow("Changed first") << int(pcChanged)
                                       << QStringList{u"1/1/4"_s, u"2/1/2"_s, u"2/1/7"_s, u"lag1"_s, u"1/1/1"_s}
                                       << QStringList{u"2/2/2"_s};
        // Follows the planned names, not the present ones: 2/1/2 is here with its planned
        // "kamera", and lag1 is missing from the tail because sortOrders() plans an empty name for
        // it.
        QTest::newRow("Soll Name") << int(pcSollName) << QStringList{u"1/1/2"_s}
                                   << QStringList{u"2/1/5"_s, u"1/1/1"_s, u"2/1/2"_s, u"1/1/9"_s};
        // "Drucker" before "Kameras", then the ports without a group in port order.
        QTest::newRow("Group natural order")
            << int(pcGroup) << QStringList{u"1/1/20"_s, u"2/1/7"_s, u"1/1/1"_s} << QStringList{u"lag1"_s};
        // Digit runs by value: "00e0..." before "0024...".
        QTest::newRow("MAC non-empty first, natural order")
            << int(pcMac)
            << QStringList{u"2/1/1"_s, u"1/1/2"_s, u"1/1/9"_s, u"1/2/1"_s, u"lag1"_s, u"1/1/3"_s, u"1/1/1"_s}
            << QStringList{u"2/2/2"_s};
    }
    void sortOrders()
    {
        QFETCH(int, column);
        QFETCH(QStringList, head);
        QFETCH(QStringList, tail);
        TWindowKit kit;
        // Watches the model through loading and all three header clicks, so wrong signals or stale
        // indexes during a re-sort fail the test as well.
        QAbstractItemModelTester tester(kit.Window->PortModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        kit.ShowFixture();
        AddGroups(kit);
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        QVERIFY(kit.PlanName(P(2, 1, 2), u"kamera"_s));
        QVERIFY(kit.PlanName(Lag(1), QString())); // "Core Uplink" removed from the planned names
        w.RefreshAll();
        // The order before the first click, taken after the refresh with all changes planned. The
        // third click must bring back exactly this list.
        const QList<TPortKey> keyOrder = kit.TablePorts();

        w.HeaderClick(ctPorts, column); // ascending
        QCOMPARE(w.SortCol(ctPorts), column);
        const QList<TPortKey> asc = kit.TablePorts();
        QCOMPARE(PortTexts(asc.mid(0, head.size())), head);
        // Counts from the end: with 41 ports and a tail of 2, it compares entries 39 and 40.
        QCOMPARE(PortTexts(asc.mid(asc.size() - tail.size())), tail);
        QCOMPARE(w.PortModel()->headerData(column, Qt::Horizontal).toString(),
                 PortColumnDef(column).Header + u" ▲"_s);

        w.HeaderClick(ctPorts, column); // descending: the exact reverse, ties included
        QList<TPortKey> reversed = asc;
        // Sorting again with a swapped comparison would not pass if it kept ties in port order:
        // 1/1/2 and 1/1/3 are both up, and in the Link column they must change places as well.
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(kit.TablePorts(), reversed);
        QCOMPARE(w.PortModel()->headerData(column, Qt::Horizontal).toString(),
                 PortColumnDef(column).Header + u" ▼"_s);

        w.HeaderClick(ctPorts, column); // third click: port order again
        QCOMPARE(w.SortCol(ctPorts), -1);
        QCOMPARE(kit.TablePorts(), keyOrder);
        QCOMPARE(w.PortModel()->headerData(column, Qt::Horizontal).toString(), PortColumnDef(column).Header);
    }

    void sortPersistsAndResets()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Two clicks on the same header: the first sorts ascending, the second turns it to
        // descending.
        w.HeaderClick(ctPorts, pcSpeed);
        w.HeaderClick(ctPorts, pcSpeed);
        TSettingsFile file(kit.Folder.FilePath(u"settings.ini"_s));
        // Reads the file while the window is still open: the sort must be written with the click,
        // not when the window closes.
        TLoadedSettings loaded = file.Load(skLight, PortColumnCount, VlanColumnCount);
        QCOMPARE(loaded.PortColumns.SortColumn, int(pcSpeed));
        QVERIFY(loaded.PortColumns.SortDescending);

        // A new window comes up with that sort.
        TScriptedUser user;
        // Shares only the settings file with the first window. It loads no fixture, so the arrow
        // in its header can come from nowhere but the saved sort.
        TFormMain again(user, {}, kit.Folder.FilePath(u"settings.ini"_s));
        QCOMPARE(again.SortCol(ctPorts), int(pcSpeed));
        QVERIFY(again.SortDesc(ctPorts));
        QCOMPARE(again.PortModel()->headerData(pcSpeed, Qt::Horizontal).toString(), u"Speed ▼"_s);

        // "Sortierung zurücksetzen" from the column menu.
        const QList<QAction *> items = w.ColumnMenu(ctPorts)->actions();
        // The menu is addressed by position: the reset is its last entry, so an entry appended
        // after it would be triggered here instead.
        items.last()->trigger();
        QCOMPARE(w.SortCol(ctPorts), -1);
        QCOMPARE(w.PortModel()->headerData(pcSpeed, Qt::Horizontal).toString(), u"Speed"_s);
        QCOMPARE(PortTexts(kit.TablePorts().mid(0, 2)), (QStringList{u"1/1/1"_s, u"1/1/2"_s}));
        // The file has to be loaded again, since the earlier result is a copy from before the
        // reset. A column of -1 stands for no sort.
        loaded = file.Load(skLight, PortColumnCount, VlanColumnCount);
        QCOMPARE(loaded.PortColumns.SortColumn, -1);
    }

    void hidingColumnsStopsAtTheLast()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The first PortColumnCount entries of the menu belong to the columns, in the same order,
        // so a column number is also the index of its action.
        const QList<QAction *> items = w.ColumnMenu(ctPorts)->actions();
        for (int c = 0; c < PortColumnCount; ++c)
            items[c]->trigger();
        for (int c = 0; c < PortColumnCount - 1; ++c) {
            QVERIFY(w.PortGrid->isColumnHidden(c));
            QVERIFY(!items[c]->isChecked());
        }
        QVERIFY(!w.PortGrid->isColumnHidden(PortColumnCount - 1)); // the last visible column stays
        // trigger() flips a checkable action before the window reacts. When hiding is refused, the
        // window must set the check mark again, or menu and table would disagree.
        QVERIFY(items[PortColumnCount - 1]->isChecked());
        TSettingsFile file(kit.Folder.FilePath(u"settings.ini"_s));
        QList<int> hidden;
        for (int c = 0; c < PortColumnCount - 1; ++c)
            hidden << c;
        // The refused column must not reach the file either; saved as hidden, it would leave the
        // next window without any column.
        QCOMPARE(file.Load(skLight, PortColumnCount, VlanColumnCount).PortColumns.Hidden, hidden);

        // Right click on the table offers the same menu; "Alle Spalten einblenden" shows all.
        items[PortColumnCount + 1]->trigger();
        for (int c = 0; c < PortColumnCount; ++c) {
            QVERIFY(!w.PortGrid->isColumnHidden(c));
            QVERIFY(items[c]->isChecked());
        }
        QCOMPARE(file.Load(skLight, PortColumnCount, VlanColumnCount).PortColumns.Hidden, QList<int>{});
    }

    void tints_data()
    {
        // QTest compares the type of each value with that of its column at run time, so the port
        // keys passed below must be exactly qint64.
        QTest::addColumn<qint64>("port");
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("colour"); // invalid: no tint
        // The same amber with different opacity: 0x90 (144 of 255) marks the cell whose value is
        // changed, 0x45 (69 of 255) the other cells of a changed row.
        const QColor strongAmber(0xF0, 0xA0, 0x20, 0x90), faintAmber(0xF0, 0xA0, 0x20, 0x45);
        QTest::newRow("planned untagged strong") << P(1, 1, 4) << int(pcSollU) << strongAmber;
        QTest::newRow("Ist column faint") << P(1, 1, 4) << int(pcIstU) << faintAmber;
        QTest::newRow("port column faint") << P(1, 1, 4) << int(pcPort) << faintAmber;
        QTest::newRow("unchanged tagged faint") << P(1, 1, 4) << int(pcSollT) << faintAmber;
        QTest::newRow("change mark strong") << P(1, 1, 4) << int(pcChanged) << strongAmber;
        // The link column takes its colour from the link state alone: 1/1/4 has a planned change,
        // yet its link cell gets no amber.
        QTest::newRow("down link untinted") << P(1, 1, 4) << int(pcLink) << QColor();
        QTest::newRow("planned tagged strong") << P(1, 1, 3) << int(pcSollT) << strongAmber;
        QTest::newRow("planned name strong") << P(1, 1, 1) << int(pcSollName) << strongAmber;
        // Here only the name is planned, so the untagged cell gets the faint tone. What counts is
        // which value differs, not that the row is changed.
        QTest::newRow("name change, untagged faint") << P(1, 1, 1) << int(pcSollU) << faintAmber;
        QTest::newRow("up link strong green") << P(1, 1, 2) << int(pcLink) << QColor(0x2E, 0xA0, 0x43, 0x90);
        QTest::newRow("err-disabled strong red") << P(2, 1, 3) << int(pcLink) << QColor(0xE5, 0x53, 0x4B, 0x90);
        QTest::newRow("unchanged row untinted") << P(1, 1, 2) << int(pcIstU) << QColor();
        QTest::newRow("disabled link untinted") << P(1, 1, 7) << int(pcLink) << QColor();
        QTest::newRow("no status untinted") << Lag(1) << int(pcLink) << QColor();
    }
    void tints()
    {
        QFETCH(qint64, port);
        QFETCH(int, column);
        QFETCH(QColor, colour);
        TWindowKit kit;
        kit.ShowFixture();
        // All three changes are planned for every data row, so each case looks at the same window
        // and differs only in the cell it reads.
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        QVERIFY(kit.PlanTagged(P(1, 1, 3), TVlanIds{20, 99}));
        QVERIFY(kit.PlanName(P(1, 1, 1), u"Empfang"_s));
        kit.Window->RefreshAll();
        const QVariant bg = Background(*kit.Window, port, column);
        // No tint means no brush at all. A fully transparent brush would be a valid variant and
        // fail here.
        if (!colour.isValid()) {
            QVERIFY(!bg.isValid());
            return;
        }
        QCOMPARE(bg.value<QBrush>().color(), colour);
    }

    void frontViewOfUnits()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(w.FFace->Ports().isEmpty()); // "Alle Switche": no ports
        QVERIFY(w.FFace->HasStatus());
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        QVERIFY(kit.PlanTagged(P(1, 1, 4), TVlanIds{20, 99}));
        QVERIFY(kit.PlanName(P(1, 1, 4), u"Neu"_s));
        w.RefreshAll();
        w.SetUnitFilter(1);
        QCOMPARE(w.FFace->Ports().size(), 26);
        // With the port status loaded, all 26 ports of the unit are known, so none has to be
        // filled in from the model name.
        QVERIFY(std::none_of(w.FFace->Ports().cbegin(), w.FFace->Ports().cend(),
                             [](const TFacePort &p) { return p.Placeholder; }));
        const TFacePort *p2 = FacePort(w, P(1, 1, 2));
        QCOMPARE(p2->Link, TFaceLink::flUp);
        QCOMPARE(p2->SpeedMbit, 1000.0);
        QCOMPARE(FacePort(w, P(1, 1, 7))->Link, TFaceLink::flDisabled);
        QCOMPARE(FacePort(w, P(1, 1, 8))->Link, TFaceLink::flDown);
        QCOMPARE(FacePort(w, P(1, 2, 2))->Module, 2);
        TPortDevices dev;
        QVERIFY(w.DevicesAt(P(1, 1, 9), dev));
        // The info line is a chain of parts joined by "  ·  ". The text of the device part comes
        // from the same DevicesAt result that the table uses.
        QCOMPARE(FacePort(w, P(1, 1, 9))->Info,
                 u"1/1/9  „srv-01“  ·  aktiv 10G  ·  untagged 30 (Server LAN)  ·  Gerät: "_s + dev.InfoText());
        QVERIFY(FacePort(w, P(1, 2, 1))->Info.contains(u"  ·  LAG 1  ·  "_s));
        const TFacePort *p4 = FacePort(w, P(1, 1, 4));
        // The Ist values come first. The Soll part then names what differs: untagged 10 becomes
        // 30, tagged 20 becomes 20 and 99, and the name is new.
        QCOMPARE(p4->Info, u"1/1/4  ·  inaktiv  ·  untagged 10 (Clients)  ·  tagged 20  ·  Soll: untagged 30 "
                           u"(Server LAN), tagged "_s
                               + VlanListToStr({20, 99}) + u", Name „Neu“"_s);
        QVERIFY(p4->Pending && p4->Tagged);
        QVERIFY(!FacePort(w, P(1, 1, 11))->Tagged);

        w.SetUnitFilter(2);
        QCOMPARE(FacePort(w, P(2, 1, 3))->Link, TFaceLink::flError);
        QCOMPARE(FacePort(w, P(2, 1, 3))->Info.contains(u"  ·  Fehler (ERR-DIS)"_s), true);
        QCOMPARE(FacePort(w, P(2, 1, 5))->SpeedMbit, 2500.0);
        // Unit 3 is in the list as not reachable and has no ports; choosing it must give an empty
        // front view, not keep the ports of unit 2.
        w.SetUnitFilter(3);
        QVERIFY(w.FFace->Ports().isEmpty());
    }

    // Older firmware's forms: a deployed and an idle LAG whose VLANs are named on their member
    // ports, dual-mode ports, a tagged-only port; CR LF line ends.
    void lockedPortsShown()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        // What each piece is for: lag3 has "deploy" and is active, lag4 lacks it. 1/1/1 and 1/1/2
        // are tagged in VLAN 20 and made untagged there by dual-mode. 1/1/7 is taken out of VLAN 1
        // and only tagged in 30.
        const QString config = u"stack unit 1\r\n  module 1 icx7150-c12-poe-port-management-module\r\n!\r\n"
                               u"lag \"trunk1\" dynamic id 3\r\n ports ethernet 1/1/11 to 1/1/12\r\n primary-port 1/1/11\r\n"
                               u" deploy\r\n port-name Core B ethernet 1/1/12\r\n!\r\n"
                               u"lag spare static id 4\r\n ports ethe 1/1/9 to 1/1/10\r\n primary-port 1/1/9\r\n!\r\n"
                               u"vlan 1 name DEFAULT-VLAN by port\r\n no untagged ethe 1/1/7 \r\n!\r\n"
                               u"vlan 20 name Daten by port\r\n tagged ethe 1/1/1 to 1/1/2 ethe 1/1/11 to 1/1/12 \r\n"
                               u" untagged ethe 1/1/3\r\n!\r\n"
                               u"vlan 30 name Voice by port\r\n tagged ethe 1/1/1 to 1/1/2 ethe 1/1/7 ethe 1/1/11 to 1/1/12\r\n!\r\n"
                               u"interface ethernet 1/1/1 to 1/1/2\r\n dual-mode  20\r\n!\r\nend\r\n"_s;
        w.ShowState(ParseRunningConfig(config), u"x"_s, false);

        QCOMPARE(Cell(w, P(1, 1, 1), pcPort), u"1/1/1 (Dual-Mode)"_s);
        QCOMPARE(Cell(w, P(1, 1, 1), pcIstU), u"20 (Daten)"_s);
        // VLAN 20 is missing here although its block lists 1/1/1 as tagged: dual-mode makes it the
        // untagged VLAN, so just 30 is left.
        QCOMPARE(Cell(w, P(1, 1, 1), pcIstT), u"30"_s);
        QCOMPARE(Cell(w, P(1, 1, 2), pcSollU), u"20 (Daten)"_s);
        QCOMPARE(Cell(w, P(1, 1, 11), pcPort), u"1/1/11 (lag3)"_s);
        QCOMPARE(Cell(w, P(1, 1, 12), pcIstName), u"Core B"_s);
        QCOMPARE(Cell(w, P(1, 1, 10), pcPort), u"1/1/10 (lag4, nicht aktiv)"_s);
        QCOMPARE(Cell(w, P(1, 1, 3), pcPort), u"1/1/3"_s);
        QCOMPARE(Cell(w, Lag(4), pcPort), u"lag4"_s); // a LAG named in no VLAN block has its row
        QCOMPARE(Cell(w, P(1, 1, 7), pcIstU), u"nur tagged"_s);
        QCOMPARE(Cell(w, P(1, 1, 7), pcSollU), u"nur tagged"_s);
        // Having no untagged VLAN is the same in Ist and Soll, so it must not count as a planned
        // change.
        QVERIFY(!kit.Row(P(1, 1, 7)).Changed());

        // Who carries which VLAN untagged, as the VLAN table will count it from the rows.
        QMap<int, QList<TPortKey>> untagged;
        // A SollU of 0 means no untagged VLAN, so the tagged-only port is collected under key 0
        // and not under the default VLAN.
        for (const TPortRow &row : w.Plan().Rows())
            untagged[row.SollU].append(row.Port);
        QCOMPARE(untagged.value(20), (QList<TPortKey>{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3)}));
        QCOMPARE(untagged.value(0), QList<TPortKey>{P(1, 1, 7)});
        // Neither the dual-mode port nor the tagged-only one may be counted in VLAN 1 as well, or
        // a port would appear under two untagged VLANs.
        QVERIFY(!untagged.value(1).contains(P(1, 1, 1)) && !untagged.value(1).contains(P(1, 1, 7)));

        w.SetUnitFilter(1);
        QCOMPARE(w.Tabs->tabText(0), u"Ports – Switch 1  ICX7150-C12P"_s);
        QCOMPARE(FacePort(w, P(1, 1, 12))->Info,
                 u"1/1/12  „Core B“  ·  Mitglied von lag3 „trunk1“  ·  untagged 1 (DEFAULT-VLAN)  ·  tagged 20 30"_s);
        // 1/1/9 carries no tagged VLAN, so that part is dropped from the line entirely instead of
        // standing there empty.
        QCOMPARE(FacePort(w, P(1, 1, 9))->Info, u"1/1/9  ·  Mitglied von lag4 „spare“ (nicht aktiv)  ·  untagged 1 (DEFAULT-VLAN)"_s);
        QCOMPARE(FacePort(w, P(1, 1, 2))->Info, u"1/1/2  ·  Dual-Mode  ·  untagged 20 (Daten)  ·  tagged 30"_s);
        QCOMPARE(FacePort(w, P(1, 1, 7))->Info, u"1/1/7  ·  nur tagged  ·  tagged 30"_s);
        QVERIFY(FacePort(w, P(1, 1, 12))->Tagged);
    }

    void frontViewPlaceholdersFromModel()
    {
        TWindowKit kit({FixturePath(u"two-unit-config.txt"_s)}); // no status
        TFormMain &w = *kit.Window;
        w.SetUnitFilter(1);
        const TFacePorts &ports = w.FFace->Ports();
        // With a configuration alone, the number of ports comes from the model: 24 + 1 = 25. The
        // configuration accounts for 12 of them, and the other 13 are placeholders.
        QCOMPARE(ports.size(), 25); // ICX7150-24P: module 1 shows 24 ports, module 2 its LAG member 1/2/1
        QCOMPARE(std::count_if(ports.cbegin(), ports.cend(), [](const TFacePort &p) { return p.Placeholder; }), 13);
        QVERIFY(FacePort(w, P(1, 1, 11))->Placeholder);
        // A port known from the configuration but without a status is unknown, not down.
        QCOMPARE(FacePort(w, P(1, 1, 1))->Link, TFaceLink::flUnknown);
        QVERIFY(!w.FFace->HasStatus());
        w.SetUnitFilter(2);
        QCOMPARE(w.FFace->Ports().size(), 13); // ICX7150-C12P, and the LAG member 2/2/1
    }

    void selectionInStep()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.SetUnitFilter(1);
        QVERIFY(w.SelectPort(P(1, 1, 5)));
        QCOMPARE(w.FFace->Selected(), P(1, 1, 5));
        // A click on a port of the front view selects its row on the "Ports" tab.
        w.Tabs->setCurrentIndex(1);
        w.resize(1300, 860);
        w.FFace->grab(); // paints, so the cells are known
        // The cells of the front view refer to ports by their position in Ports(), so the key is
        // turned into that position first.
        const int index = int(std::find_if(w.FFace->Ports().cbegin(), w.FFace->Ports().cend(),
                                           [](const TFacePort &p) { return p.Key == P(1, 1, 9); })
                              - w.FFace->Ports().cbegin());
        QPointF centre;
        for (const TSwitchFace::TCell &c : w.FFace->Cells()) {
            if (c.Index == index)
                centre = c.R.center();
        }
        // Catches both a port that is not in the list and one without a painted cell. In either
        // case the loop sets no centre, and the click would land in the corner.
        QVERIFY(!centre.isNull());
        QTest::mouseClick(w.FFace, Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(w.Tabs->currentWidget(), w.TabPorts);
        QCOMPARE(w.SelectedPort(), P(1, 1, 9));
        QCOMPARE(w.FFace->Selected(), P(1, 1, 9));
        // The selection survives a re-sort and a refresh.
        w.HeaderClick(ctPorts, pcSpeed);
        // Sorting by speed moves 1/1/9 to another row, so the selection has to follow the port and
        // not the row number.
        QCOMPARE(w.SelectedPort(), P(1, 1, 9));
        // A port that is not shown selects nothing.
        QVERIFY(!w.SelectPort(P(2, 1, 1)));
        // A failed SelectPort must leave the earlier selection alone. 2/1/1 exists, but the filter
        // shows unit 1.
        QCOMPARE(w.SelectedPort(), P(1, 1, 9));
    }

    void screenshots()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(kit.PlanUntagged(P(1, 1, 4), 30));
        QVERIFY(kit.PlanTagged(P(1, 1, 6), TVlanIds{20, 99}));
        w.RefreshAll();
        w.SetUnitFilter(1);
        w.SelectPort(P(1, 1, 9));
        w.show();
        const QString folder = KelmarTest::ScreenshotFolder();
        for (TAppSkin skin : {skDark, skLight}) {
            w.SetSkin(skin);
            QCOMPARE(CurrentSkin(), skin);
            const QPixmap shot = w.grab();
            // grab() returns device pixels and size() logical ones, so they are equal only at a
            // pixel ratio of 1. The pixel count below relies on that too, since it applies window
            // coordinates to the image.
            QCOMPARE(shot.size(), w.size());
            // The selected port's row is drawn in the skin's selection colour.
            const QModelIndex selected = w.PortGrid->selectionModel()->selectedRows().value(0);
            QVERIFY(selected.isValid());
            // visualRect() counts from the table's viewport but the picture from the window, so
            // the rectangle is moved by the viewport's place in the window.
            const QRect cell = w.PortGrid->visualRect(selected).translated(RectIn(w.PortGrid->viewport(), &w).topLeft());
            // A row scrolled out of view would have its pixels counted on some other part of the
            // window.
            QVERIFY(RectIn(w.PortGrid->viewport(), &w).contains(cell));
            const QPalette palette = w.PortGrid->palette();
            // Both highlight colours count, because which one is painted depends on whether the
            // window is active when the picture is taken.
            const int selectedPixels = PixelsOf(shot.toImage(), cell, palette.color(QPalette::Active, QPalette::Highlight))
                + PixelsOf(shot.toImage(), cell, palette.color(QPalette::Inactive, QPalette::Highlight));
            // A third of the cell is enough, as the text drawn over the selection takes part of
            // the area.
            QVERIFY2(selectedPixels > cell.width() * cell.height() / 3, qPrintable(QString::number(selectedPixels)));
            const QString file = folder + u"/talmero-"_s + SkinName(skin) + u".png"_s;
            QVERIFY2(shot.save(file), qPrintable(file));
        }
    }
};

// A Q_OBJECT class declared in a .cpp file needs its .moc included at the end of that same file;
// without it the meta-object is missing and linking fails.
TALMERO_TEST(TestFormMainViews)
#include "tst_formmain_views.moc"
