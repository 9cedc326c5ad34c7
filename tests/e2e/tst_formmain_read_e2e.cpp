// The window reads the simulated stack end to end: real plink, real SSH on 127.0.0.1, real
// site and settings files, real widgets (offscreen) and a scripted user for the boxes.
#include "core/portstatus.h"
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "devices/devicereaders.h"
#include "runfolder.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "ui/start/demostack.h"
#include "ui/userinteraction.h"
#include "ui/widgets/busystatus.h"
#include "windowkit.h"
#include "windowplanning.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The trailing slash matters, because file names are appended to this path directly.
const QString DemoDir = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/");


// FixedStatus decides where the port status comes from. With true the simulator answers from
// status.txt, so a test can compare the window with that file. With false StatusFile stays unset,
// which refreshStatusOnly needs because it disables a port and expects the next status to show it.
TSimOptions DemoOptions(bool FixedStatus = true)
{
    TSimOptions o;
    o.ConfigFile = DemoDir + u"running-config.txt"_s;
    if (FixedStatus)
        o.StatusFile = DemoDir + u"status.txt"_s;
    o.MacFile = DemoDir + u"mac.txt"_s;
    o.ArpFile = DemoDir + u"arp.txt"_s;
    o.LldpFile = DemoDir + u"lldp.txt"_s;
    o.User = u"super"_s;
    o.Password = u"Sim-Pw 7"_s;
    return o;
}

// The window over a site with one stack on the sim, its host key confirmed or not yet known.
TFormMain &OpenOn(TWindowKit &Kit, const TSimSwitch &Sim, bool WithKey, const QString &Password)
{
    // An empty fingerprint stands for a host key that is not known yet. The first connection then
    // ends in a question to the user instead of a read.
    return Kit.OpenServer(Sim.Port(), Sim.Options().User, Password, WithKey ? Sim.Fingerprint() : QString());
}

// The expected values are parsed from the same files the simulator serves, so a change to the demo
// stack changes both sides of a comparison.
QString DemoText(const QString &Name)
{
    return ReadTextFile(DemoDir + Name);
}

} // namespace

// Each test opens its own window on its own site file, lets it talk to a simulated switch and then
// checks the window, the log and often the site file read back from disk. Tests that can live with
// the default demo options share FSim; refreshStatusOnly starts its own simulator and
// embeddedDemoStack uses the program's. Tests also set a fault or rotate the host key on the
// shared one, so take the fingerprint from the simulator and never from a constant.
class TestFormMainReadE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{[] { return DemoOptions(); }};

private Q_SLOTS:
    void initTestCase()
    {
        // Qt runs initTestCase before the first test, and a skip or failure here keeps all the
        // tests of the class from running.
        TALMERO_REQUIRE_PLINK_AND_SIM();
    }

    // The one click is checked in three places: the state and plan in the window, the order of the
    // log lines, and the texts stored in the site file.
    void readShowsAndStoresTheStack()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = OpenOn(kit, sim, true, sim.Options().Password);
        QVERIFY(!w.State());
        QStringList steps; // the busy indicator's texts: the title, then each step of the read
        // Connected before the click, because the title is expected as the first entry and a later
        // connection could miss it.
        connect(w.findChild<TBusyStatus *>(), &TBusyStatus::Shown, &w, [&steps](const QString &Text) { steps << Text; });
        QTest::mouseClick(w.btnReadSwitch, Qt::LeftButton);
        // The click only starts the read and returns, so the busy state has to be checked here,
        // before WAIT_IDLE lets the action finish.
        QVERIFY(w.Busy());
        QVERIFY(!w.btnReadSwitch->isEnabled());
        WAIT_IDLE(kit);
        // The total of 6 is one step for connecting plus one for each of the five show commands.
        // The title comes first and carries no counter.
        QCOMPARE(steps, (QStringList{u"Konfiguration lesen von 127.0.0.1 …"_s, u"Verbinde mit 127.0.0.1 … 1/6"_s,
                                     u"Lese Konfiguration … 2/6"_s, u"Lese Port-Status … 3/6"_s,
                                     u"Lese MAC-Tabelle … 4/6"_s, u"Lese ARP-Tabelle … 5/6"_s,
                                     u"Lese LLDP-Nachbarn … 6/6"_s}));
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QVERIFY(w.btnReadSwitch->isEnabled());

        // the state of the demo files: configuration with the status merged in
        const auto expected = ParseRunningConfig(DemoText(u"running-config.txt"_s));
        expected->ApplyInterfacesBrief(DemoText(u"status.txt"_s));
        QVERIFY(w.State());
        QCOMPARE(w.State()->AllPorts(), expected->AllPorts());
        QCOMPARE(w.State()->VlanIds(), expected->VlanIds());
        QCOMPARE(w.Plan().Rows().size(), expected->AllPorts().size());
        QCOMPARE(w.Plan().Vlans().size(), expected->VlanIds().size());
        const TPortStatusMap status = ParseInterfacesBrief(DemoText(u"status.txt"_s));
        // Without this check, an unreadable status.txt would give an empty map, and the comparison
        // below would pass against an equally empty state.
        QVERIFY(!status.isEmpty());
        QCOMPARE(w.State()->PortStatus, status);
        const TDeviceMap devices =
            ParseDevices(DemoText(u"mac.txt"_s), DemoText(u"arp.txt"_s), DemoText(u"lldp.txt"_s));
        // The map is keyed by port, so its size counts ports while this sum counts devices. Two
        // devices on one port and one on another give 3 here and a map size of 2; the summary line
        // in the log names both numbers.
        int macs = 0;
        for (const TPortDevices &d : devices)
            macs += int(d.Devices.size());
        QVERIFY(macs > 0);
        QCOMPARE(w.DeviceCount(), macs);
        // Only the start of the source text is fixed here. The complete text is compared further
        // down with the one stored in the site file.
        QVERIFY(w.Source().startsWith(u"Switch 127.0.0.1, "_s));
        QVERIFY(w.lblSource->text().contains(u"Switch 127.0.0.1, "_s));

        const QStringList log = kit.LogLines();
        const int title = int(log.indexOf(u"=== Konfiguration lesen von 127.0.0.1 ==="_s));
        // Greater than 0 and not just found: indexOf gives -1 for a missing line, and the next
        // check reads the line before the title, which does not exist at index 0.
        QVERIFY(title > 0);
        QCOMPARE(log[title - 1], QString());
        QStringList announced;
        // Starting at the title leaves out anything logged earlier, and the two filters keep only
        // the announcements of commands, in the order they were sent.
        for (const QString &l : log.mid(title))
            if (l.endsWith(u" ..."_s) && l.startsWith(u"show "_s))
                announced << l;
        QCOMPARE(announced, (QStringList{u"show running-config ..."_s, u"show interfaces brief ..."_s,
                                         u"show mac-address ..."_s, u"show arp ..."_s,
                                         u"show lldp neighbors detail ..."_s}));
        QCOMPARE(kit.Count(u"%1 Ports, %2 VLANs gelesen, %3 MAC-Adresse(n) an %4 Port(s)."_s
                               .arg(expected->AllPorts().size())
                               .arg(expected->VlanIds().size())
                               .arg(macs)
                               .arg(devices.size())),
                 1);

        // the window as the user sees it after the read, and its log
        const QString shots = ScreenshotFolder();
        // A fixed size keeps the picture independent of the window's default geometry.
        w.resize(1300, 860);
        const QImage shot = w.grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(shots + u"/formmain-read-e2e.png"_s));
        QFile logFile(shots + u"/formmain-read-e2e.log"_s);
        QVERIFY(logFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        logFile.write(w.LogView->toPlainText().toUtf8());
        logFile.close();

        // Loaded from disk again instead of taken from the window, so this proves what was saved.
        // The site keeps the raw command outputs, which is why they are parsed once more before
        // comparing.
        const auto stored = TSite::LoadFromFile(kit.SiteFile);
        const TSiteStack &s = *stored->Stacks.front();
        const auto storedState = ParseRunningConfig(s.ConfigText);
        storedState->ApplyInterfacesBrief(s.StatusText);
        QCOMPARE(storedState->AllPorts(), expected->AllPorts());
        QCOMPARE(ParseInterfacesBrief(s.StatusText), status);
        QCOMPARE(ParseDevices(s.MacText, s.ArpText, s.LldpText).size(), devices.size());
        QCOMPARE(s.ConfigSource, w.Source());
        QVERIFY(s.ConfigTime > 0 && s.StatusTime > 0 && s.DevicesTime > 0);
    }

    // The switch is changed behind the window's back between two queries. The status query must
    // pick up the disabled port but leave the stored configuration text and the planned name
    // alone; the full read at the end must keep the plan too.
    void refreshStatusOnly()
    {
        START_SIM(sim, DemoOptions(false)); // status generated from the model
        TWindowKit kit(OpenLater);
        TFormMain &w = OpenOn(kit, sim, true, sim.Options().Password);

        // refused without a configuration, and nothing connects
        QVERIFY(sim.ClearLog());
        // The refusal comes straight from the trigger, so there is nothing to wait for. The log
        // was cleared just before, so an empty log afterwards means no command reached the switch.
        w.miRefreshStatus->trigger();
        QCOMPARE(kit.User.Messages,
                 QStringList{u"error: Zuerst die Konfiguration vom Switch lesen oder eine Config-Datei laden."_s});
        QVERIFY(sim.DumpLog().isEmpty());
        // The messages pile up over the whole test. The refusal has to go, or the later check for
        // an empty list would fail.
        kit.User.Messages.clear();

        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State());
        // -1 means no port found, and the check after the loop stops the test in that case.
        TPortKey upPort = -1;
        for (TPortKey port : w.State()->AllPorts()) {
            // Keys from LagKeyBase upwards are skipped because the port is addressed below as
            // "interface ethernet". It must also be up now, so that finding it disabled later is a
            // real change.
            if (port < LagKeyBase && w.State()->PortStatus.value(port).IsUp()) {
                upPort = port;
                break;
            }
        }
        QVERIFY(upPort > 0);
        const QString configBefore = w.Stack()->ConfigText;
        // The extra parentheses are needed: the preprocessor would otherwise split the macro
        // argument at the commas inside the braces.
        QVERIFY((TWindowPlanning{w, kit.User, kit.SitesDir()}.Name(upPort, u"geplant"_s)));

        const QString portText = PortToStr(upPort);
        // These three lines go to the simulator directly, not through the window. The first
        // selects the port, "disable" then applies to it, and "end" leaves the configuration mode.
        QVERIFY(sim.ConfigLine(u"interface ethernet "_s + portText));
        QVERIFY(sim.ConfigLine(u"disable"_s));
        QVERIFY(sim.ConfigLine(u"end"_s));

        QStringList steps; // the busy indicator's texts: the title, then each step of the query
        connect(w.findChild<TBusyStatus *>(), &TBusyStatus::Shown, &w, [&steps](const QString &Text) { steps << Text; });
        w.miRefreshStatus->trigger();
        WAIT_IDLE(kit);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QVERIFY(kit.LogLines().contains(u"=== Port-Status abfragen von 127.0.0.1 ==="_s));
        // One step fewer than a full read, 5 instead of 6, because the configuration is not
        // fetched.
        QCOMPARE(steps, (QStringList{u"Port-Status abfragen von 127.0.0.1 …"_s, u"Verbinde mit 127.0.0.1 … 1/5"_s,
                                     u"Lese Port-Status … 2/5"_s, u"Lese MAC-Tabelle … 3/5"_s,
                                     u"Lese ARP-Tabelle … 4/5"_s, u"Lese LLDP-Nachbarn … 5/5"_s}));
        QVERIFY(w.State()->PortStatus.value(upPort).IsDisabled());
        QCOMPARE(w.Stack()->ConfigText, configBefore);                     // only the status changed
        QCOMPARE(w.Plan().Rows()[w.FindOrAddRow(upPort)].SollName, u"geplant"_s); // plans stay
        // The status is generated here, so there is no demo file to count from; the expected
        // number comes from the text the window just stored.
        const int ports = int(ParseInterfacesBrief(w.Stack()->StatusText).size());
        QCOMPARE(kit.Count(u"Status von %1 Ports aktualisiert, %2 MAC-Adresse(n) an %3 Port(s)."_s.arg(ports)
                               .arg(w.DeviceCount())
                               .arg(w.Devices().size())),
                 1);
        const auto stored = TSite::LoadFromFile(kit.SiteFile);
        QVERIFY(ParseInterfacesBrief(stored->Stacks.front()->StatusText).value(upPort).IsDisabled());

        // a full read keeps the plan and says so
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(w.Plan().Rows()[w.FindOrAddRow(upPort)].SollName, u"geplant"_s);
        // The one change is the name planned above. Disabling the port on the switch was not
        // planned and does not count.
        QCOMPARE(kit.Count(u"1 vorgemerkte Änderung(en) beibehalten"_s), 1);
    }

    // The connection ends before the device tables: each one fails on its own line, the
    // configuration and status are still stored and shown.
    void deviceTablesFailing()
    {
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, u"5"_s)); // enable, skip-page-display, two shows, then "show mac-address"
        TWindowKit kit(OpenLater);
        TFormMain &w = OpenOn(kit, sim, true, sim.Options().Password);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        // A failing device table is logged with its own wording and without "FEHLER", and it opens
        // no box. The read as a whole counts as successful.
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QCOMPARE(kit.Count(u"\"show mac-address\" fehlgeschlagen: "_s), 1);
        QCOMPARE(kit.Count(u"\"show arp\" fehlgeschlagen: "_s), 1);
        QCOMPARE(kit.Count(u"\"show lldp neighbors detail\" fehlgeschlagen: "_s), 1);
        QVERIFY(w.State());
        QVERIFY(!w.State()->PortStatus.isEmpty());
        QCOMPARE(kit.Count(u"%1 Ports, %2 VLANs gelesen, 0 MAC-Adresse(n) an 0 Port(s)."_s.arg(w.Plan().Rows().size())
                               .arg(w.Plan().Vlans().size())),
                 1);
        const auto stored = TSite::LoadFromFile(kit.SiteFile);
        QVERIFY(!stored->Stacks.front()->ConfigText.isEmpty());
        QVERIFY(stored->Stacks.front()->MacText.isEmpty());
    }

    // Accepting the key does not repeat the action: the first click still ends with an error line
    // and no state, and only the second click reads.
    void unknownHostKeyConfirmedThenRead()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = OpenOn(kit, sim, false, sim.Options().Password);
        // The answer is set before the click because the question comes up while the action runs.
        kit.User.ConfirmAnswers = {true};
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY2(kit.User.Messages[0].startsWith(u"confirm: "_s), qPrintable(kit.User.Messages[0]));
        QVERIFY(kit.User.Messages[0].contains(u"\r\n\r\nFingerprint: "_s + sim.Fingerprint() + u"\r\n\r\n"_s));
        QVERIFY(!w.State());
        QCOMPARE(kit.Count(u"FEHLER: "_s), 1);
        QCOMPARE(kit.LogLines().last(), u"Hostkey übernommen - Aktion bitte erneut ausführen."_s);
        QCOMPARE(w.Stack()->HostKey, sim.Fingerprint());
        // The key must be in the site file as well as in the window, or the question would return
        // after a restart.
        QCOMPARE(TSite::LoadFromFile(kit.SiteFile)->Stacks.front()->HostKey, sim.Fingerprint());

        kit.User.Messages.clear();
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QVERIFY(w.State());
        // The log is not cleared between the two reads, so a count of still 1 means the second one
        // added no error.
        QCOMPARE(kit.Count(u"FEHLER: "_s), 1);
    }

    // Four reads in a row: the new key is refused, then accepted, then the stored password is
    // confirmed for it, and the last read asks nothing.
    void changedHostKeyWarns()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = OpenOn(kit, sim, true, sim.Options().Password);
        // The order counts here. The window was opened with the present key and oldKey copies it
        // before the rotation, so the window now holds a key the switch no longer shows.
        const QString oldKey = sim.Fingerprint();
        const QString newKey = sim.RotateHostKey();
        QVERIFY(!newKey.isEmpty());
        kit.User.ConfirmAnswers = {false};
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.User.Messages.size(), 1);
        const QString box = kit.User.Messages[0];
        QVERIFY2(box.startsWith(u"confirm: "_s), qPrintable(box));
        QVERIFY(box.contains(u"\r\n\r\nHinterlegt: "_s + oldKey + u"\r\nGemeldet:   "_s));
        QVERIFY(box.contains(u"Mögliche Ursachen: andere Switch-IP eingetragen"_s));
        QVERIFY(box.contains(u"Gemeldet:   "_s + newKey + u"\r\n"_s));
        QVERIFY(box.endsWith(u"Den gemeldeten Schlüssel für diesen Stack übernehmen?"_s));
        QCOMPARE(w.Stack()->HostKey, oldKey); // No changes nothing
        QVERIFY(!w.State());
        QCOMPARE(kit.Count(u"FEHLER: "_s), 1);

        // Yes takes the new key; the next read works
        kit.User.Messages.clear();
        kit.User.ConfirmAnswers = {true};
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(w.Stack()->HostKey, newKey);
        QCOMPARE(kit.LogLines().last(), u"Neuer Hostkey übernommen - Aktion bitte erneut ausführen."_s);
        // The new key does not re-bind the stored password: the next read asks for it once,
        // and "Ja" binds it to the new key.
        kit.User.Messages.clear();
        kit.User.ConfirmAnswers = {true};
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.User.Messages,
                 QStringList{u"confirm: Die Verbindungsdaten des Stacks \"Sim\" wurden geändert (von Hostkey "_s + oldKey
                             + u" auf Hostkey "_s + newKey + u"). Gespeichertes Passwort trotzdem verwenden?"_s});
        QVERIFY(w.State());
        kit.User.Messages.clear();
        // No answer is scripted for this read. It shows that the confirmation of the password was
        // kept and is not asked for again.
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QVERIFY(w.State());
    }

    void wrongPasswordOneLineOneBox()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = OpenOn(kit, sim, true, u"falsch"_s);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.Count(u"FEHLER: "_s), 1);
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY(kit.User.Messages[0].startsWith(u"error: "_s));
        // Cuts off "error: ", which is 7 characters, and leaves the text of the box. The log must
        // hold the same text behind "FEHLER: " as one whole line.
        const QString message = kit.User.Messages[0].mid(7);
        QVERIFY(kit.LogLines().contains(u"FEHLER: "_s + message));
        QVERIFY(!w.State());
        QVERIFY(w.btnReadSwitch->isEnabled());
        QVERIFY(w.btnLoadFile->isEnabled());
        QVERIFY(TSite::LoadFromFile(kit.SiteFile)->Stacks.front()->ConfigText.isEmpty());
        const QString all = w.LogView->toPlainText();
        // The search covers the whole log, so a message that merely used this German word in lower
        // case would fail the test too.
        QVERIFY(!all.contains(u"falsch"_s)); // the password never reaches the log
    }

    // The embedded default: the program's own simulator, reachable at once; the password is
    // neither on a command line nor left in a file.
    void embeddedDemoStack()
    {
        // Declared first and therefore destroyed last, after the window and the demo that work
        // with files in it.
        TTempFolder folder;
        const QString sites = folder.FilePath(u"Standorte"_s);
        const QString settings = folder.FilePath(u"settings.ini"_s);
        TDemoStack demo;
        QString error;
        // Asked three times in this test: with no site yet, with only the demo site, and with a
        // site of the user's own. The expected answers are yes, yes and no.
        QVERIFY(TDemoStack::Wanted(settings, sites));
        const QString simDir = TDemoStack::FindSimDir(QStringLiteral(TALMERO_SOURCE_DIR)); // finds <source>/sim
        QVERIFY(!simDir.isEmpty());
        QVERIFY2(demo.Start(simDir, &error), qPrintable(error));
        QVERIFY2(demo.PrepareSite(sites, &error), qPrintable(error));
        QVERIFY(TDemoStack::Wanted(settings, sites)); // only the demo site: still no switch of the user's

        QDir proc(u"/proc"_s);
        for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(u"/proc/%1/cmdline"_s.arg(entry));
            // Entries of /proc that are not processes have no cmdline, and a process may end
            // during the loop. Both fail to open and are passed over. The scan has to run while
            // the demo is up, so that its command line is among those searched.
            if (f.open(QIODevice::ReadOnly))
                QVERIFY(!f.readAll().contains(demo.Password().toUtf8()));
        }

        TIniFile ini(settings);
        ini.WriteString(u"sites"_s, u"dir"_s, sites);
        // Saved before the window is created, because the window gets only the path of the
        // settings file and finds the sites folder through it.
        ini.Save();
        // Declared before the window, which reports its messages to it, so that it outlives the
        // window.
        TScriptedUser user;
        TFormMain w(user, {}, settings);
        w.SetLoginSettleMs(TestSettleMs);
        demo.HandOver(w);
        QCOMPARE(w.Stack()->Id, demo.StackId());
        QCOMPARE(w.edPassword->text(), demo.Password());
        QCOMPARE(w.edHost->text(), u"127.0.0.1"_s);
        w.btnReadSwitch->click();
        // There is no window kit in this test, so the busy state is polled directly, for at most
        // two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 120000);
        QVERIFY2(user.Messages.isEmpty(), qPrintable(user.Messages.join(u'\n')));
        QVERIFY(w.State());
        const auto expected = ParseRunningConfig(DemoText(u"running-config.txt"_s));
        expected->ApplyInterfacesBrief(DemoText(u"status.txt"_s));
        QCOMPARE(w.State()->AllPorts(), expected->AllPorts());
        QCOMPARE(w.State()->PortStatus, expected->PortStatus);
        // The demo password is for this run only: the settings file holds no copy of it.
        w.SaveSettings();
        QVERIFY(QFile::exists(settings));
        QCOMPARE(TSettingsFile(settings).StoredSecret(u"pw_"_s + demo.StackId()), QString());
        // Looks through the whole section for the stack's id, so a copy stored under a prefix
        // other than "pw_" would be found as well.
        QCOMPARE(TIniFile(settings).ReadSection(u"secrets"_s).filter(demo.StackId()), QStringList());

        // a site of the user's own ends the demo
        TSite own;
        own.Name = u"Eigener Standort"_s;
        own.AddStack(u"Core"_s);
        // Saved next to the demo site in the same folder. The demo is still running at this point,
        // so the changed answer comes from the files alone.
        own.SaveToFile(SiteFileName(sites, own.Name, QString()));
        QVERIFY(!TDemoStack::Wanted(settings, sites));
    }
};

TALMERO_TEST(TestFormMainReadE2E)
#include "tst_formmain_read_e2e.moc"
