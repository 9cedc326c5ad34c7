// The site device search dialog on its real widgets over the device tables of three stacks
// (the devices tests' site fixture): the results model under the model tester, Enter searching
// and selecting the end-device port, a double click picking a result, a search that finds
// nothing saying so and refusing "Port zeigen", and a screenshot in the dark skin.
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "runfolder.h"
#include "scripteduser.h"
#include "shotchecks.h"
#include "testregistry.h"
#include "ui/dialogs/sitedevicesearchdialog.h"
#include "ui/models/sitedevicetablemodel.h"
#include "ui/theme/appskin.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Prefixes Name with the source directory compiled in through TALMERO_SOURCE_DIR, so the fixtures
// are found whatever the working directory is.
QString SiteFixture(const QString &Name)
{
    return ReadTextFile(QStringLiteral(TALMERO_SOURCE_DIR "/tests/devices/data/site/") + Name);
}

// Fixed rather than the current time, so that ages such as "vor 2 Std." come out the same on each
// run. The stacks below count as read 0, 600 and 1200 seconds after it.
const QDateTime ReadTime(QDate(2026, 12, 1), QTime(9, 0));

// "Kern" (router), "Etage 1" (its configuration known), "Lager" (never read), "Etage 2".
struct TSiteTables {
    // The tables of "Etage 1" get this state as a bare pointer, so it is owned here. Declared
    // before Index, it is built first and destroyed last.
    std::unique_ptr<TSwitchState> Etage1 = ParseRunningConfig(SiteFixture(u"etage1-config.txt"_s));
    TSiteDeviceIndex Index;

    TSiteTables()
    {
        QList<TStackDeviceTables> stacks;
        stacks << TStackDeviceTables{u"k"_s, u"Kern"_s, SiteFixture(u"kern-mac.txt"_s), SiteFixture(u"kern-arp.txt"_s),
                                     SiteFixture(u"kern-lldp.txt"_s), ReadTime, nullptr};
        stacks << TStackDeviceTables{u"e1"_s, u"Etage 1"_s, SiteFixture(u"etage1-mac.txt"_s),
                                     SiteFixture(u"etage1-arp.txt"_s), QString(), ReadTime.addSecs(600), Etage1.get()};
        // Empty tables and an invalid read time make this the stack the dialog lists under "Ohne
        // Geräte-Daten".
        stacks << TStackDeviceTables{u"l"_s, u"Lager"_s, {}, {}, {}, {}, nullptr};
        stacks << TStackDeviceTables{u"e2"_s, u"Etage 2"_s, SiteFixture(u"etage2-mac.txt"_s),
                                     SiteFixture(u"etage2-arp.txt"_s), QString(), ReadTime.addSecs(1200), nullptr};
        Index = TSiteDeviceIndex(stacks);
    }
};

// Press, release, double click, release on the row's first cell, as a real double click.
void DoubleClickRow(QTableView *Table, int Row)
{
    // visualRect() answers in viewport coordinates, so the events go to the viewport and not to
    // the table itself. The table has to be laid out by then, which is why the script shows the
    // dialog first.
    const QPoint at = Table->visualRect(Table->model()->index(Row, 0)).center();
    QTest::mousePress(Table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Table->viewport(), Qt::LeftButton, {}, at);
}

// Reads the display text of each column in order, so comparing the list also pins the order and
// the number of the columns.
QStringList RowTexts(const TSiteDeviceTableModel &Model, int Row)
{
    QStringList cells;
    for (int c = 0; c < SiteDeviceColumnCount; ++c)
        cells << Model.index(Row, c).data().toString();
    return cells;
}

} // namespace

class TestSiteDeviceDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelColumnsAndTints()
    {
        const TSiteTables t;
        TSiteDeviceTableModel model;
        // Attached before the first Reset(), so that the signals of both resets are checked too.
        // In QtTest mode a broken model rule fails the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Three hours after "Kern" was read. "Etage 1" was read 600 s later, is therefore 2 h 50
        // min old and shows "vor 2 Std.": ages are cut, not rounded.
        const QDateTime now = ReadTime.addSecs(3 * 3600);
        // Asked with colons, while the rows show 0050.5688.0027: the way an address is written
        // must not matter to Find().
        model.Reset(t.Index.Find(u"00:50:56:88:00:27"_s), now);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(sdNeighbor, Qt::Horizontal).toString(), u"LLDP-Nachbar"_s);
        // The end-device port comes before the uplinks. Its IP address is marked "(ARP Kern)"
        // because another stack's ARP table supplied it; in the row of "Kern" itself the mark is
        // missing.
        QCOMPARE(RowTexts(model, 0), (QStringList{u"Etage 1"_s, u"1/1/7"_s, u"30"_s, u"0050.5688.0027"_s,
                                                  u"10.30.0.27 (ARP Kern)"_s, u"Buero 1.07"_s, QString(),
                                                  u"vor 2 Std."_s, u"Endgerät-Port"_s}));
        QCOMPARE(RowTexts(model, 1), (QStringList{u"Kern"_s, u"1/1/49"_s, u"30"_s, u"0050.5688.0027"_s,
                                                  u"10.30.0.27"_s, QString(), u"etage1-sw"_s, u"vor 3 Std."_s,
                                                  u"Uplink"_s}));
        // The tooltip gives the reason for the verdict, here the LLDP neighbour, in the next row
        // the LAG.
        QCOMPARE(model.index(1, sdVerdict).data(Qt::ToolTipRole).toString(), u"Uplink: LLDP-Nachbar etage1-sw"_s);
        QCOMPARE(model.index(2, sdVerdict).data(Qt::ToolTipRole).toString(), u"Uplink: LAG lag2"_s);
        QCOMPARE(model.index(0, sdIp).data(Qt::ToolTipRole).toString(), u"Aus der ARP-Tabelle von Stack „Kern“"_s);
        // End-device rows are tinted, the verdict cell strongest; uplinks are not.
        QVERIFY(model.index(0, sdVerdict).data(Qt::BackgroundRole).isValid());
        QVERIFY(model.index(0, sdVerdict).data(Qt::BackgroundRole) != model.index(0, sdMac).data(Qt::BackgroundRole));
        QVERIFY(!model.index(1, sdVerdict).data(Qt::BackgroundRole).isValid());
        // LAGs have their own range of port keys starting at LagKeyBase, so lag2 is LagKeyBase +
        // 2.
        QCOMPARE(model.index(2, sdPort).data(PortKeyRole).toLongLong(), LagKeyBase + 2);
        model.Reset({}, now);
        QCOMPARE(model.rowCount(), 0);
    }

    void enterSearchesAndDoubleClickPicks()
    {
        const TSiteTables t;
        TScriptedUser user;
        // Queued beforehand and run inside ShowSiteDeviceSearchDialog(), on a dialog that is
        // already built and has already searched for the text passed in.
        user.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TSiteDeviceSearchDialog &>(Dialog);
            QCOMPARE(d.SearchEdit()->text(), u"5688"_s); // the last search, searched again
            QCOMPARE(d.Model()->rowCount(), 3);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.SearchEdit()->setFocus();
            // A fragment from the middle of an address: 2c30aa is found in 3c2c.30aa.0050, across
            // the dot.
            d.SearchEdit()->setText(u"2c:30:aa"_s);
            QTest::keyClick(d.SearchEdit(), Qt::Key_Return);
            QVERIFY(d.isVisible()); // Enter searched, it did not close the dialog
            QCOMPARE(d.Model()->rowCount(), 5);
            QCOMPARE(d.SummaryLabel()->text(), u"5 Treffer, davon 2 an Endgerät-Ports. Ohne Geräte-Daten: Lager."_s);
            QCOMPARE(d.Chosen()->StackName, u"Etage 1"_s); // the first end-device port is selected
            // Row 1 belongs to "Etage 2" and not to the preselected "Etage 1", so the hit returned
            // below proves that the double click itself picked the row.
            DoubleClickRow(d.Table(), 1);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        };
        // Goes in as the last search and comes back as the newest one, so the caller can offer it
        // again next time.
        QString text = u"5688"_s;
        TSiteDeviceHit chosen;
        QVERIFY(ShowSiteDeviceSearchDialog(user, t.Index, ReadTime, text, chosen));
        QCOMPARE(text, u"2c:30:aa"_s);
        QCOMPARE(chosen.StackId, u"e2"_s);
        QCOMPARE(chosen.Port, 1 * 1000000LL + 1000 + 12);
        QCOMPARE(chosen.Mac, u"3c2c.30aa.0050"_s);
        QCOMPARE(user.Messages, QStringList{u"dialog: Gerät im Standort suchen"_s});
    }

    void nothingFoundSaysSoAndPicksNothing()
    {
        const TSiteTables t;
        TScriptedUser user;
        user.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TSiteDeviceSearchDialog &>(Dialog);
            // With no text passed in nothing is searched, and the summary gives the totals
            // instead. "Lager" is not among the 3 stacks counted.
            QCOMPARE(d.SummaryLabel()->text(), u"Geräte-Tabellen von 3 Stack(s), 15 Einträge. Ohne Geräte-Daten: Lager."_s);
            // The blanks at both ends must go: neither the summary nor the text returned contains
            // them.
            d.SearchEdit()->setText(u" 00:11:22:33:44:55 "_s);
            d.SearchButton()->click();
            QCOMPARE(d.Model()->rowCount(), 0);
            QCOMPARE(d.SummaryLabel()->text(),
                     u"„00:11:22:33:44:55“ wurde in keinem Stack des Standorts gefunden. Ohne Geräte-Daten: Lager."_s);
            d.OkButton()->click();
            // Rejected is also the result of a dialog that has not been closed yet, so this shows
            // that OK did not accept.
            QCOMPARE(d.result(), int(QDialog::Rejected));
        };
        QString text;
        TSiteDeviceHit chosen;
        // A marker that shows whether a refused dialog writes to the caller's hit.
        chosen.StackId = u"vorher"_s;
        QVERIFY(!ShowSiteDeviceSearchDialog(user, t.Index, ReadTime, text, chosen));
        QCOMPARE(chosen.StackId, u"vorher"_s);
        // The search text is handed back even though the dialog was not accepted.
        QCOMPARE(text, u"00:11:22:33:44:55"_s);
        QCOMPARE(user.Messages.last(), u"info: Kein Treffer zum Zeigen – bitte zuerst suchen."_s);
    }

    void screenshot()
    {
        ApplySkin(skDark);
        const TSiteTables t;
        TScriptedUser user;
        // Built directly instead of through ShowSiteDeviceSearchDialog(), because the test needs
        // the open dialog for grab() and no script has to run.
        TSiteDeviceSearchDialog d(user, t.Index, ReadTime.addSecs(2 * 3600), u"2c:30:aa"_s);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QString folder = ScreenshotFolder();
        // mkpath() also returns true when the folder already exists, so repeated runs pass.
        QVERIFY(QDir().mkpath(folder));
        const QPixmap shot = d.grab();
        // The pixmap counts device pixels and the dialog logical ones, so the two sizes agree only
        // at a device pixel ratio of 1.
        QCOMPARE(shot.size(), d.size());
        // The dark skin reaches the dialog.
        QVERIFY2(MeanLightness(shot.toImage()) < 0.4, qPrintable(QString::number(MeanLightness(shot.toImage()))));
        QVERIFY(shot.save(folder + u"/dialog-site-device-search-dark.png"_s));
    }
};

TALMERO_TEST(TestSiteDeviceDialog)
#include "tst_sitedevicedialog.moc"
