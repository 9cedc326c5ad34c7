// The window's site flows, switch-action runner and host-key boxes, headless: real site files
// and settings in a temporary folder, real widgets (offscreen), a scripted user.
#include "core/errors.h"
#include "scripteduser.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/secrets.h"
#include "simswitch.h"
#include "sites/sitefile.h"
#include "ssh/ssherror.h"
#include "testregistry.h"
#include "ui/dialogs/portdialog.h"
#include "ui/main/formmain.h"
#include "ui/userinteraction.h"
#include "windowkit.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {


// A file that can't be opened gives an empty string instead of a failure here, so a wrong fixture
// name shows up later, in the check that needs the text.
QString Fixture(const QString &Name)
{
    QFile f(QStringLiteral(TALMERO_TEST_DATA) + u'/' + Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A settings file whose site folder lies in the temporary folder, and the window over it.
struct TSitesKit : TWindowKit {
    // OpenLater leaves the window unbuilt, so a test can first write settings, secrets and site
    // files and then call Open, which is when the window reads them.
    TSitesKit() : TWindowKit(OpenLater) {}

    // Stores one secret under the given key and saves the settings file at once. Call it before
    // Open when the window has to find the secret at start.
    void WriteSecretValue(const QString &Key, const QString &Value)
    {
        TIniFile ini(SettingsFile());
        WriteSecret(ini, Key, Value);
        ini.Save();
    }
    // A site file with the given stacks (name, config text) in the site folder.
    QString MakeSite(const QString &Name, const QList<std::pair<QString, QString>> &Stacks,
                     QString *SiteId = nullptr, QStringList *StackIds = nullptr)
    {
        TSite site;
        site.Name = Name;
        for (const auto &[stackName, config] : Stacks) {
            TSiteStack *s = site.AddStack(stackName);
            s->Host = u"10.0.0.%1"_s.arg(site.Stacks.size());
            s->ConfigText = config;
            s->ConfigSource = u"Datei test.cfg"_s;
            // Ids are handed out in the order of Stacks, so StackIds[1] belongs to the second
            // pair. Tests need them because settings and secrets are keyed by id, not by name.
            if (StackIds)
                *StackIds << s->Id;
        }
        if (SiteId)
            *SiteId = site.Id;
        // The site object ends with this function. What remains is the file, whose path is
        // returned, and the ids copied out above.
        return SaveSite(site);
    }
    // Runs a worker that blocks until Release; the window is busy meanwhile.
    void WaitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!Window->Busy(), 60000); }
};

// Reads the file into an object separate from the window's site, so a check on it shows what was
// really written and not what the window still holds in memory.
std::unique_ptr<TSite> Load(const QString &File)
{
    return TSite::LoadFromFile(File);
}

} // namespace

// Each test builds its own TSitesKit and so shares no window, folder or scripted answers with the
// others. A slot ending in _data fills the table for the test of the same name, which then runs
// once per row.
class TestFormMainSites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---------------------------------------------------------------- start

    void firstStartCreatesSite()
    {
        // No settings and no site file are written before Open, so the window has to create the
        // first site and its stack by itself.
        TSitesKit kit;
        TFormMain &w = kit.Open();
        QVERIFY(w.Site());
        QCOMPARE(w.Site()->Name, u"Standort 1"_s);
        QCOMPARE(int(w.Site()->Stacks.size()), 1);
        QCOMPARE(w.Stack()->Name, u"Stack 1"_s);
        const QList<TSiteEntry> entries = ListSites(kit.SitesDir());
        QCOMPARE(entries.size(), 1);
        // The file name is taken from the folder listing, which ties the log line to a file that
        // really exists there.
        QVERIFY(kit.LogLines().contains(u"Standort \"Standort 1\" angelegt: "_s + entries[0].FileName));
        QVERIFY(kit.LogLines().contains(u"Standort \"Standort 1\" geöffnet: 1 Stack(s)."_s));
        QCOMPARE(w.cbSite->count(), 1);
        QCOMPARE(w.cbSite->currentText(), u"Standort 1"_s);
        QCOMPARE(w.cbStack->currentText(), u"Stack 1"_s);
        QCOMPARE(w.edUser->text(), u"super"_s);
        QVERIFY(!w.State());
    }

    void legacyMigration_data()
    {
        // Each row gives the old host and port and what the stack should make of them: a missing
        // port becomes 22, 70000 is cut to 65535, and without a host the stack is called "Stack 1"
        // instead of being named after the address.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port"); // empty: key missing
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("host, no port") << u"10.1.2.3"_s << QString() << 22 << u"10.1.2.3"_s;
        QTest::newRow("port too large") << u"core-sw"_s << u"70000"_s << 65535 << u"core-sw"_s;
        QTest::newRow("no host, port kept") << QString() << u"2222"_s << 2222 << u"Stack 1"_s;
    }
    // Settings with one switch in the old keys have to end up in a stack of a site: the connection
    // data in the site file, both passwords in the settings under the id of the new stack.
    void legacyMigration()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(int, expectedPort);
        QFETCH(QString, expectedName);
        TSitesKit kit;
        QList<std::array<QString, 3>> values{{u"ssh"_s, u"user"_s, u"admin2"_s},
                                             {u"ssh"_s, u"hostkey"_s, u"SHA256:legacykey"_s}};
        // Host and port are added only when the row has a value. An empty string in the table thus
        // means that the key is absent, not that it is present and blank.
        if (!host.isEmpty())
            values.append({u"ssh"_s, u"host"_s, host});
        if (!port.isEmpty())
            values.append({u"ssh"_s, u"port"_s, port});
        kit.WriteSettings(values);
        // These are the old key names without an id. After the start the same values are expected
        // under "pw_" and "en_" followed by the stack id.
        kit.WriteSecretValue(u"password"_s, u"Alt-Pw 1"_s);
        kit.WriteSecretValue(u"enablepassword"_s, u"Alt-En 2"_s);

        TFormMain &w = kit.Open();
        QVERIFY(w.Stack());
        QCOMPARE(w.Stack()->Name, expectedName);
        QCOMPARE(w.Stack()->Host, host);
        QCOMPARE(w.Stack()->User, u"admin2"_s);
        QCOMPARE(w.Stack()->SshPort, expectedPort);
        QCOMPARE(w.Stack()->HostKey, u"SHA256:legacykey"_s);
        QCOMPARE(w.edPassword->text(), u"Alt-Pw 1"_s);

        // A second settings object reads the file again, so the checks cover what was saved and
        // show that the old keys are gone from it.
        const TSettingsFile after(kit.SettingsFile());
        QVERIFY(!after.HasLegacySwitch());
        QCOMPARE(after.StoredSecret(u"pw_"_s + w.Stack()->Id), u"Alt-Pw 1"_s);
        QCOMPARE(after.StoredSecret(u"en_"_s + w.Stack()->Id), u"Alt-En 2"_s);
        // what the file says, not only the open window
        const auto stored = Load(w.Site()->FileName);
        QCOMPARE(stored->Stacks.front()->SshPort, expectedPort);
    }

    void unwritableFolderLeavesNoSiteAndKeepsLegacyKeys()
    {
        TSitesKit kit;
        // A plain file stands where the parent directory would have to be, so the folder below it
        // can't be created, whatever rights the user running the test has.
        const QString blocker = kit.Folder.WriteFile(u"blocker"_s, u"x"_s);
        const QString folder = blocker + u"/Standorte"_s;
        kit.WriteSettings({{u"ssh"_s, u"host"_s, u"10.9.9.9"_s}}, folder);
        TFormMain &w = kit.Open();
        QVERIFY(!w.Site());
        QVERIFY(!w.Stack());
        QCOMPARE(w.cbSite->count(), 0);
        QCOMPARE(w.cbStack->count(), 0);
        // This line is compared in full, while the next check counts lines by their beginning,
        // since the reason after " - " is not fixed by the test.
        QVERIFY(kit.LogLines().contains(u"FEHLER: Im Standort-Ordner kann nicht gespeichert werden: "_s + folder
                                   + u" (Einstellungen → Standorte → Ordner)."_s));
        QCOMPARE(kit.Count(u"Standort-Ordner nicht verfügbar: "_s + folder + u" - "_s), 1);
        // nothing of the old connection is lost while no site could take it
        QVERIFY(TSettingsFile(kit.SettingsFile()).HasLegacySwitch());
        // Without a stack there is no address to connect to, and asking for the parameters raises
        // a configuration error instead of returning empty ones.
        QVERIFY_THROWS_EXCEPTION(EConfigError, w.CurrentSshParams());
    }

    void lastSiteAndStackFromSettings()
    {
        TSitesKit kit;
        const QString config = Fixture(u"two-unit-config.txt"_s);
        QString idA, idB;
        QStringList stacksB;
        kit.MakeSite(u"Alpha"_s, {{u"A1"_s, QString()}}, &idA);
        kit.MakeSite(u"Beta"_s, {{u"B1"_s, QString()}, {u"B2"_s, config}}, &idB, &stacksB);
        // The last stack is remembered per site, under "stack_" plus the site id. Beta and its
        // second stack are chosen because they are not the first entries: a window that ignored
        // the settings and took the first ones would fail here.
        kit.WriteSettings({{u"sites"_s, u"last"_s, idB}, {u"sites"_s, u"stack_"_s + idB, stacksB[1]}});
        TFormMain &w = kit.Open();
        QCOMPARE(w.Site()->Id, idB);
        QCOMPARE(w.Stack()->Id, stacksB[1]);
        QCOMPARE(w.cbSite->currentText(), u"Beta"_s);
        QCOMPARE(w.cbStack->currentText(), u"B2"_s);
        QCOMPARE(w.edHost->text(), u"10.0.0.2"_s);
        QVERIFY(w.State());                    // the stored configuration is shown without connecting
        QCOMPARE(w.Source(), u"Datei test.cfg"_s);
        QVERIFY(w.lblSource->text().contains(u"Port-Status: nicht abgefragt"_s));
    }

    // ---------------------------------------------------------------- switching and saving

    void switchingStacksSavesAndRestoresPlans()
    {
        TSitesKit kit;
        const QString config = Fixture(u"two-unit-config.txt"_s);
        // Both stacks get the same configuration, so port 1/1/9 looks alike in both and a
        // difference in its planned name can come only from the plan of the stack shown.
        const QString file = kit.MakeSite(u"Labor"_s, {{u"A"_s, config}, {u"B"_s, config}});
        TFormMain &w = kit.Open();
        QCOMPARE(w.Stack()->Name, u"A"_s);
        // The key packs the three parts of the port name into one number: 1/1/9 becomes 1001009.
        const TPortKey port = 1000000 + 1000 + 9; // 1/1/9
        // The script has to be queued before EditPort, because the dialog is answered while that
        // call is still running. The cast holds only as long as the next dialog to open is the
        // port dialog.
        kit.User.DialogScripts << [](QDialog &D) { // the port dialog
            static_cast<TPortDialog &>(D).NameEdit()->setText(u"neuer-name"_s);
            D.accept();
        };
        w.EditPort(w.FindOrAddRow(port));
        QVERIFY(w.SaveScheduled()); // a planned change saves after a pause

        // Changing the selection writes the outgoing stack's plan without waiting for the timer.
        // Otherwise the plan of "A" would still be unsaved when "B" replaces it in the window.
        w.cbStack->setCurrentIndex(1); // saves first
        QCOMPARE(w.Stack()->Name, u"B"_s);
        QVERIFY(!w.SaveScheduled());
        {
            // The file is read straight after the switch, with no waiting, so this passes only if
            // the save was finished before setCurrentIndex returned.
            const auto stored = Load(file);
            const TSiteStack &a = *stored->Stacks[0];
            QCOMPARE(a.PendingPorts.size(), 1);
            QCOMPARE(a.PendingPorts[0].Port, port);
            QVERIFY(a.PendingPorts[0].HasName);
            QCOMPARE(a.PendingPorts[0].Name, u"neuer-name"_s);
        }
        // "B" has nothing planned, so wanted and actual name must be equal. The row is looked up
        // again each time because an index found for one stack need not fit the rows of the other.
        QCOMPARE(w.Plan().Rows()[w.FindOrAddRow(port)].SollName, w.Plan().Rows()[w.FindOrAddRow(port)].IstName);

        // Coming back to "A" rebuilds the rows from its configuration and lays the stored pending
        // port over them, which brings the planned name back and gives the one log line counted
        // below.
        w.cbStack->setCurrentIndex(0);
        QCOMPARE(w.Plan().Rows()[w.FindOrAddRow(port)].SollName, u"neuer-name"_s);
        QCOMPARE(kit.Count(u"Stack \"A\": 1 vorgemerkte Änderung(en) aus dem Standort übernommen."_s), 1);
        QCOMPARE(TSettingsFile(kit.SettingsFile()).LastStackId(w.Site()->Id), w.Stack()->Id);
    }

    void connectionFieldsWrittenBack()
    {
        TSitesKit kit;
        TFormMain &w = kit.Open();
        const QString file = w.Site()->FileName;
        // Opening the window must not leave a save pending; if it did, the check after the edits
        // would prove nothing.
        QVERIFY(!w.SaveScheduled());
        // The blanks around address and user are removed on the way into the stack, so a pasted
        // value with stray spaces still matches.
        w.edHost->setText(u"  10.20.30.40 "_s);
        w.edUser->setText(u"admin "_s);
        QCOMPARE(w.Stack()->Host, u"10.20.30.40"_s);
        QCOMPARE(w.Stack()->User, u"admin"_s);
        QVERIFY(w.SaveScheduled());
        // An edit reaches the stack object at once but the file only after the pause. Until then
        // the file still has the empty host of the new site.
        QCOMPARE(Load(file)->Stacks.front()->Host, QString()); // not yet written
        // The wait lets the event loop run, without which the save timer could not fire. After it
        // the file must hold the trimmed address.
        QTRY_VERIFY_WITH_TIMEOUT(!w.SaveScheduled(), 30000);
        QCOMPARE(Load(file)->Stacks.front()->Host, u"10.20.30.40"_s);

        // the password field touches only the password map, never the site
        w.edPassword->setText(u"geheim"_s);
        QVERIFY(!w.SaveScheduled());
        // Passwords are kept by stack id in the settings object, so a login typed for one stack
        // isn't taken for another.
        QCOMPARE(w.SettingsFile().Passwords().value(w.Stack()->Id), u"geheim"_s);
        // The raw bytes are searched instead of a loaded site, so the password would be found in
        // whatever field it had ended up.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("geheim"));
    }

    void siteThatCannotBeOpenedKeepsTheOld()
    {
        TSitesKit kit;
        kit.MakeSite(u"Alpha"_s, {{u"A1"_s, QString()}});
        const QString beta = kit.MakeSite(u"Beta"_s, {{u"B1"_s, QString()}});
        TFormMain &w = kit.Open();
        QCOMPARE(w.Site()->Name, u"Alpha"_s);
        // damage Beta after the listing: its head still names it, the rest is broken
        QFile f(beta);
        // The file is damaged after Open, so the selection box already offers Beta and the failure
        // comes when it is chosen, not when the folder is listed.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray data = f.readAll();
        f.close();
        // Cuts off the last third in whole bytes: of 900 bytes, 600 stay. Truncating on the reopen
        // matters, since otherwise the old tail would remain behind the shorter data.
        data.chop(data.size() / 3);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();

        w.cbSite->setCurrentIndex(1);
        QCOMPARE(w.Site()->Name, u"Alpha"_s);
        // The box has to go back to the site that is still open. Left on Beta, it would name one
        // site while the window edits another.
        QCOMPARE(w.cbSite->currentIndex(), 0);
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY2(kit.User.Messages[0].startsWith(u"error: Standort kann nicht geöffnet werden: "_s),
                 qPrintable(kit.User.Messages[0]));
    }

    // ---------------------------------------------------------------- import

    void importExisting_data()
    {
        // "files" is the number of sites listed in the folder afterwards: one after cancelling or
        // replacing, two after importing as a copy.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("files");
        QTest::newRow("cancel") << int(TAnswer::Cancel) << 1;
        QTest::newRow("no: copy") << int(TAnswer::No) << 2;
        QTest::newRow("yes: replace the open site") << int(TAnswer::Yes) << 1;
    }
    void importExisting()
    {
        QFETCH(int, answer);
        QFETCH(int, files);
        TSitesKit kit;
        QString id;
        QStringList stackIds;
        const QString own = kit.MakeSite(u"Labor"_s, {{u"A"_s, QString()}}, &id, &stackIds);
        TFormMain &w = kit.Open();
        // a colleague's version of the same site, outside the folder
        auto theirs = Load(own);
        // Loading the own file keeps the site id, and only name and host are changed. The import
        // must therefore recognise the site by its id, as the names "Labor" and "Labor neu" no
        // longer match.
        theirs->Name = u"Labor neu"_s;
        theirs->Stacks.front()->Host = u"192.168.7.7"_s;
        const QString outside = kit.Folder.FilePath(u"export.kmsite"_s);
        theirs->SaveToFile(outside);
        // an unsaved local change that must not win over a replacement
        w.edHost->setText(u"10.99.99.99"_s);
        // The answer is queued before the import starts, because the question comes up inside
        // ImportSite.
        kit.User.AskAnswers = {TAnswer(answer)};

        w.RunCommand([&] { w.ImportSite(outside); });

        QCOMPARE(kit.User.Messages.size(), 1);
        QCOMPARE(kit.User.Messages[0],
                 u"ask: Der Standort \"Labor neu\" ist bereits vorhanden (als \"Labor\").\r\n\r\nJa = vorhandenen "
                 u"Standort durch die importierte Datei ersetzen\r\nNein = als Kopie importieren"_s);
        const QList<TSiteEntry> entries = ListSites(kit.SitesDir());
        QCOMPARE(entries.size(), files);
        switch (TAnswer(answer)) {
        case TAnswer::Cancel:
            QCOMPARE(w.Site()->Name, u"Labor"_s);
            QCOMPARE(kit.Count(u"Standort importiert: "_s), 0);
            break;
        // A copy needs new ids for the site and its stacks. Passwords and the last stack are
        // stored under these ids, so shared ones would mix the settings of copy and original. The
        // original file stays with its old id.
        case TAnswer::No: {
            QCOMPARE(w.Site()->Name, u"Labor neu (Kopie)"_s);
            QVERIFY(w.Site()->Id != id);
            QVERIFY(w.Site()->Stacks.front()->Id != stackIds[0]);
            QVERIFY(w.Site()->FileName != own);
            QCOMPARE(Load(own)->Id, id);
            QCOMPARE(kit.Count(u"Standort importiert: "_s + outside), 1);
            break;
        }
        case TAnswer::Yes:
            QCOMPARE(w.Site()->FileName, own);
            QCOMPARE(w.Site()->Name, u"Labor neu"_s);
            QCOMPARE(w.edHost->text(), u"192.168.7.7"_s);
            QCOMPARE(Load(own)->Stacks.front()->Host, u"192.168.7.7"_s);
            QCOMPARE(Load(own)->Id, id);
            QCOMPARE(kit.Count(u"Standort importiert: "_s + outside), 1);
            break;
        }
    }

    void importNewSiteAndFromFolderAndArgument()
    {
        TSitesKit kit;
        TSite other;
        other.Name = u"Außenstelle"_s;
        other.AddStack(u"S1"_s);
        const QString outside = kit.Folder.FilePath(u"aussen.kmsite"_s);
        other.SaveToFile(outside);
        TFormMain &w = kit.Open({outside}); // the program argument imports it
        QVERIFY(kit.User.Messages.isEmpty());
        QCOMPARE(w.Site()->Name, u"Außenstelle"_s);
        // The imported site now lives in the site folder, so later saves go there and not to the
        // file it was imported from.
        QCOMPARE(QFileInfo(w.Site()->FileName).absolutePath(), QFileInfo(kit.SitesDir()).absoluteFilePath());
        QCOMPARE(ListSites(kit.SitesDir()).size(), 2); // with the first site of the empty folder

        // a file that already lies in the folder is only opened
        const QString first = ListSites(kit.SitesDir())[1].FileName;
        QCOMPARE(ListSites(kit.SitesDir())[1].Name, u"Standort 1"_s);
        // Importing a file from within the site folder must not duplicate it: the listing stays at
        // two sites, and the import line is still counted once, from the program argument.
        w.ImportSite(first);
        QCOMPARE(w.Site()->Name, u"Standort 1"_s);
        QCOMPARE(ListSites(kit.SitesDir()).size(), 2);
        QCOMPARE(kit.Count(u"Standort importiert: "_s), 1);
    }

    // ---------------------------------------------------------------- config file

    void loadConfigFile()
    {
        TSitesKit kit;
        TFormMain &w = kit.Open();
        TSiteStack *stack = w.Stack();
        // Status, MAC table and time are filled by hand so that their clearing can be seen later.
        // They belong to the earlier configuration and must not be shown beside a newly loaded
        // one.
        stack->StatusText = Fixture(u"status.txt"_s);
        stack->MacText = Fixture(u"mac.txt"_s);
        stack->StatusTime = 45000;

        // cancelled: nothing changes, nothing is logged
        const int lines = kit.LogLines().size();
        // No file is queued for the user yet, so the file question counts as cancelled.
        w.RunCommand([&] { w.DoLoadConfigFile(); });
        QCOMPARE(kit.LogLines().size(), lines);
        QVERIFY(!w.State());

        const QString path = QStringLiteral(TALMERO_TEST_DATA) + u"/two-unit-config.txt"_s;
        kit.User.Files = {path};
        w.RunCommand([&] { w.DoLoadConfigFile(); });
        QVERIFY(kit.User.Messages.isEmpty());
        QVERIFY(w.State());
        // Beginning and end of the source text are checked separately, because the part between
        // them is not fixed by the test.
        QVERIFY(w.Source().startsWith(u"Datei two-unit-config.txt, "_s));
        QVERIFY(w.Source().endsWith(u" (offline - Anwenden liest den Switch neu)"_s));
        QVERIFY(w.lblSource->text().contains(u"Port-Status: nicht abgefragt"_s));
        QVERIFY(stack->StatusText.isEmpty());
        QVERIFY(stack->MacText.isEmpty());
        QCOMPARE(stack->StatusTime, 0.0);
        // The MAC text was dropped with the old configuration, so no devices may be left over from
        // it.
        QCOMPARE(w.DeviceCount(), 0);
        QCOMPARE(kit.Count(u"Config-Datei geladen: %1 (%2 Ports, %3 VLANs)"_s.arg(path).arg(w.Plan().Rows().size())
                               .arg(w.Plan().Vlans().size())),
                 1);
        // There is no wait before this read: loading a configuration saves the site directly
        // instead of scheduling a save like an edited field does.
        const auto stored = Load(w.Site()->FileName); // saved at once
        QCOMPARE(stored->Stacks.front()->ConfigSource, w.Source());

        // a file that cannot be read changes nothing
        kit.User.Files = {kit.Folder.FilePath(u"fehlt.cfg"_s)};
        const QString source = w.Source();
        // The failure is reported in a box alone. The line count is taken first so that an extra
        // log line would be noticed, just as a changed source text would.
        const int linesBefore = kit.LogLines().size();
        w.RunCommand([&] { w.DoLoadConfigFile(); });
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY(kit.User.Messages[0].startsWith(u"error: "_s));
        QCOMPARE(w.Source(), source);
        QCOMPARE(kit.LogLines().size(), linesBefore);
    }

    // ---------------------------------------------------------------- runner

    void busyRefusesSecondActionAndClose()
    {
        TSitesKit kit;
        TFormMain &w = kit.Open();
        w.edHost->setText(u"10.1.1.1"_s);
        w.edPassword->setText(u"pw"_s);
        // The worker's lambda holds its own reference, so the semaphore lives until the worker is
        // done with it, even if a failed check leaves this function early.
        auto release = std::make_shared<QSemaphore>();
        auto releaseOnExit = qScopeGuard([release] { release->release(); }); // also when a check fails
        // The semaphore starts at zero, so the worker stops in acquire and the window stays busy
        // for as long as the checks need. The guard above is declared after the kit and so runs
        // before the window is destroyed, which keeps the worker from being stuck at that point.
        w.RunAsync(u"Test"_s, [release] { release->acquire(); });
        QVERIFY(w.Busy());
        QVERIFY(!w.btnReadSwitch->isEnabled());
        QVERIFY(!w.cbSite->isEnabled());
        QVERIFY(!w.cbStack->isEnabled());
        QVERIFY(w.miRefreshStatus->isEnabled()); // menu items stay enabled ...

        // Three ways to start something are tried: a menu item, a second RunAsync and an import.
        // Each has to give the same error box, hence the list of three equal messages.
        w.miRefreshStatus->trigger(); // ... and refuse
        w.RunCommand([&] { w.RunAsync(u"Zweite"_s, [] {}); });
        w.RunCommand([&] { w.ImportSite(kit.Folder.FilePath(u"x.kmsite"_s)); });
        QCOMPARE(kit.User.Messages,
                 QStringList(3, u"error: Bitte warten, bis die laufende Switch-Aktion beendet ist."_s));
        // A refused action must stop before it writes its "=== ... ===" heading, so the one
        // counted here is that of "Test".
        QCOMPARE(kit.Count(u"=== "_s), 1);

        // close() returns false when the window refuses the close event. This box is an info, not
        // an error, and is the fourth message in all.
        QVERIFY(!w.close());
        QCOMPARE(kit.User.Messages.size(), 4);
        QVERIFY(kit.User.Messages[3].startsWith(u"info: Bitte warten, bis die laufende Switch-Aktion beendet ist."_s));

        // From here the test releases the worker itself, so the guard is switched off first and
        // the semaphore is released once.
        releaseOnExit.dismiss();
        release->release();
        kit.WaitIdle();
        QVERIFY(w.btnReadSwitch->isEnabled());
        QVERIFY(w.cbSite->isEnabled());
        QCOMPARE(kit.Count(u"FEHLER: "_s), 0);
        QCOMPARE(kit.User.Messages.size(), 4);
    }

    void failureGivesOneLineAndOneBox()
    {
        TSitesKit kit;
        TFormMain &w = kit.Open();
        // The error is thrown in the worker and has to reach the window, which reports it once in
        // the log and once in a box and then enables the controls again, as after a success.
        w.RunAsync(u"Fehlschlag"_s, [] { throw ESshError(u"Verbindung abgelehnt."_s); });
        kit.WaitIdle();
        QCOMPARE(kit.Count(u"FEHLER: "_s), 1);
        QVERIFY(kit.LogLines().contains(u"FEHLER: Verbindung abgelehnt."_s));
        QVERIFY(kit.LogLines().contains(u"=== Fehlschlag ==="_s));
        QCOMPARE(kit.User.Messages, QStringList{u"error: Verbindung abgelehnt."_s});
        QVERIFY(w.btnReadSwitch->isEnabled());
        QVERIFY(w.cbStack->isEnabled());
    }

    void hostKeyBoxes_data()
    {
        // "changed" tells a key that differs from the stored one from a key seen for the first
        // time, "fp" is the fingerprint reported and "expected" the one stored. In keyAfter an
        // empty text means that the key was deleted, which is why "unchanged" needs a word of its
        // own.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("fp");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("box");      // the box kind and a part of its text
        QTest::addColumn<QString>("keyAfter"); // "unchanged" keeps the stored key
        QTest::addColumn<QString>("logLine");  // empty: no line after "FEHLER: "
        const QString fp = u"SHA256:neuerSchluessel"_s;
        QTest::newRow("new key, trusted") << false << fp << QString() << true
                                          << u"confirm: Fehler\r\n\r\nFingerprint: "_s + fp << fp
                                          << u"Hostkey übernommen - Aktion bitte erneut ausführen."_s;
        QTest::newRow("new key, refused") << false << fp << QString() << false
                                          << u"confirm: Fehler\r\n\r\nFingerprint: "_s + fp << u"unchanged"_s
                                          << QString();
        // Without a fingerprint there is nothing to compare or to trust, so a plain error box
        // replaces the question and the stored key stays.
        QTest::newRow("new key without fingerprint") << false << QString() << QString() << false
                                                     << u"error: Fehler"_s << u"unchanged"_s << QString();
        QTest::newRow("changed key, taken")
            << true << fp << u"SHA256:alt"_s << true
            << u"confirm: Fehler\r\n\r\nHinterlegt: SHA256:alt\r\nGemeldet:   "_s + fp << fp
            << u"Neuer Hostkey übernommen - Aktion bitte erneut ausführen."_s;
        QTest::newRow("changed key, refused") << true << fp << u"SHA256:alt"_s << false
                                              << u"confirm: Fehler\r\n\r\nHinterlegt: SHA256:alt"_s << u"unchanged"_s
                                              << QString();
        // The new key is unknown here, so yes can't store it. It deletes the old one instead, and
        // the next connection asks about the key as a new one.
        QTest::newRow("changed key not reported, deleted")
            << true << QString() << QString() << true
            << u"confirm: Fehler\r\n\r\nHinterlegt: (keiner)\r\nGemeldet:   (nicht ermittelbar – wird beim "
               u"nächsten Verbinden angezeigt)"_s
            << QString() << u"Hostkey gelöscht - Aktion bitte erneut ausführen."_s;
    }
    void hostKeyBoxes()
    {
        QFETCH(bool, changed);
        QFETCH(QString, fp);
        QFETCH(QString, expected);
        QFETCH(bool, yes);
        QFETCH(QString, box);
        QFETCH(QString, keyAfter);
        QFETCH(QString, logLine);
        TSitesKit kit;
        TFormMain &w = kit.Open();
        // The stored key differs from the "SHA256:alt" in the rows on purpose: the box has to show
        // the value carried by the exception. The old host lets a changed binding be told from a
        // kept one.
        w.Stack()->HostKey = u"SHA256:gespeichert"_s;
        w.Stack()->HostKeyHost = u"10.0.0.1"_s;
        w.edHost->setText(u" 10.5.5.5 "_s);
        // An answer is queued only for rows that expect a question, so the row with the plain
        // error box leaves none unused.
        if (box.startsWith(u"confirm: "_s))
            kit.User.ConfirmAnswers = {yes};
        // The values are captured by copy because the lambda runs in the worker, apart from this
        // function's own variables.
        w.RunAsync(u"Hostkey"_s, [changed, fp, expected] { throw EHostKeyUnknown(u"Fehler"_s, fp, changed, expected); });
        kit.WaitIdle();

        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY2(kit.User.Messages[0].startsWith(box), qPrintable(kit.User.Messages[0]));
        if (changed) {
            // With a fingerprint the question is whether to take the new key, without one whether
            // to delete the old. Both follow the same hint on how to compare it at the switch.
            const QString question = fp.isEmpty()
                ? u"Den hinterlegten Schlüssel löschen (beim nächsten Verbinden wird der neue zur Bestätigung angezeigt)?"_s
                : u"Den gemeldeten Schlüssel für diesen Stack übernehmen?"_s;
            QVERIFY(kit.User.Messages[0].endsWith(u"(Konsole: \"show ip ssh\" bzw. Fingerprint im Webinterface). "_s
                                               + question));
        } else if (!fp.isEmpty()) {
            QVERIFY(kit.User.Messages[0].endsWith(
                u"Bitte mit dem Fingerprint des Switches vergleichen (show ip ssh / Konsole). Diesem Schlüssel vertrauen?"_s));
        }
        QCOMPARE(kit.Count(u"FEHLER: Fehler"_s), 1);
        const QStringList log = kit.LogLines();
        const int at = int(log.indexOf(u"FEHLER: Fehler"_s));
        // When nothing was decided, the error must be the last log line. Otherwise the line right
        // after it names the outcome; value() gives an empty text if that line is missing, so the
        // comparison fails instead of reading past the end.
        if (logLine.isEmpty()) {
            QCOMPARE(at, log.size() - 1);
        } else {
            QCOMPARE(log.value(at + 1), logLine);
        }
        const auto stored = Load(w.Site()->FileName);
        if (keyAfter == u"unchanged"_s) {
            QCOMPARE(w.Stack()->HostKey, u"SHA256:gespeichert"_s);
            QCOMPARE(w.Stack()->HostKeyHost, u"10.0.0.1"_s);
        } else {
            QCOMPARE(w.Stack()->HostKey, keyAfter);
            QCOMPARE(w.Stack()->HostKeyHost, keyAfter.isEmpty() ? QString() : u"10.5.5.5"_s);
            QCOMPARE(stored->Stacks.front()->HostKey, keyAfter); // saved at once
        }
    }

    // A password with a line break is refused where it is typed (pasted): the field and the
    // stored password keep the one before, and a box says why.
    void passwordWithLineBreakRefused()
    {
        TSitesKit kit;
        TFormMain &w = kit.Open();
        // A valid password goes in first, so there is an earlier value that field and settings can
        // fall back to.
        w.edPassword->setText(u"gut-1"_s);
        w.edPassword->setText(u"gut-1\r\nno vlan 10"_s);
        QCOMPARE(w.edPassword->text(), u"gut-1"_s);
        QCOMPARE(w.SettingsFile().LoginPasswordFor(w.Stack()->Id), u"gut-1"_s);
        // Exactly one box is expected: putting the old text back into the field must not raise a
        // second one.
        QCOMPARE(kit.User.Messages,
                 QStringList{u"error: Das Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche "
                             u"Passwörter werden nicht unterstützt."_s});
        w.edPassword->setText(u"gut-2"_s); // a valid one is taken again
        QCOMPARE(w.SettingsFile().LoginPasswordFor(w.Stack()->Id), u"gut-2"_s);
    }

    void sshParams_data()
    {
        // Rows with an "error" end in an exception and leave sentKey empty. In the others sentKey
        // is the key handed to the connection, and it is empty when the stored key belongs to
        // another address.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("boundTo"); // HostKeyHost before
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sentKey");
        QTest::addColumn<QString>("boundAfter");
        QTest::addColumn<QString>("enable"); // the stored enable password
        const QString key = u"SHA256:k"_s;
        QTest::newRow("blank address") << u"   "_s << u"pw"_s << QString()
                                       << u"Bitte die IP des Stacks (Active Controller) eingeben."_s << QString()
                                       << QString() << u"en"_s;
        QTest::newRow("no password") << u"10.0.0.9"_s << QString() << QString() << u"Bitte das Passwort eingeben."_s
                                     << QString() << u"10.0.0.9"_s << u"en"_s;
        QTest::newRow("enable password with a line break")
            << u"10.0.0.9"_s << u"pw"_s << QString()
            << u"Das Enable-Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche Passwörter "
               u"werden nicht unterstützt."_s
            << QString() << u"10.0.0.9"_s << u"en\nwrite memory"_s;
        // Two blanks count as a password, while a blank address is refused. Address and user are
        // trimmed, the password is passed on as typed.
        QTest::newRow("blank password accepted, key bound now")
            << u" 10.0.0.9 "_s << u"  "_s << QString() << QString() << key << u"10.0.0.9"_s << u"en"_s;
        // Upper and lower case don't matter when the addresses are compared, and the binding keeps
        // its old spelling instead of taking the one typed.
        QTest::newRow("bound to this address, case ignored")
            << u"SW-A.local"_s << u"pw"_s << u"sw-a.LOCAL"_s << QString() << key << u"sw-a.LOCAL"_s << u"en"_s;
        QTest::newRow("bound to another address") << u"10.0.0.9"_s << u"pw"_s << u"10.0.0.1"_s << QString()
                                                  << QString() << u"10.0.0.1"_s << u"en"_s;
        const auto withPort = [](const QString &Host) {
            return u"Die Stack-IP \"%1\" enthält einen Port. Bitte nur die Adresse eingeben; der SSH-Port wird je "
                   u"Stack eingestellt (\"Stack bearbeiten ...\", Feld \"SSH-Port\")."_s.arg(Host);
        };
        QTest::newRow("address with port") << u"127.0.0.1:2222"_s << u"pw"_s << QString()
                                           << withPort(u"127.0.0.1:2222"_s) << QString() << QString() << u"en"_s;
        QTest::newRow("name with port") << u" sw-a.local:22 "_s << u"pw"_s << QString() << withPort(u"sw-a.local:22"_s)
                                        << QString() << QString() << u"en"_s;
        QTest::newRow("IPv6 address") << u"fe80::1"_s << u"pw"_s << u"fe80::1"_s << QString() << key << u"fe80::1"_s
                                      << u"en"_s;
    }
    void sshParams()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(QString, boundTo);
        QFETCH(QString, error);
        QFETCH(QString, sentKey);
        QFETCH(QString, boundAfter);
        QFETCH(QString, enable);
        TSitesKit kit;
        TFormMain &w = kit.Open();
        w.Stack()->HostKey = u"SHA256:k"_s;
        w.Stack()->HostKeyHost = boundTo;
        // A port other than the usual 22 shows that the value is taken from the stack and is not a
        // default.
        w.Stack()->SshPort = 2022;
        w.edHost->setText(host);
        w.edUser->setText(u" admin "_s);
        w.edPassword->setText(password);
        w.SettingsFile().SetEnablePassword(w.Stack()->Id, enable);
        w.BindEnteredPassword(w.Stack()->Id); // as the stack dialog binds an enable password entered
        // Read before the parameters are built, so the later comparison can show that building
        // them left the file alone, even where the binding in memory has changed.
        const QString boundOnDisk = Load(w.Site()->FileName)->Stacks.front()->HostKeyHost;
        TSshParams p;
        // Stays empty when nothing is thrown, so the one comparison with "error" covers both the
        // rows that must fail and those that must not.
        QString raised;
        try {
            p = w.CurrentSshParams();
        } catch (const EConfigError &e) {
            raised = e.Message();
        }
        QCOMPARE(raised, error);
        QCOMPARE(w.Stack()->HostKeyHost, boundAfter);
        // After an exception p was never filled, so the checks on its fields apply only to rows
        // without an error.
        if (!error.isEmpty())
            return;
        QCOMPARE(p.Host, host.trimmed());
        QCOMPARE(p.User, u"admin"_s);
        QCOMPARE(p.Password, password);
        QCOMPARE(p.Port, 2022);
        QCOMPARE(p.EnablePassword, u"en"_s);
        QCOMPARE(p.HostKey, sentKey);
        QCOMPARE(p.PlinkPath, w.SettingsFile().Settings().SshClient);
        const QString hint = u"Hinweis: Der hinterlegte Hostkey wurde für %1 bestätigt, nicht für %2 – er wird neu "
                             u"abgefragt."_s.arg(boundTo, host.trimmed());
        // Among the rows that get this far, an empty sentKey means that the key was held back for
        // another address, and just then the hint has to appear once.
        QCOMPARE(kit.Count(hint), sentKey.isEmpty() ? 1 : 0);
        // Building the parameters writes no file; an action saves as its own step before it connects.
        QCOMPARE(Load(w.Site()->FileName)->Stacks.front()->HostKeyHost, boundOnDisk);
        // This step writes the binding to disk. It comes before the connection, so a key newly
        // tied to an address is already in the site file when the switch is contacted.
        w.SaveBeforeConnecting();
        QCOMPARE(Load(w.Site()->FileName)->Stacks.front()->HostKeyHost, boundAfter);
    }
};

// The include after it is needed because a class with Q_OBJECT is defined in this source file and
// not in a header; it has to follow the class.
TALMERO_TEST(TestFormMainSites)
#include "tst_formmain_sites.moc"
