// Main window frame and model: controls and menus, the log from other threads, the guards,
// the file named at start, port rows and VLAN plans, planned changes collected and restored,
// and the desired state handed to the change planner.
#include "core/planner.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/porttablemodel.h"
#include "ui/programinfo.h"
#include "ui/widgets/makerlogo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <thread>

// The macro specialises a Qt template, so it stands outside the namespaces and names the types in
// full, ahead of the using directives.
Q_DECLARE_METATYPE(QList<Kelmar::TPendingPort>)
Q_DECLARE_METATYPE(QList<Kelmar::TPendingVlan>)

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Captions of a menu's items, "-" for a separator.
QStringList MenuTexts(const QMenu *Menu)
{
    // Menu has to be a real menu, it is used unchecked; the test checks its pointer before it
    // calls this.
    QStringList texts;
    for (const QAction *a : Menu->actions())
        texts << (a->isSeparator() ? u"-"_s : a->text());
    return texts;
}

// The title is compared as written, with the "&" of its shortcut key, so "Datei" would not find
// "&Datei". The result is null when no title matches and also when the matching entry opens no
// menu, so callers check it.
QMenu *TopMenu(TFormMain &W, const QString &Title)
{
    for (QAction *a : W.menuBar()->actions()) {
        if (a->text() == Title)
            return a->menu();
    }
    return nullptr;
}

QMenu *SubMenu(QMenu *Menu, const QString &Title)
{
    for (QAction *a : Menu->actions()) {
        // Items without a menu are passed over even when their caption matches, so the search goes
        // on to a real submenu. Menu itself must not be null.
        if (a->menu() && a->text() == Title)
            return a->menu();
    }
    return nullptr;
}

// The log is searched for this as a whole line, so it has to match the hint of the window
// character by character, double blanks and escaped quotes included.
const QString FlowLine = u"Ablauf: 1) \"Vom Switch lesen\" (oder Config-Datei laden)  2) VLANs verwalten / Ports per "
                         u"Doppelklick oder Massenbearbeitung ändern  3) \"Vorschau\"  4) \"Anwenden\"."_s;

} // namespace

// Each test builds its own TWindowKit, so no plan, message or log line passes from one test to the
// next and their order does not matter. The tests read the window's own controls and models, and
// take the messages and log lines from the kit, which collects them as plain text.
class TestFormMain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the test of the same name and then runs that test once per row.
    // The item lists are compared whole and in order: a new, moved or renamed menu item needs its
    // change here too.
    void frameHasMenusWithCaptions_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("submenu");
        QTest::addColumn<QStringList>("items");
        // An empty submenu means that the items are those of the top menu itself.
        QTest::newRow("Datei") << u"&Datei"_s << QString() << QStringList{u"&Einstellungen ..."_s, u"-"_s, u"&Beenden"_s};
        QTest::newRow("Standort") << u"S&tandort"_s << QString()
                                  << QStringList{u"&Neuer Standort ..."_s, u"Standort &bearbeiten ..."_s,
                                                 u"Standort &löschen ..."_s, u"-"_s, u"Neuer &Stack ..."_s,
                                                 u"Stack b&earbeiten ..."_s, u"Stack &entfernen ..."_s,
                                                 u"Backups des Stacks speichern ..."_s, u"-"_s,
                                                 u"Standort &weitergeben (exportieren) ..."_s,
                                                 u"Standort &importieren ..."_s, u"-"_s,
                                                 u"Standort-&Ordner öffnen"_s, u"Standortliste neu &laden"_s};
        QTest::newRow("Switch") << u"&Switch"_s << QString()
                                << QStringList{u"&Alle Stacks lesen"_s, u"-"_s, u"Gerät im Standort suchen …"_s,
                                               u"Geräteliste des Standorts &exportieren (CSV) …"_s, u"-"_s,
                                               u"Sicherungen …"_s, u"Verlauf …"_s};
        QTest::newRow("Gruppen") << u"G&ruppen"_s << QString()
                                 << QStringList{u"&Neue Gruppe ..."_s, u"Gruppe &bearbeiten ..."_s,
                                                u"Gruppe &löschen ..."_s, u"Ports einer Gruppe &zuordnen ..."_s,
                                                u"-"_s, u"&Vorschau – alle Stacks"_s,
                                                u"&Anwenden – alle Stacks ..."_s};
        QTest::newRow("Geräte") << u"&Geräte"_s << QString()
                                << QStringList{u"Port-Status und Geräte &abfragen"_s,
                                               u"Geräte am gewählten &Port ..."_s,
                                               u"Gerät &suchen (MAC, IP, Name)"_s, u"-"_s,
                                               u"Geräteliste &exportieren (CSV) ..."_s};
        QTest::newRow("Ansicht") << u"&Ansicht"_s << QString()
                                 << QStringList{u"&Darstellung"_s, u"-"_s, u"&Spalten – Ports"_s,
                                                u"S&palten – VLAN-Verwaltung"_s};
        QTest::newRow("Hilfe") << u"&Hilfe"_s << QString() << QStringList{u"Über &TALMERO ..."_s};
        // From here on the rows name a submenu, which is looked up inside the menu of the first
        // column; the captions of both carry their "&".
        QTest::newRow("Darstellung") << u"&Ansicht"_s << u"&Darstellung"_s
                                     << QStringList{u"Dunkel – &grüne Akzente"_s, u"Dunkel – &blaue Akzente"_s,
                                                    u"Dunkel – &orange Akzente"_s, u"&Hell"_s};
        // The column captions come first, in the order of the menu, then a separator and the two
        // commands for all columns: 15 columns make 18 entries here, 8 columns make 11 in the next
        // row.
        QTest::newRow("Spalten Ports")
            << u"&Ansicht"_s << u"&Spalten – Ports"_s
            << QStringList{u"Port"_s, u"Link (Status)"_s, u"Speed"_s, u"Ist untagged"_s, u"Ist tagged"_s,
                           u"Ist Name"_s, u"Soll untagged"_s, u"Soll tagged"_s, u"Soll Name"_s, u"Änderung (*)"_s,
                           u"Gerät (LLDP-Name)"_s, u"IP-Adresse"_s, u"MAC-Adresse"_s, u"Portgruppe"_s, u"Uplink"_s, u"-"_s,
                           u"Alle Spalten einblenden"_s, u"Sortierung zurücksetzen"_s};
        QTest::newRow("Spalten VLANs")
            << u"&Ansicht"_s << u"S&palten – VLAN-Verwaltung"_s
            << QStringList{u"VLAN"_s, u"Name (Ist)"_s, u"Name (Soll)"_s, u"Status"_s, u"Untagged Ports"_s,
                           u"Anzahl untagged"_s, u"Tagged Ports"_s, u"Anzahl tagged"_s, u"-"_s,
                           u"Alle Spalten einblenden"_s, u"Sortierung zurücksetzen"_s};
    }
    void frameHasMenusWithCaptions()
    {
        QFETCH(QString, menu);
        QFETCH(QString, submenu);
        QFETCH(QStringList, items);
        TWindowKit kit;
        QStringList titles;
        for (QAction *a : kit.Window->menuBar()->actions())
            titles << a->text();
        // The extra parentheses are needed because the preprocessor would take the commas inside
        // the braces for separators of macro arguments.
        QCOMPARE(titles, (QStringList{u"&Datei"_s, u"S&tandort"_s, u"&Switch"_s, u"G&ruppen"_s, u"&Geräte"_s, u"&Ansicht"_s, u"&Hilfe"_s}));
        QMenu *m = TopMenu(*kit.Window, menu);
        // Checked before the next step because SubMenu uses its menu unchecked; the second check
        // below is for a submenu that was not found.
        QVERIFY(m);
        if (!submenu.isEmpty())
            m = SubMenu(m, submenu);
        QVERIFY(m);
        QCOMPARE(MenuTexts(m), items);
    }

    void aboutBoxShowsNameAndVersion()
    {
        TWindowKit kit;
        // Triggering a disabled action does nothing, so this check tells a disabled item apart
        // from a missing message.
        QVERIFY(kit.Window->miAbout->isEnabled());
        kit.Window->miAbout->trigger();
        QCOMPARE(kit.User.Messages.size(), 1);
        // Only the start is compared: kind of message, name, version and the line break after it.
        // What follows in the box may change freely; on failure the whole text is printed.
        QVERIFY2(kit.User.Messages.first().startsWith(u"info: TALMERO "_s + QStringLiteral(TALMERO_VERSION) + u"\n"_s),
                 qPrintable(kit.User.Messages.first()));
    }

    void frameBuildsControlsAndStartsEmpty()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        // The version comes from the build's macro, so a new version number needs no change in the
        // test.
        QCOMPARE(w.windowTitle(), u"TALMERO - VLAN-Verwaltung und Port-Konfiguration für Ruckus ICX Stacks (Version "_s
                                      + QStringLiteral(TALMERO_VERSION) + u")"_s);
        QCOMPARE(w.size(), QSize(1300, 860));
        QCOMPARE(w.edUser->text(), u"super"_s);
        QCOMPARE(w.edPassword->echoMode(), QLineEdit::Password);
        QVERIFY(w.cbWriteMem->isChecked());
        // Start-up opened the first site of the empty site folder, without a configuration.
        QCOMPARE(w.lblSource->text(),
                 u"Stack Stack 1  |  Noch keine Konfiguration – \"Vom Switch lesen\" oder \"Config-Datei laden\"."_s);
        QCOMPARE(w.Tabs->count(), 4);
        QCOMPARE(w.Tabs->tabText(1), u"VLAN-Verwaltung"_s);
        QCOMPARE(w.Tabs->tabText(2), u"Gruppen (0)"_s);
        QCOMPARE(w.Tabs->tabText(3), u"Vorschau"_s);
        QCOMPARE(w.Tabs->tabText(0), u"Ports"_s);
        QCOMPARE(w.cbBulkMode->count(), 4);
        QCOMPARE(w.cbBulkMode->itemText(1), u"ersetzen durch"_s);
        QCOMPARE(w.cbBulkMode->currentIndex(), 0);
        QCOMPARE(w.edDevSearch->placeholderText(), u"MAC, IP oder Name"_s);
        QCOMPARE(w.edBulkPorts->placeholderText(), u"1/1/1-24, 2/1/1-24"_s);
        QCOMPARE(w.lblVlanInfo->text(), u"Portspalten zeigen den Soll-Zustand (inkl. vorgemerkter Port-Änderungen)."_s);
        QCOMPARE(w.FFace->height(), 148);
        // QCOMPARE wants both sides of one type, hence the cast of the enum value to int.
        QCOMPARE(w.PortModel()->columnCount(), int(PortColumnCount));
        QCOMPARE(w.PortGrid->columnWidth(pcIstU), 150);
        QCOMPARE(w.PortGrid->columnWidth(pcSollT), 190);
        // Buttons are looked for by caption in the whole window: order and further buttons do not
        // matter, and a failure names the caption that is missing.
        QStringList captions;
        for (QPushButton *b : w.Buttons())
            captions << b->text();
        for (const QString &c : {u"Vom Switch lesen"_s, u"Alle Stacks lesen"_s, u"Config-Datei laden"_s, u"Alles zurücksetzen"_s,
                                 u"Vorschau"_s, u"Anwenden"_s, u"Einstellungen ..."_s, u"Status + Geräte abfragen"_s,
                                 u"Gruppe zuordnen ..."_s, u"VLAN-Liste exportieren"_s, u"Anwenden – alle Stacks ..."_s})
            QVERIFY2(captions.contains(c), qPrintable(c));
        // The flow hint follows the site lines of start-up.
        QVERIFY(kit.LogLines().contains(FlowLine));
        // Only "Alle Switche" without a configuration; the front view says so.
        QCOMPARE(w.UnitIds(), QList<int>{-1});
        QVERIFY(w.FFace->Ports().isEmpty());
        // The skin check mark sits on the skin in force (no settings file: dark).
        QCOMPARE(w.SkinOfMenu(), skDark);
        // Checked last, so it covers the start-up as well as everything read above: none of it may
        // raise a message.
        QVERIFY(kit.User.Messages.isEmpty());
    }

    void logoSitsTopRight()
    {
        TWindowKit kit;
        TMakerLogo *logo = kit.Window->Logo();
        QVERIFY(logo);
        QCOMPARE(logo->height(), 84);
        QCOMPARE(logo->y(), 1);
        // The right edge keeps 10 pixels from the window's edge: at the start width of 1300 it
        // lies at 1290, whatever the logo's own width. This already holds before the window is
        // shown.
        QCOMPARE(logo->x() + logo->width(), kit.Window->width() - 10);
        kit.Window->show();
        kit.Window->resize(1400, 900);
        // Read straight after resize() without a turn of the event loop, so the logo has to be
        // moved within the resize itself.
        QCOMPARE(logo->x() + logo->width(), 1400 - 10);
        QVERIFY(logo->toolTip().startsWith(MakerName()));
        QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
    }

    void logFromWorkerArrivesInOrder()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        constexpr int Lines = 300;
        // The start-up has already logged lines, so everything below is counted from this number.
        const int before = int(kit.LogLines().size());
        std::thread worker([&w] {
            for (int i = 0; i < Lines; ++i)
                w.Log(u"Zeile %1"_s.arg(i));
        });
        // After the join all 300 calls are done and the worker no longer uses w. Without it the
        // next count could be taken while lines are still being sent.
        worker.join();
        // Queued, so nothing was appended from the worker thread itself.
        QCOMPARE(kit.LogLines().size(), before);
        // Delivers the queued lines in this thread without running a full event loop. The checks
        // after it want exactly 300 more lines, in the order of the calls, so a lost, doubled or
        // swapped line shows.
        QCoreApplication::sendPostedEvents();
        const QStringList lines = kit.LogLines();
        QCOMPARE(lines.size(), before + Lines);
        for (int i = 0; i < Lines; ++i)
            QCOMPARE(lines[before + i], u"Zeile %1"_s.arg(i));
        // A call from the window's own thread is appended at once, with no events delivered in
        // between, and an empty text still makes a line of its own.
        w.Log(QString());
        QCOMPARE(kit.LogLines().size(), before + Lines + 1);
        QCOMPARE(kit.LogLines().last(), QString());
        // The view follows the log: after the last line the scroll bar stands at its end.
        QCOMPARE(w.LogView->verticalScrollBar()->value(), w.LogView->verticalScrollBar()->maximum());
    }

    void guardsShowTheirMessage_data()
    {
        QTest::addColumn<bool>("withStack");
        QTest::addColumn<bool>("withState");
        QTest::addColumn<QStringList>("messages");
        const QString noStack = u"error: Kein Standort/Stack geöffnet (Menü \"Standort\")."_s;
        const QString noState = u"error: Zuerst die Konfiguration vom Switch lesen oder eine Config-Datei laden."_s;
        // With nothing open both guards fail, each in its own command, so two messages are
        // expected in the order of the calls.
        QTest::newRow("nothing open") << false << false << QStringList{noStack, noState};
        QTest::newRow("stack without state") << true << false << QStringList{noState};
        QTest::newRow("stack and state") << true << true << QStringList{};
    }
    void guardsShowTheirMessage()
    {
        QFETCH(bool, withStack);
        QFETCH(bool, withState);
        QFETCH(QStringList, messages);
        TWindowKit kit;
        // Start-up opens a first site by itself; it is taken away here, or the guard for the stack
        // would have nothing to report.
        kit.Window->SetSite(nullptr, nullptr);
        if (withStack) {
            auto site = std::make_unique<TSite>();
            // The stack belongs to the site. Moving the unique_ptr hands over the ownership but
            // leaves the site object where it is, so this pointer stays valid in the call below.
            TSiteStack *stack = site->AddStack(u"Lab"_s);
            kit.Window->SetSite(std::move(site), stack);
        }
        if (withState)
            kit.Window->ShowState(TWindowKit::FixtureState(false), u"x"_s, false);
        // A failing guard ends only its own command and shows up as an "error: " message; the next
        // command still runs. That is why the two guards are not put into one.
        kit.Window->RunCommand([&] { kit.Window->RequireStack(); });
        kit.Window->RunCommand([&] { kit.Window->RequireState(); });
        QCOMPARE(kit.User.Messages, messages);
    }

    void startFileIsLoaded()
    {
        const QString path = FixturePath(u"two-unit-config.txt"_s);
        TWindowKit kit({path});
        TFormMain &w = *kit.Window;
        QVERIFY(kit.User.Messages.isEmpty());
        QCOMPARE(w.Plan().Rows().size(), 20); // the LAG's member ports 1/2/1 and 2/2/1 included
        QCOMPARE(w.Plan().Vlans().size(), 5);
        QCOMPARE(kit.LogLines().last(), u"Config-Datei geladen: %1 (20 Ports, 5 VLANs)"_s.arg(path));
        QVERIFY(w.Source().startsWith(u"Datei two-unit-config.txt, "_s));
        QVERIFY(!w.Source().contains(u"offline"_s));
        // text() gives the whole line even when the label shows it cut, so the comparison does not
        // depend on the window's width.
        QString status = w.lblSource->text();
        // Date and time differ on every run, so they are replaced by "T" before the line is
        // compared as a whole.
        status.replace(QRegularExpression(u"\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d"_s), u"T"_s);
        QCOMPARE(status, u"Stack Stack 1  |  Quelle: Datei two-unit-config.txt, T  |  20 Ports, 5 VLANs, Default-VLAN 1  |  "
                         u"Port-Status: nicht abgefragt"_s);
    }

    void missingStartFileIsIgnored()
    {
        // A path that does not exist leaves the window as without a start file: no state, no
        // message box and no line about a loaded file.
        TWindowKit kit({u"/nonexistent/config.txt"_s});
        QVERIFY(kit.Window->State() == nullptr);
        QVERIFY(kit.User.Messages.isEmpty());
        QCOMPARE(kit.LogLines().filter(u"Config-Datei geladen"_s), QStringList{});
    }

    void showStateBuildsRowsAndPlans()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QCOMPARE(w.Plan().Rows().size(), 41);
        // Rows in ascending port order, LAG last; the index finds each.
        for (int i = 0; i < w.Plan().Rows().size(); ++i) {
            // Strictly ascending also means that no port has two rows.
            if (i > 0)
                QVERIFY(w.Plan().Rows()[i - 1].Port < w.Plan().Rows()[i].Port);
            // This call adds a row for a port it does not find, so a broken index would give a
            // wrong number or a longer list. The size is therefore compared again after the loop.
            QCOMPARE(w.FindOrAddRow(w.Plan().Rows()[i].Port), i);
        }
        QCOMPARE(w.Plan().Rows().size(), 41);
        const TPortRow &lag = kit.Row(Lag(1));
        QCOMPARE(lag.IstU, 1);
        QCOMPARE(lag.IstT, (TVlanIds{10, 20, 30, 99}));
        QCOMPARE(lag.IstName, u"Core Uplink"_s);
        const TPortRow &p = kit.Row(P(1, 1, 1));
        QCOMPARE(p.IstU, 10);
        QCOMPARE(p.IstT, TVlanIds{20});
        // The planned side starts as a copy of the actual one; a row counts as changed only once
        // the two differ.
        QCOMPARE(p.SollT, p.IstT);
        QVERIFY(!p.Changed());
        QCOMPARE(w.Plan().Vlans().keys(), (QList<int>{1, 10, 20, 30, 99}));
        const TVlanPlan &server = w.Plan().Vlans()[30];
        QCOMPARE(server.IstName, u"Server LAN"_s);
        QCOMPARE(server.Name, u"Server LAN"_s);
        QVERIFY(server.Exists && !server.Delete && !server.ForGroup);
        QCOMPARE(server.Status(), QString());
        QCOMPARE(w.VlanLabel(30), u"30 (Server LAN)"_s);
        // 77 is not among the VLANs of the fixture, so its label is the bare number without a name
        // in brackets.
        QCOMPARE(w.VlanLabel(77), u"77"_s);
        QVERIFY(w.StatusTime() > 0);
        QCOMPARE(w.DeviceCount(), 6);
        TPortDevices devices;
        // The result tells whether devices are known at the port: in the fixture there are some at
        // 1/1/2 and none at 1/1/1.
        QVERIFY(w.DevicesAt(P(1, 1, 2), devices));
        QVERIFY(!w.DevicesAt(P(1, 1, 1), devices));
    }

    // Reading again keeps the plans and says so; showing a state without keeping drops them.
    void rereadKeepsPlansAndSaysSo()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // Three changes of different kinds: the VLANs of one port, the name of another and the
        // name of a VLAN. They are the 3 that the log line below counts.
        QVERIFY(kit.PlanPort(P(1, 1, 4), 30, {20, 99}, QString()));
        QVERIFY(kit.PlanName(P(2, 1, 6), u"Kamera Hof"_s));
        QVERIFY(kit.PlanVlanName(20, u"Voice"_s));
        w.btnPreview->click();
        // Makes sure that the preview left commands behind; otherwise finding none after the
        // second reading would prove nothing.
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        w.ShowState(TWindowKit::FixtureState(), u"wieder"_s, true);
        QVERIFY(w.Plan().PendingCommands().isEmpty()); // the preview was of the state shown before
        QCOMPARE(kit.Row(P(1, 1, 4)).SollU, 30);
        QCOMPARE(kit.Row(P(1, 1, 4)).SollT, (TVlanIds{20, 99}));
        QCOMPARE(kit.Row(P(2, 1, 6)).SollName, u"Kamera Hof"_s);
        QCOMPARE(w.Plan().Vlans().value(20).Name, u"Voice"_s);
        QCOMPARE(kit.LogLines().last(),
                 u"3 vorgemerkte Änderung(en) beibehalten (Verwerfen: \"Alles zurücksetzen\")."_s);
        // The same state again, but now without keeping: no port row may differ from its actual
        // values and no VLAN change may be left.
        w.ShowState(TWindowKit::FixtureState(), u"neu"_s, false);
        QVERIFY(std::none_of(w.Plan().Rows().cbegin(), w.Plan().Rows().cend(), [](const TPortRow &r) { return r.Changed(); }));
        QCOMPARE(w.Plan().VlanSpecs(), QList<TVlanSpec>());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the output of moc
// has to be included here, after the class.
TALMERO_TEST(TestFormMain)
#include "tst_formmain.moc"
