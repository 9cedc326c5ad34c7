// The site device search end to end: two simulated stacks on 127.0.0.1 read one after the
// other through the window with real plink, their device tables kept with each stack in the
// site file, and a device that only the second stack has learned found from the first stack's
// window (its address through the first stack's ARP table); a double click on the result
// selects the second stack and its port.
#include "core/textcodec.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/dialogs/sitedevicesearchdialog.h"
#include "ui/main/formmain.h"
#include "ui/models/sitedevicetablemodel.h"
#include "windowkit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString DemoDir = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/");

// The demo stack; MacFile and ArpFile replace its tables when given.
TSimOptions StackOptions(const QString &Password, const QString &MacFile, const QString &ArpFile)
{
    TSimOptions o;
    o.ConfigFile = DemoDir + u"running-config.txt"_s;
    o.StatusFile = DemoDir + u"status.txt"_s;
    o.MacFile = MacFile.isEmpty() ? DemoDir + u"mac.txt"_s : MacFile;
    o.ArpFile = ArpFile.isEmpty() ? DemoDir + u"arp.txt"_s : ArpFile;
    o.LldpFile = DemoDir + u"lldp.txt"_s;
    o.User = u"super"_s;
    o.Password = Password;
    return o;
}


} // namespace

class TSiteDeviceSearchE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void deviceOfTheSecondStackFoundFromTheFirst()
    {
        TTempFolder tables;
        // The first stack routes: its ARP table knows the device's address (at its ve).
        const QString arpA = tables.WriteFile(
            u"arp-a.txt"_s, ReadTextFile(DemoDir + u"arp.txt"_s)
                                + u"63   10.10.1.99       0050.5688.0027  Dynamic  2    v10     Valid   10\n"_s);
        // Only the second stack has learned the device, on its port 1/1/7.
        const QString macB = tables.WriteFile(
            u"mac-b.txt"_s, u"Total active entries from all ports = 2\n"
                            u"MAC-Address     Port              Type          VLAN\n"
                            u"0050.5688.0027  1/1/7             Dynamic       10\n"
                            u"001b.2101.0200  1/2/1             Dynamic       10\n"_s);
        START_SIM(simA, StackOptions(u"Pw-A 1"_s, QString(), arpA));
        START_SIM(simB, StackOptions(u"Pw-B 2"_s, macB, QString()));

        TWindowKit kit(OpenLater);
        TSite site;
        site.Name = u"Campus"_s;
        TSiteStack *a = site.AddStack(u"A"_s);
        TSiteStack *b = site.AddStack(u"B"_s);
        PointAt(*a, simA);
        PointAt(*b, simB);
        const QString idA = a->Id, idB = b->Id;
        TFormMain &w = kit.OpenSite(site);
        w.StorePassword(idA, simA.Options().Password);
        w.StorePassword(idB, simB.Options().Password);
        w.edPassword->setText(simA.Options().Password);
        QCOMPARE(w.Stack()->Id, idA);

        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        w.cbStack->setCurrentIndex(1);
        QCOMPARE(w.Stack()->Id, idB);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        w.cbStack->setCurrentIndex(0);
        QCOMPARE(w.Stack()->Id, idA);
        const QString log = w.LogView->toPlainText();
        QCOMPARE(log.count(u"MAC-Adresse(n) an"_s), 2);

        // Both stacks keep their tables, with their read times, in the site file.
        const std::unique_ptr<TSite> stored = TSite::LoadFromFile(kit.SiteFile);
        QVERIFY(stored->StackById(idA)->ArpText.contains(u"0050.5688.0027"_s));
        QVERIFY(stored->StackById(idB)->MacText.contains(u"0050.5688.0027  1/1/7"_s));
        QVERIFY(stored->StackById(idA)->DevicesTime > 0 && stored->StackById(idB)->DevicesTime > 0);

        kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TSiteDeviceSearchDialog &>(Dialog);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.SearchEdit()->setText(u"00-50-56-88-00-27"_s);
            QTest::keyClick(d.SearchEdit(), Qt::Key_Return);
            QCOMPARE(d.Model()->rowCount(), 1);
            QCOMPARE(d.Model()->CellText(0, sdStack), u"B"_s);
            QCOMPARE(d.Model()->CellText(0, sdPort), u"1/1/7"_s);
            QCOMPARE(d.Model()->CellText(0, sdIp), u"10.10.1.99 (ARP A)"_s);
            QCOMPARE(d.Model()->CellText(0, sdVerdict), u"Endgerät-Port"_s);
            QCOMPARE(d.Model()->CellText(0, sdAge), u"gerade eben"_s);
            const QPoint at = d.Table()->visualRect(d.Model()->index(0, sdPort)).center();
            QTest::mousePress(d.Table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(d.Table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(d.Table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(d.Table()->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        };
        w.miSiteDeviceSearch->trigger();
        QCOMPARE(kit.User.Messages, QStringList{u"dialog: Gerät im Standort suchen"_s});
        QCOMPARE(w.Stack()->Id, idB);
        QCOMPARE(w.cbStack->currentIndex(), 1);
        QCOMPARE(w.SelectedPort(), ParsePort(u"1/1/7"_s));
    }
};

TALMERO_TEST(TSiteDeviceSearchE2E)
#include "tst_sitedevicesearch_e2e.moc"
