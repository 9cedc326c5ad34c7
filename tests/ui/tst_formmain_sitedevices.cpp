// The site's devices through the window, on the campus site with the device tables of the
// core on "Nord" (selected) and of a floor switch on "Süd": the search in the "Switch" menu
// picking a device on the other stack selects that stack and its port; a search that finds
// nothing changes neither stack nor selection; and the site's device list written to disk.
#include "core/textcodec.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/sitedevicesearchdialog.h"
#include "ui/models/sitedevicetablemodel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Reads from the source tree through TALMERO_SOURCE_DIR, so the checkout must still be in place
// when the tests run.
QString SiteFixture(const QString &Name)
{
    return ReadTextFile(QStringLiteral(TALMERO_SOURCE_DIR "/tests/devices/data/site/") + Name);
}

// The base constructor has built the campus site before this body runs, so North and South can be
// filled directly in memory. The two times differ by ten minutes on purpose of the export check: a
// row's last column then tells which stack it came from. "Lager" gets no tables, which is why the
// search summaries name it as being without device data.
struct TSiteDevicesKit : TCampusKit {
    TSiteDevicesKit()
    {
        North->MacText = SiteFixture(u"kern-mac.txt"_s);
        North->ArpText = SiteFixture(u"kern-arp.txt"_s);
        North->LldpText = SiteFixture(u"kern-lldp.txt"_s);
        North->DevicesTime = EncodeDateTime(2026, 12, 1, 9, 0);
        South->MacText = SiteFixture(u"etage1-mac.txt"_s);
        South->ArpText = SiteFixture(u"etage1-arp.txt"_s);
        South->DevicesTime = EncodeDateTime(2026, 12, 1, 9, 10);
    }
    TFormMain &W() { return *Kit.Window; }
};

// The menu's action by its caption, searched in the menu bar's menu of that title.
QAction *MenuAction(QMainWindow &Window, const QString &Menu, const QString &Caption)
{
    // Captions are compared exactly as stored, mnemonic ampersand and ellipsis included, so
    // callers pass "&Switch" and not "Switch". Entries inside a submenu are not searched.
    for (QAction *top : Window.menuBar()->actions()) {
        if (top->text() != Menu || !top->menu())
            continue;
        for (QAction *a : top->menu()->actions()) {
            if (a->text() == Caption)
                return a;
        }
    }
    return nullptr;
}

} // namespace

class TestFormMainSiteDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickedResultShowsPortOnItsStack()
    {
        TSiteDevicesKit c;
        QAction *search = MenuAction(c.W(), u"&Switch"_s, u"Gerät im Standort suchen …"_s);
        QVERIFY(search);
        QCOMPARE(search->shortcut(), QKeySequence(u"Ctrl+Shift+F"_s));
        // Starts on the VLAN tab so that the later check for TabPorts can pass only if picking the
        // result changed the tab.
        c.W().Tabs->setCurrentWidget(c.W().TabVlans);
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            // The cast to a reference throws std::bad_cast if some other dialog opens, so the
            // script cannot run on against the wrong one.
            auto &d = dynamic_cast<TSiteDeviceSearchDialog &>(Dialog);
            d.SearchEdit()->setText(u"00:50:56:88:00:27"_s);
            d.SearchButton()->click();
            QCOMPARE(d.Model()->rowCount(), 2);
            // The end-device port comes first although the export lists Nord before Süd: row 0 is
            // the place where the device is plugged in, row 1 the other stack that also knows its
            // MAC.
            QCOMPARE(d.Model()->CellText(0, sdStack), u"Süd"_s);
            QCOMPARE(d.Model()->CellText(0, sdVerdict), u"Endgerät-Port"_s);
            // The MAC was found on Süd but its address comes from the ARP table of Nord, hence the
            // suffix. The export splits the same fact into the columns ip and ip-aus-stack.
            QCOMPARE(d.Model()->CellText(0, sdIp), u"10.30.0.27 (ARP Nord)"_s);
            QCOMPARE(d.Model()->CellText(1, sdStack), u"Nord"_s);
            // "Lager" was never read.
            QCOMPARE(d.SummaryLabel()->text(), u"2 Treffer. Endgerät-Port: Stack „Süd“, Port 1/1/7. Ohne Geräte-Daten: Lager."_s);
            // Emitting the signal runs the dialog's handler at once, so result() can be checked on
            // the next line without a real mouse event.
            Q_EMIT d.Table()->doubleClicked(d.Model()->index(0, sdMac));
            QCOMPARE(d.result(), int(QDialog::Accepted));
        };
        search->trigger();
        QCOMPARE(c.W().Stack(), c.South);
        QCOMPARE(c.W().cbStack->currentText(), u"Süd"_s);
        QCOMPARE(c.W().SelectedPort(), P(1, 1, 7));
        QCOMPARE(c.W().Tabs->currentWidget(), c.W().TabPorts);
        // The log writes the MAC in the switch notation, 0050.5688.0027, while SiteSearchText()
        // keeps the text as it was typed.
        QVERIFY2(c.Log().contains(u"Gerät 0050.5688.0027: Stack \"Süd\", Port 1/1/7 (Endgerät-Port)."_s), qPrintable(c.Log()));
        QCOMPARE(c.W().SiteSearchText(), u"00:50:56:88:00:27"_s);
        // The next search starts from the last text and finds the same from the other stack.
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TSiteDeviceSearchDialog &>(Dialog);
            // No click on the search button here: the rows are present because the dialog searches
            // by itself when it opens with a remembered text.
            QCOMPARE(d.Model()->rowCount(), 2);
            d.reject();
        };
        search->trigger();
        QCOMPARE(c.W().Stack(), c.South);
    }

    void nothingFoundChangesNothing()
    {
        TSiteDevicesKit c;
        // Selects a port first, so that "unchanged" means a real selection that has to survive the
        // search.
        QVERIFY(c.W().SelectPort(P(1, 1, 5)));
        c.Kit.User.DialogScripts << [](QDialog &Dialog) {
            auto &d = dynamic_cast<TSiteDeviceSearchDialog &>(Dialog);
            d.SearchEdit()->setText(u"de:ad:be:ef"_s);
            d.SearchButton()->click();
            QCOMPARE(d.SummaryLabel()->text(),
                     u"„de:ad:be:ef“ wurde in keinem Stack des Standorts gefunden. Ohne Geräte-Daten: Lager."_s);
            d.OkButton()->click(); // refused: nothing to show
            QCOMPARE(d.result(), int(QDialog::Rejected));
            // The refused OK leaves the dialog open, so the script has to close it itself.
            d.CancelButton()->click();
        };
        const QString logBefore = c.Log();
        c.W().miSiteDeviceSearch->trigger();
        QCOMPARE(c.W().Stack(), c.North);
        QCOMPARE(c.W().SelectedPort(), P(1, 1, 5));
        // Compares the whole list: one dialog, then the one box raised by the refused OK, and
        // nothing after Cancel.
        QCOMPARE(c.Kit.User.Messages, (QStringList{u"dialog: Gerät im Standort suchen"_s,
                                                   u"info: Kein Treffer zum Zeigen – bitte zuerst suchen."_s}));
        QCOMPARE(c.Log(), logBefore);
    }

    void siteDeviceListExport()
    {
        TSiteDevicesKit c;
        const QString file = c.Kit.Folder.FilePath(u"campus-geraete"_s);
        // Answers the file dialog with a name that has no extension; the window is expected to add
        // ".csv", so the test opens that file.
        c.Kit.User.Files << file;
        MenuAction(c.W(), u"&Switch"_s, u"Geräteliste des Standorts &exportieren (CSV) …"_s)->trigger();
        QFile f(file + u".csv"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The export starts with the three bytes of the UTF-8 byte order mark; mid(3) below drops
        // them so that the header line compares equal.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        // The 7 + 5 device rows are the 12 entries that the log line reports for 2 stacks.
        QCOMPARE(lines.size(), 1 + 7 + 5 + 1); // header, Nord, Süd, the final line end
        QCOMPARE(lines[0], u"stack;port;port-name;vlan;mac;ip;ip-aus-stack;lldp-nachbar;bewertung;grund;stand"_s);
        QCOMPARE(lines[1], u"Nord;1/1/1;Empfang PC;99;d4:c1:9e:8f:00:01;10.99.0.20;;;Endgerät-Port;;01.12.2026 09:00"_s);
        QVERIFY(lines.contains(u"Süd;1/1/7;;30;00:50:56:88:00:27;10.30.0.27;Nord;;Endgerät-Port;;01.12.2026 09:10"_s));
        QVERIFY(lines.last().isEmpty());
        QVERIFY2(c.Log().contains(u"Geräteliste des Standorts exportiert: "_s + file + u".csv (12 Einträge aus 2 Stack(s))."_s),
                 qPrintable(c.Log()));
        // Without any device tables there is nothing to export.
        for (const auto &stack : c.W().Site()->Stacks) {
            // DevicesTime stays set, so it is the empty texts, not a missing time, that must make
            // the export refuse.
            stack->MacText.clear();
            stack->ArpText.clear();
            stack->LldpText.clear();
        }
        c.W().miSiteDeviceExport->trigger();
        QVERIFY2(c.Kit.User.Messages.last().startsWith(u"error: Keine Geräte-Daten im Standort"_s),
                 qPrintable(c.Kit.User.Messages.join(u'\n')));
    }
};

TALMERO_TEST(TestFormMainSiteDevices)
#include "tst_formmain_sitedevices.moc"
