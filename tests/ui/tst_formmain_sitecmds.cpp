// The window's site and stack commands with a scripted user filling the real name and stack
// dialogs: new, edit (rename), delete, export, import, site folder, reload, new, edit and
// remove a stack, stack backups; the guards and the wiring of the menu items and buttons.
// Real site and settings files in a temporary folder, real widgets (offscreen).
#include "scripteduser.h"
#include "settings/inifile.h"
#include "settings/secrets.h"
#include "simswitch.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/dialogs/namedialog.h"
#include "ui/dialogs/stackdialog.h"
#include "ui/main/formmain.h"
#include "ui/main/windowhelpers.h"
#include "ui/start/demostack.h"
#include "windowkit.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QUrl>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. A test for a
// missing file therefore asks QFile::exists instead of comparing bytes.
QByteArray Bytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file whose site folder lies in the temporary folder, and the window over it.
struct TKit : TWindowKit {
    // OpenLater leaves the window unopened, so a test can first put its site files into the folder
    // and then call Open(). A site file made after Open() shows up in the list only after a
    // reload.
    TKit() : TWindowKit(OpenLater) {}

    // A site file in the site folder with stacks of the given names.
    QString MakeSite(const QString &Name, const QStringList &Stacks = {u"Stack 1"_s}, QString *Id = nullptr)
    {
        // Each call builds a new site with an Id of its own, so two sites may share a name and
        // still be told apart. The stacks' hosts are numbered by the stack count, which gives
        // every stack of a site a different host.
        TSite site;
        site.Name = Name;
        for (const QString &s : Stacks)
            site.AddStack(s)->Host = u"10.0.0.%1"_s.arg(site.Stacks.size());
        // Taken from the site in memory, so a test can later find this site by its Id even when
        // another one carries the same name.
        if (Id)
            *Id = site.Id;
        // The path returned is what the tests compare with the window's Site()->FileName and check
        // for after a rename or delete.
        return SaveSite(site);
    }
    // The window over the site folder given (none: the kit's own).
    TFormMain &Open(const QString &Sites = {})
    {
        // The settings have to be on disk before the window starts, because they tell it where the
        // site folder is. The reference returned belongs to the kit's window and dangles once
        // kit.Window is reset.
        WriteSettings({}, Sites);
        return TWindowKit::Open();
    }
    // Scripted dialogs: change the real dialog, then "OK" (its checks run) or "Abbrechen".
    void NameScript(const QString &Name, const QString &Notes, bool Ok = true)
    {
        // The script runs later, when the dialog comes up, long after this method has returned.
        // Name, Notes and Ok are therefore captured by value.
        User.DialogScripts << [=](QDialog &dialog) {
            // The cast is not checked, so the scripts must be queued in the order in which the
            // dialogs open. A stack script meeting a name dialog would be undefined behaviour.
            auto &d = static_cast<TNameDialog &>(dialog);
            d.FNameEdit->setText(Name);
            d.FNotes->setPlainText(Notes);
            (Ok ? d.OkButton() : d.CancelButton())->click();
        };
    }
    // Change sees the dialog as the window filled it, so it can check the preset values before it
    // overwrites them. A QCOMPARE that fails in there returns from Change only: the failure is
    // recorded, but the button is still clicked and the test runs on.
    void StackScript(std::function<void(TStackDialog &)> Change, bool Ok = true)
    {
        User.DialogScripts << [=](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            Change(d);
            (Ok ? d.OkButton() : d.CancelButton())->click();
        };
    }
};

// Breaks every save of a site file whose name starts with Prefix; removed at the end of the scope.
struct TSaveBreaker {
    // Prefix is compared with the path of the temporary file, so it must be a full path and not
    // just a site name. Saves to other paths go through, which lets a test break the new file of a
    // rename and leave the old one writable.
    explicit TSaveBreaker(const QString &Prefix)
    {
        SetSaveStepHook([Prefix](TSaveStep Step, const QString &Temp) {
            if (Step == TSaveStep::TempSynced && Temp.startsWith(Prefix))
                throw EFileError(u"Festplatte voll (Test)."_s);
        });
    }
    // Clears the hook and does not bring back an earlier one, so two breakers must not overlap.
    ~TSaveBreaker() { SetSaveStepHook({}); }
};

// Receives what the window hands to the platform's "open" action.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, given as the string "Open". Renaming it, or
    // taking it out of the slots section, still compiles but breaks the call at run time.
    void Open(const QUrl &Url) { Urls << Url; }
};

} // namespace

// Every test builds its own TKit with its own files, so the order of the tests does not matter. A
// slot named like a test with "_data" at the end supplies the rows which that test reads with
// QFETCH.
class TestFormMainSiteCmds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---------------------------------------------------------------- new site

    void newSiteThenItsStack()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        // The blanks around the name are typed on purpose: site name, file name and list entry
        // must all come out as "Lager Süd". The line break in the notes has to survive.
        kit.NameScript(u"  Lager Süd "_s, u"Tor 2\nFrau Ko"_s);
        // Creating a site opens a second dialog for its first stack, so this script is queued
        // after the name script.
        kit.StackScript([](TStackDialog &d) {
            QCOMPARE(d.FNameEdit->text(), u"Stack 1"_s);
            d.FHost->setText(u"10.9.0.1"_s);
        });
        w.btnSiteNew->click();

        // Comparing the whole list checks the order of the two dialogs and also that no error or
        // question came between them.
        QCOMPARE(kit.User.Messages, (QStringList{u"dialog: Neuer Standort"_s, u"dialog: Stack bearbeiten"_s}));
        QVERIFY(w.Site());
        QCOMPARE(w.Site()->Name, u"Lager Süd"_s);
        QCOMPARE(w.Site()->Notes, u"Tor 2\nFrau Ko"_s);
        const QString file = QDir(kit.SitesDir()).filePath(u"Lager Süd.kmsite"_s);
        // Both sides go through QFileInfo, so that a different spelling of the same path does not
        // fail the test.
        QCOMPARE(QFileInfo(w.Site()->FileName).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
        const auto stored = TSite::LoadFromFile(file);
        QCOMPARE(stored->Name, u"Lager Süd"_s);
        QCOMPARE(int(stored->Stacks.size()), 1);
        QCOMPARE(stored->Stacks.front()->Name, u"Stack 1"_s);
        QCOMPARE(stored->Stacks.front()->Host, u"10.9.0.1"_s); // the stack dialog's entry is stored
        QCOMPARE(w.edHost->text(), u"10.9.0.1"_s);
        QCOMPARE(w.cbSite->count(), 2);
        QCOMPARE(w.cbSite->currentText(), u"Lager Süd"_s);
        QVERIFY(kit.Logged(u"Standort \"Lager Süd\" angelegt. Jetzt die Verbindungsdaten des Stacks eintragen."_s));
        // The new site is remembered as the last one by its Id at once, while the window is still
        // open.
        QCOMPARE(TIniFile(kit.SettingsFile()).ReadString(u"sites"_s, u"last"_s), w.Site()->Id);
    }

    void newSiteCancelled()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        // A valid name is entered before "Abbrechen", so only the cancelling can be the reason why
        // no Beta.kmsite appears.
        kit.NameScript(u"Beta"_s, QString(), false);
        w.miSiteNew->trigger();
        QCOMPARE(kit.SiteFiles(), QStringList{u"Alpha.kmsite"_s});
        QCOMPARE(w.Site()->Name, u"Alpha"_s);
        QCOMPARE(kit.User.Messages, QStringList{u"dialog: Neuer Standort"_s});
    }

    // ---------------------------------------------------------------- edit site

    void renameRenamesTheFile()
    {
        TKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s);
        QString betaId;
        const QString beta = kit.MakeSite(u"Beta"_s, {u"B"_s}, &betaId);
        // Beta's content is kept from before the rename; equal bytes afterwards show that the file
        // was not even rewritten.
        const QByteArray betaBytes = Bytes(beta);
        TFormMain &w = kit.Open();
        QCOMPARE(w.Site()->Name, u"Alpha"_s);
        const QString id = w.Site()->Id;

        // onto another site's name: that file stays as it is, the site gets a file of its own
        kit.NameScript(u"Beta"_s, u"umbenannt"_s);
        w.btnSiteEdit->click();
        QVERIFY(!QFile::exists(alpha));
        QCOMPARE(Bytes(beta), betaBytes);
        QCOMPARE(TSite::LoadFromFile(beta)->Id, betaId);
        // The name Beta is shared from here on, but Beta.kmsite is taken, so the renamed site must
        // lie under another file name. Its Id shows that it is still the former Alpha.
        QVERIFY(!SameFile(w.Site()->FileName, beta));
        const auto stored = TSite::LoadFromFile(w.Site()->FileName);
        QCOMPARE(stored->Id, id);
        QCOMPARE(stored->Name, u"Beta"_s);
        QCOMPARE(stored->Notes, u"umbenannt"_s);
        QCOMPARE(kit.SiteFiles().size(), 2);
        QCOMPARE(w.cbSite->count(), 2);
        // Both entries now belong to sites called Beta, so the text of the box cannot tell which
        // is selected. The check relies on the box having the same order as ListSites and compares
        // the Id at that position.
        QCOMPARE(ListSites(kit.SitesDir())[w.cbSite->currentIndex()].Id, id);

        // only the notes: the same file
        const QString file = w.Site()->FileName;
        // The name stays Beta although the site's file is not Beta.kmsite. An edit that leaves the
        // name alone must not look for a new file name again.
        kit.NameScript(u"Beta"_s, u"nur Notiz"_s);
        w.miSiteEdit->trigger();
        QCOMPARE(w.Site()->FileName, file);
        QCOMPARE(TSite::LoadFromFile(file)->Notes, u"nur Notiz"_s);
        QCOMPARE(kit.SiteFiles().size(), 2);
    }

    // When the new file cannot be written, the old one remains the site's file.
    void renameKeepsTheOldFileWhenWritingFails()
    {
        TKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s);
        const QByteArray before = Bytes(alpha);
        TFormMain &w = kit.Open();
        {
            // Only temporary files starting with ".../Gamma" fail, so the rename breaks while
            // writing the new file. The inner block ends the breaker before SaveSiteNow() below,
            // which has to succeed.
            TSaveBreaker breaker(QDir(kit.SitesDir()).filePath(u"Gamma"_s));
            kit.NameScript(u"Gamma"_s, QString());
            w.btnSiteEdit->click();
        }
        // The window falls back to the old path, and the old file is neither removed nor changed.
        // The new name is kept in memory, which is why the later save puts "Gamma" into
        // Alpha.kmsite.
        QCOMPARE(w.Site()->FileName, alpha);
        QCOMPARE(Bytes(alpha), before);
        QVERIFY(!QFile::exists(QDir(kit.SitesDir()).filePath(u"Gamma.kmsite"_s))); // no empty file left
        QCOMPARE(ListSites(kit.SitesDir()).size(), 1);
        QCOMPARE(kit.Count(u"FEHLER beim Speichern des Standorts: "_s), 1);
        // the next save writes the new name into the old file
        w.SaveSiteNow();
        QCOMPARE(TSite::LoadFromFile(alpha)->Name, u"Gamma"_s);
    }

    // ---------------------------------------------------------------- delete site

    void deleteMovesTheFile()
    {
        TKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s);
        kit.MakeSite(u"Beta"_s);
        TFormMain &w = kit.Open();
        // The host stands only in the input field. Finding it in the moved file further down shows
        // that the delete command takes over the field and saves before it moves the file.
        w.edHost->setText(u"10.7.7.7"_s); // not yet saved

        kit.User.ConfirmAnswers = {false};
        w.miSiteDelete->trigger();
        QVERIFY(QFile::exists(alpha));
        QCOMPARE(w.Site()->Name, u"Alpha"_s);

        kit.User.ConfirmAnswers = {true};
        w.miSiteDelete->trigger();
        QCOMPARE(kit.User.Messages.last(),
                 u"confirm: Standort \"Alpha\" löschen?\r\n\r\nDie Datei wird in den Unterordner \"Gelöscht\" des "
                 u"Standort-Ordners verschoben und kann von dort wieder importiert werden."_s);
        QVERIFY(!QFile::exists(alpha));
        // The list view of sites does not include this subfolder, so after the delete only Beta is
        // left in the box.
        const QStringList moved = QDir(kit.SitesDir() + u"/Gelöscht"_s).entryList(QDir::Files);
        QCOMPARE(moved.size(), 1);
        // The moved file gets date and time in front of its name, in the form
        // 20250301-081500_Alpha.kmsite. The time is that of the run, so the test checks the
        // pattern and takes the real name from the folder.
        static const QRegularExpression pattern(u"^\\d{8}-\\d{6}_Alpha\\.kmsite$"_s);
        QVERIFY2(pattern.match(moved[0]).hasMatch(), qPrintable(moved[0]));
        const QString movedFile = kit.SitesDir() + u"/Gelöscht/"_s + moved[0];
        QCOMPARE(TSite::LoadFromFile(movedFile)->Stacks.front()->Host, u"10.7.7.7"_s); // saved before the move
        QVERIFY(kit.Logged(u"Standort \"Alpha\" gelöscht (verschoben nach %1)."_s.arg(QDir::toNativeSeparators(movedFile))));
        QCOMPARE(w.Site()->Name, u"Beta"_s);
        QCOMPARE(w.cbSite->count(), 1);
    }

    void deletingTheOnlySiteCreatesStandort1()
    {
        TKit kit;
        kit.MakeSite(u"Einzig"_s);
        TFormMain &w = kit.Open();
        kit.User.ConfirmAnswers = {true};
        w.miSiteDelete->trigger();
        QVERIFY(w.Site());
        // With no other site left to open, the window creates a new one with a single stack and
        // writes its file at once. The moved "Einzig" file does not count among the site files.
        QCOMPARE(w.Site()->Name, u"Standort 1"_s);
        QCOMPARE(int(w.Site()->Stacks.size()), 1);
        QCOMPARE(w.Stack()->Name, u"Stack 1"_s);
        QCOMPARE(kit.SiteFiles(), QStringList{u"Standort 1.kmsite"_s});
    }

    // A site whose file cannot be moved (or saved) stays open and in place; the message says why.
    void deleteThatCannotMoveKeepsTheSite_data()
    {
        // The two rows fail at different steps: in the first the target folder cannot be made, in
        // the second the save before the move fails. In both, file, open site and selected stack
        // must stay.
        QTest::addColumn<bool>("blockFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no folder \"Gelöscht\"") << true << u"Der Ordner \""_s;
        QTest::newRow("site not saved") << false << u"Er kann nicht gespeichert werden"_s;
    }
    void deleteThatCannotMoveKeepsTheSite()
    {
        QFETCH(bool, blockFolder);
        QFETCH(QString, reason);
        TKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        // A plain file with the name of the folder makes it impossible to create the folder
        // "Gelöscht".
        if (blockFolder)
            QVERIFY(!kit.Folder.WriteFile(u"Standorte/Gelöscht"_s, u"kein Ordner"_s).isEmpty());
        // Held by pointer because only one row needs it, and because it has to outlive the block
        // that creates it and be removed right after the command.
        std::unique_ptr<TSaveBreaker> breaker;
        if (!blockFolder) {
            w.edHost->setText(u"10.5.5.5"_s); // a change to be saved (an unchanged site is not written)
            // The full path of Alpha's file serves as prefix, as the temporary file's name begins
            // with that of its target.
            breaker = std::make_unique<TSaveBreaker>(alpha);
        }
        kit.User.ConfirmAnswers = {true};
        w.miSiteDelete->trigger();
        breaker.reset();
        QVERIFY(QFile::exists(alpha));
        QVERIFY(w.Site());
        QCOMPARE(w.Site()->FileName, alpha);
        QVERIFY(w.Stack());
        const QString error = kit.User.Messages.last();
        QVERIFY2(error.startsWith(u"error: Standort \"Alpha\" wurde nicht gelöscht: "_s) && error.contains(reason),
                 qPrintable(error));
    }

    // ---------------------------------------------------------------- export and import

    void exportCopiesTheFile()
    {
        TKit kit;
        // Two stacks, so that the "2 Stack(s)" in the message below is a real count.
        const QString alpha = kit.MakeSite(u"Alpha"_s, {u"A"_s, u"B"_s});
        TFormMain &w = kit.Open();
        w.edHost->setText(u"10.3.3.3"_s);
        const QString target = kit.Folder.FilePath(u"weitergabe/Alpha-Kopie"_s); // no extension typed
        QDir().mkpath(kit.Folder.FilePath(u"weitergabe"_s));
        kit.Folder.WriteFile(u"weitergabe/Alpha-Kopie.kmsite"_s, u"alt"_s); // is replaced
        kit.User.Files = {target};
        w.miSiteExport->trigger();
        const QString written = target + u".kmsite"_s;
        // The export equals the site file byte for byte. Since the export also holds the host
        // typed above, the site file itself must have been saved before it was copied.
        QCOMPARE(Bytes(written), Bytes(alpha));
        QCOMPARE(TSite::LoadFromFile(written)->Stacks.front()->Host, u"10.3.3.3"_s); // saved first
        QVERIFY(kit.Logged(u"Standort exportiert: "_s + written));
        QCOMPARE(kit.User.Messages,
                 QStringList{u"info: Standort \"Alpha\" gespeichert:\r\n"_s + written
                             + u"\r\n\r\nEnthalten: 2 Stack(s) mit Verbindungsdaten, letzter Konfiguration, "
                               u"Port-Status, vorgemerkten Änderungen und Backups.\r\n\r\nPasswörter sind NICHT "
                               u"enthalten. Der Empfänger öffnet die Datei mit \"Standort → Standort importieren "
                               u"...\"."_s});
    }

    void exportOntoItselfOrCancelledDoesNothing()
    {
        TKit kit;
        const QString alpha = kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        // One answer for each of the two triggers below: first the site's own file as the target,
        // then an empty name, which stands for a cancelled file dialog.
        kit.User.Files = {alpha, QString()};
        w.miSiteExport->trigger();
        w.miSiteExport->trigger();
        // Neither case is an error to the user: there is no message and no log line, and the site
        // file can still be loaded.
        QVERIFY(kit.User.Messages.isEmpty());
        for (const QString &l : kit.LogLines())
            QVERIFY(!l.startsWith(u"Standort exportiert"_s));
        QCOMPARE(TSite::LoadFromFile(alpha)->Name, u"Alpha"_s);
        QCOMPARE(kit.SiteFiles(), QStringList{u"Alpha.kmsite"_s});
    }

    void importFromTheMenu()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        TSite outside;
        outside.Name = u"Von Kollegin"_s;
        outside.AddStack(u"Halle"_s);
        // Saved beside the site folder and not in it, so the window can learn of this site only
        // through the import.
        const QString file = kit.Folder.FilePath(u"Von Kollegin.kmsite"_s);
        outside.SaveToFile(file);
        // The empty name cancels the first import, after which the list must still have its one
        // entry.
        kit.User.Files = {QString(), file};
        w.miSiteImport->trigger(); // cancelled
        QCOMPARE(w.cbSite->count(), 1);
        w.miSiteImport->trigger();
        QCOMPARE(w.Site()->Name, u"Von Kollegin"_s);
        QCOMPARE(w.cbSite->count(), 2);
        QVERIFY(kit.Logged(u"Standort importiert: "_s + file));
    }

    // ---------------------------------------------------------------- folder and list

    void openFolderAndReloadList()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        TUrlCatcher catcher;
        // The handler holds for the whole process and keeps a pointer to catcher. The guard is
        // declared after catcher and so runs before catcher is destroyed, on an early return from
        // a failed check too.
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "Open");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });
        w.miSiteFolder->trigger();
        QCOMPARE(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(QDir(kit.SitesDir()).absolutePath())});

        // Written behind the window's back: the list stays at one entry until the reload. The
        // reload must then add Beta without leaving the open site Alpha.
        kit.MakeSite(u"Beta"_s);
        QCOMPARE(w.cbSite->count(), 1);
        w.miSiteReload->trigger();
        QCOMPARE(w.cbSite->count(), 2);
        QCOMPARE(w.cbSite->currentText(), u"Alpha"_s);
        QCOMPARE(kit.LogLines().last(), u"2 Standort(e) in "_s + kit.SitesDir());
    }

    // ---------------------------------------------------------------- stacks

    void newStack()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s, {u"A"_s});
        TFormMain &w = kit.Open();
        // The site has one stack, so the proposed name is "Stack 2". Port and user are preset,
        // while host, host key and enable password start empty and are not taken over from the
        // selected stack.
        kit.StackScript([](TStackDialog &d) {
            QCOMPARE(d.windowTitle(), u"Neuer Stack"_s);
            QCOMPARE(d.FNameEdit->text(), u"Stack 2"_s);
            QCOMPARE(d.FUser->text(), u"super"_s);
            QCOMPARE(d.FPort->text(), u"22"_s);
            QVERIFY(d.FHost->text().isEmpty() && d.FHostKey->text().isEmpty() && d.FEnablePassword->text().isEmpty());
            d.FNameEdit->setText(u"Halle 2"_s);
            d.FHost->setText(u"10.2.0.1"_s);
            d.FPort->setText(u"2222"_s);
            d.FUser->setText(u"admin"_s);
            d.FHostKey->setText(u"SHA256:abc"_s);
            d.FEnablePassword->setText(u"en 1"_s);
            d.FNotes->setPlainText(u"Keller"_s);
        });
        w.btnStackNew->click();
        QCOMPARE(int(w.Site()->Stacks.size()), 2);
        TSiteStack *s = w.Stack();
        // The new stack is added at the end and becomes the selected one, so the window's fields
        // below show its data.
        QCOMPARE(s, w.Site()->Stacks.back().get());
        QCOMPARE(s->Name, u"Halle 2"_s);
        QCOMPARE(s->Host, u"10.2.0.1"_s);
        QCOMPARE(s->SshPort, 2222);
        QCOMPARE(s->User, u"admin"_s);
        QCOMPARE(s->HostKey, u"SHA256:abc"_s);
        QCOMPARE(s->Notes, u"Keller"_s);
        QCOMPARE(w.cbStack->currentText(), u"Halle 2"_s);
        QCOMPARE(w.edHost->text(), u"10.2.0.1"_s);
        QCOMPARE(w.edUser->text(), u"admin"_s);
        QCOMPARE(kit.LogLines().last(), u"Stack \"Halle 2\" angelegt."_s);
        const auto stored = TSite::LoadFromFile(w.Site()->FileName);
        QCOMPARE(int(stored->Stacks.size()), 2);
        QCOMPARE(stored->Stacks.back()->Host, u"10.2.0.1"_s);
        // the enable password goes to the settings file only
        QCOMPARE(ReadSecret(TIniFile(kit.SettingsFile()), u"en_"_s + s->Id), u"en 1"_s);
        QVERIFY(!Bytes(w.Site()->FileName).contains("en 1"));
        // The selected stack is remembered per site: the key holds the site's Id, the value the
        // stack's Id.
        QCOMPARE(TIniFile(kit.SettingsFile()).ReadString(u"sites"_s, u"stack_"_s + w.Site()->Id), s->Id);

        // The name is changed before "Abbrechen", and the site must still have its two stacks.
        kit.StackScript([](TStackDialog &d) { d.FNameEdit->setText(u"Nie"_s); }, false);
        w.miStackNew->trigger();
        QCOMPARE(int(w.Site()->Stacks.size()), 2);
    }

    void editStack_data()
    {
        QTest::addColumn<bool>("newKey");
        QTest::newRow("new host key: bound to the new host") << true;
        QTest::newRow("same host key: binding kept") << false;
    }
    void editStack()
    {
        QFETCH(bool, newKey);
        TKit kit;
        kit.MakeSite(u"Alpha"_s, {u"A"_s, u"B"_s});
        TFormMain &w = kit.Open();
        // The dialog changes this same stack object in place, so the pointer can be used for the
        // checks after the command.
        TSiteStack *s = w.Stack();
        s->HostKey = u"SHA256:alt"_s;
        s->HostKeyHost = u"10.0.0.1"_s;
        w.SettingsFile().SetEnablePassword(s->Id, u"en alt"_s);
        w.edHost->setText(u" 10.0.0.99 "_s); // typed, not yet saved
        // Capturing by reference works here because the dialog is run and closed within trigger(),
        // while the locals are still alive.
        kit.StackScript([&](TStackDialog &d) {
            QCOMPARE(d.windowTitle(), u"Stack bearbeiten"_s);
            QCOMPARE(d.FHost->text(), u"10.0.0.99"_s); // from the window's field
            QCOMPARE(d.FEnablePassword->text(), u"en alt"_s);
            QCOMPARE(d.FHostKey->text(), u"SHA256:alt"_s);
            d.FNameEdit->setText(u"Kern"_s);
            d.FHost->setText(u"10.5.5.5"_s);
            d.FUser->setText(u"root2"_s);
            d.FPort->setText(u"830"_s);
            if (newKey)
                d.FHostKey->setText(u"SHA256:neu"_s);
            // The blank at the end belongs to the password and must be stored unchanged, whereas
            // the blanks around the typed host are dropped.
            d.FEnablePassword->setText(u"en neu "_s);
        });
        w.miStackEdit->trigger();
        QCOMPARE(s->Name, u"Kern"_s);
        QCOMPARE(s->Host, u"10.5.5.5"_s);
        QCOMPARE(s->User, u"root2"_s);
        QCOMPARE(s->SshPort, 830);
        QCOMPARE(s->HostKey, newKey ? u"SHA256:neu"_s : u"SHA256:alt"_s);
        QCOMPARE(s->HostKeyHost, newKey ? u"10.5.5.5"_s : u"10.0.0.1"_s);
        QCOMPARE(w.edHost->text(), u"10.5.5.5"_s);
        QCOMPARE(w.edUser->text(), u"root2"_s);
        QCOMPARE(w.cbStack->itemText(0), u"Kern"_s);
        QVERIFY(!w.SaveScheduled()); // saved at once, not by the typing
        const auto stored = TSite::LoadFromFile(w.Site()->FileName);
        QCOMPARE(stored->Stacks.front()->Name, u"Kern"_s);
        QCOMPARE(stored->Stacks.front()->SshPort, 830);
        QCOMPARE(ReadSecret(TIniFile(kit.SettingsFile()), u"en_"_s + s->Id), u"en neu "_s);
    }

    void removeStack()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s, {u"A"_s, u"B"_s});
        TFormMain &w = kit.Open();
        TSiteStack *a = w.Site()->Stacks[0].get();
        // The Ids are copied as strings because B's object is gone after the removal, while its Id
        // is still needed to look for leftovers.
        const QString aId = a->Id;
        const QString bId = w.Site()->Stacks[1]->Id;
        w.Site()->Stacks[1]->ConfigText = u"hostname B\nvlan 1 name DEFAULT-VLAN by port\n"_s;
        w.Site()->Stacks[1]->ConfigTime = NowDateTime();
        // Puts B's state into the cache, so that the check after the removal proves that the entry
        // was dropped and not that it never existed.
        QVERIFY(w.StackState(w.Site()->Stacks[1].get())); // cached while A is selected
        QVERIFY(w.StackStates().Holds(bId));
        TSiteGroup *g = w.Site()->AddGroup(u"Kameras"_s);
        // The group gets one port of each stack. Removing B must take out its port and leave A's,
        // not clear the group.
        w.Site()->SetPortGroup(bId, 1001005, g);
        w.Site()->SetPortGroup(aId, 1001006, g);
        // The remove command works on the selected stack, so B has to be selected first.
        w.cbStack->setCurrentIndex(1);
        QCOMPARE(w.Stack()->Id, bId);
        w.edPassword->setText(u"pw B"_s);
        w.SettingsFile().SetEnablePassword(bId, u"en B"_s);
        w.SaveSettings();
        // Makes sure that B's password really reached the settings file; without this, the check
        // for its absence at the end would prove nothing.
        QVERIFY(!ReadSecret(TIniFile(kit.SettingsFile()), u"pw_"_s + bId).isEmpty());

        kit.User.ConfirmAnswers = {false};
        w.miStackRemove->trigger();
        QCOMPARE(int(w.Site()->Stacks.size()), 2);

        kit.User.ConfirmAnswers = {true};
        w.miStackRemove->trigger();
        QCOMPARE(kit.User.Messages.last(),
                 u"confirm: Stack \"B\" aus dem Standort entfernen?\r\n\r\nGespeicherte Konfiguration, vorgemerkte "
                 u"Änderungen und Backups des Stacks gehen verloren, seine Ports werden aus den Gruppen genommen."_s);
        QCOMPARE(int(w.Site()->Stacks.size()), 1);
        // After the removal the selection goes to the stack that is left, which is still the same
        // object as before.
        QCOMPARE(w.Stack(), a);
        QCOMPARE(w.cbStack->count(), 1);
        QCOMPARE(g->Members, (QList<TGroupMember>{{aId, 1001006}}));
        QVERIFY(!w.StackStates().Holds(bId));
        QCOMPARE(kit.LogLines().last(), u"Stack entfernt."_s);
        const auto stored = TSite::LoadFromFile(w.Site()->FileName);
        QCOMPARE(int(stored->Stacks.size()), 1);
        QCOMPARE(stored->Groups.front()->Members.size(), 1);
        const TIniFile ini(kit.SettingsFile());
        QVERIFY(!ini.ValueExists(u"secrets"_s, u"pw_"_s + bId));
        QVERIFY(!ini.ValueExists(u"secrets"_s, u"en_"_s + bId));

        // the last stack stays
        w.miStackRemove->trigger();
        QCOMPARE(kit.User.Messages.last(), u"error: Der letzte Stack eines Standorts kann nicht entfernt werden."_s);
        QCOMPARE(int(w.Site()->Stacks.size()), 1);
    }

    // ---------------------------------------------------------------- backups

    void backupsOfTheStack_data()
    {
        // The stack is called "Halle/2"; the slash cannot be part of a file name and becomes "_",
        // hence "Halle_2" in the expected names. The time in a name is that of the backup or of
        // the last read, not of the export.
        QTest::addColumn<int>("backups");
        QTest::addColumn<bool>("config");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("read, never applied: exactly one file")
            << 0 << true << QStringList{u"Halle_2_zuletzt-gelesen_20250301-081500.cfg"_s};
        QTest::newRow("two backups and the last read")
            << 2 << true
            << QStringList{u"Halle_2_vor-Anwenden_20250228-170000.cfg"_s, u"Halle_2_vor-Anwenden_20250301-090000.cfg"_s,
                           u"Halle_2_zuletzt-gelesen_20250301-081500.cfg"_s};
        QTest::newRow("backups only") << 1 << false << QStringList{u"Halle_2_vor-Anwenden_20250301-090000.cfg"_s};
    }
    void backupsOfTheStack()
    {
        QFETCH(int, backups);
        QFETCH(bool, config);
        QFETCH(QStringList, files);
        TKit kit;
        kit.MakeSite(u"Alpha"_s, {u"Halle/2"_s});
        TFormMain &w = kit.Open();
        TSiteStack *s = w.Stack();
        // The arguments are day, month, hour and minute, always in 2025: at(1, 3, 8, 15) is 1
        // March, 08:15, and gives "20250301-081500" in the file name.
        const auto at = [](int d, int m, int h, int min) {
            return QDateTimeToDateTime(QDateTime(QDate(2025, m, d), QTime(h, min)));
        };
        if (config) {
            s->ConfigText = u"hostname Halle\nvlan 10 name Büro by port\n"_s;
            s->ConfigTime = at(1, 3, 8, 15);
        }
        // The older backup is added only for the row with two, and before the newer one. With one
        // backup only "alt 2" of 1 March exists.
        if (backups >= 2)
            s->AddBackup(at(28, 2, 17, 0), u"alt 1\n"_s);
        if (backups >= 1)
            s->AddBackup(at(1, 3, 9, 0), u"alt 2\n"_s);
        const QString folder = kit.Folder.FilePath(u"sicherung"_s);
        QDir().mkpath(folder);
        kit.User.Files = {folder};
        w.miStackBackups->trigger();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), files);
        QCOMPARE(kit.LogLines().last(), u"%1 Konfiguration(en) gespeichert in %2"_s.arg(files.size()).arg(folder));
        // The files are written as UTF-8 with a byte order mark and with CRLF line ends, although
        // the text in memory has only LF. The "ü" becomes the two bytes C3 BC.
        if (config)
            QCOMPARE(Bytes(folder + u"/Halle_2_zuletzt-gelesen_20250301-081500.cfg"_s),
                     QByteArray("\xEF\xBB\xBFhostname Halle\r\nvlan 10 name B\xC3\xBCro by port\r\n"));
        // The literal is split because a hex escape takes in every hex digit that follows: in
        // "\xBFalt" the "a" would become part of the number.
        if (backups >= 1)
            QCOMPARE(Bytes(folder + u"/Halle_2_vor-Anwenden_20250301-090000.cfg"_s), QByteArray("\xEF\xBB\xBF" "alt 2\r\n"));
    }

    void backupsRefusedOrCancelled()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s);
        TFormMain &w = kit.Open();
        // The stack has neither a last read configuration nor backups, so the command refuses
        // before any folder is chosen.
        w.miStackBackups->trigger();
        QCOMPARE(kit.User.Messages,
                 QStringList{u"error: Für diesen Stack sind keine Konfigurationen gespeichert (Backups entstehen bei "
                             u"\"Anwenden\")."_s});
        // From here there is something to save, so the second trigger gets as far as the folder
        // chooser, where the empty answer cancels it. It must leave no log line and no further
        // message.
        w.Stack()->ConfigText = u"hostname x\n"_s;
        kit.User.Files = {QString()};
        const int lines = kit.LogLines().size();
        w.miStackBackups->trigger(); // folder chooser cancelled
        QCOMPARE(kit.LogLines().size(), lines);
        QCOMPARE(kit.User.Messages.size(), 1);
    }

    // ---------------------------------------------------------------- the demo site

    // The demo site is an ordinary site for the commands. Renamed it stays the demo site; its
    // stack pointed at a switch of the user's, and stacks added to it, are never pointed back
    // at the simulator by the next start, which adds a demo stack of its own instead.
    void demoSiteUnderTheCommands()
    {
        TKit kit;
        TDemoStack demo;
        QString error;
        QVERIFY2(demo.PrepareSite(kit.SitesDir(), &error), qPrintable(error));
        TFormMain &w = kit.Open();
        QVERIFY(TDemoStack::IsDemoSite(*w.Site()));
        QCOMPARE(w.edHost->text(), u"127.0.0.1"_s);

        // The script replaces the whole notes, so the marker is entered again and the rename does
        // not take it away.
        kit.NameScript(u"Demo umbenannt"_s, TDemoStack::SiteMarker);
        w.btnSiteEdit->click();
        kit.StackScript([](TStackDialog &d) {
            d.FHost->setText(u"10.1.1.1"_s);
            d.FPort->setText(u"22"_s); // no simulator runs here, so the demo's port is 0
        });
        w.btnStackEdit->click();
        QCOMPARE(w.Stack()->Host, u"10.1.1.1"_s);
        kit.StackScript([](TStackDialog &d) {
            d.FNameEdit->setText(u"Eigen"_s);
            d.FHost->setText(u"10.2.2.2"_s);
        });
        w.btnStackNew->click();
        const QString file = w.Site()->FileName;
        // The reference w is invalid from here on, so the path was copied to file before. The
        // starts below work on what the window left on disk.
        kit.Window.reset(); // the program ends

        for (int run = 0; run < 2; ++run) { // two more starts
            TDemoStack next;
            QVERIFY2(next.PrepareSite(kit.SitesDir(), &error), qPrintable(error));
            QCOMPARE(next.SiteFile(), file);
        }
        const auto site = TSite::LoadFromFile(file);
        QVERIFY(TDemoStack::IsDemoSite(*site));
        QCOMPARE(site->Name, u"Demo umbenannt"_s);
        QStringList hosts;
        for (const auto &s : site->Stacks)
            hosts << s->Host;
        QCOMPARE(hosts, (QStringList{u"10.1.1.1"_s, u"10.2.2.2"_s, u"127.0.0.1"_s}));
        QCOMPARE(ListSites(kit.SitesDir()).size(), 1);
    }

    // ---------------------------------------------------------------- guards and wiring

    // Busy: the commands that change sites or stacks refuse; writing backups is still allowed.
    void busyGuards()
    {
        TKit kit;
        kit.MakeSite(u"Alpha"_s, {u"A"_s, u"B"_s});
        TFormMain &w = kit.Open();
        w.Stack()->ConfigText = u"hostname x\n"_s;
        // Shared with the worker's function, so the semaphore lives on for as long as either side
        // needs it.
        auto release = std::make_shared<QSemaphore>();
        // A failed check returns from the test early. The guard is declared after the kit and so
        // runs before the kit is destroyed; without it the worker would wait on the semaphore for
        // good.
        auto releaseOnExit = qScopeGuard([release] { release->release(); });
        w.RunAsync(u"Test"_s, [release] { release->acquire(); });
        for (QPushButton *b : {w.btnSiteNew, w.btnSiteEdit, w.btnStackNew, w.btnStackEdit})
            QVERIFY(!b->isEnabled());
        // While busy the buttons are disabled, but the menu items are still triggered here and
        // each must answer with the error itself. Expected is exactly one message per item and no
        // dialog.
        const QList<QAction *> guarded{w.miSiteNew,    w.miSiteEdit,   w.miSiteDelete, w.miStackNew,
                                       w.miStackEdit,  w.miStackRemove, w.miSiteExport, w.miSiteImport,
                                       w.miSiteReload};
        for (QAction *a : guarded)
            a->trigger();
        QCOMPARE(kit.User.Messages,
                 QStringList(guarded.size(), u"error: Bitte warten, bis die laufende Switch-Aktion beendet ist."_s));
        QCOMPARE(kit.SiteFiles(), QStringList{u"Alpha.kmsite"_s});
        QCOMPARE(int(w.Site()->Stacks.size()), 2);
        const QString folder = kit.Folder.FilePath(u"sicherung"_s);
        QDir().mkpath(folder);
        kit.User.Files = {folder};
        // This item is left out of the list above, since it only writes copies to a folder and
        // does not change the site.
        w.miStackBackups->trigger();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        // Without this the guard would release the semaphore a second time at the end of the test.
        releaseOnExit.dismiss();
        release->release();
        // QTRY_VERIFY keeps the event loop running while it waits, so the window can take note of
        // the finished action and enable its buttons again.
        QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 60000);
        for (QPushButton *b : {w.btnSiteNew, w.btnSiteEdit, w.btnStackNew, w.btnStackEdit})
            QVERIFY(b->isEnabled());
    }

    // Without an open site every command that needs one refuses; the others still work.
    void siteGuardsAndWiring_data()
    {
        // Each row names a control and the only message it may cause. For a new site the title of
        // the dialog is enough to show that the command was reached, so no script is queued.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("message");
        const QString noSite = u"error: Kein Standort/Stack geöffnet (Menü \"Standort\")."_s;
        QTest::newRow("btnSiteNew") << u"btnSiteNew"_s << u"dialog: Neuer Standort"_s;
        QTest::newRow("miSiteNew") << u"miSiteNew"_s << u"dialog: Neuer Standort"_s;
        QTest::newRow("btnSiteEdit") << u"btnSiteEdit"_s << noSite;
        QTest::newRow("miSiteEdit") << u"miSiteEdit"_s << noSite;
        QTest::newRow("miSiteDelete") << u"miSiteDelete"_s << noSite;
        QTest::newRow("btnStackNew") << u"btnStackNew"_s << noSite;
        QTest::newRow("miStackNew") << u"miStackNew"_s << noSite;
        QTest::newRow("btnStackEdit") << u"btnStackEdit"_s << noSite;
        QTest::newRow("miStackEdit") << u"miStackEdit"_s << noSite;
        QTest::newRow("miStackRemove") << u"miStackRemove"_s << noSite;
        QTest::newRow("miStackBackups") << u"miStackBackups"_s << noSite;
        QTest::newRow("miSiteExport") << u"miSiteExport"_s << noSite;
    }
    void siteGuardsAndWiring()
    {
        QFETCH(QString, control);
        QFETCH(QString, message);
        TKit kit;
        const QString blocker = kit.Folder.WriteFile(u"blocker"_s, u"x"_s);
        // A path below a plain file cannot be created, so the window finds no site and cannot make
        // a first one either.
        TFormMain &w = kit.Open(blocker + u"/Standorte"_s); // a folder that cannot exist: no site
        QVERIFY(!w.Site());
        const QMap<QString, QObject *> controls{
            {u"btnSiteNew"_s, w.btnSiteNew},     {u"miSiteNew"_s, w.miSiteNew},
            {u"btnSiteEdit"_s, w.btnSiteEdit},   {u"miSiteEdit"_s, w.miSiteEdit},
            {u"miSiteDelete"_s, w.miSiteDelete}, {u"btnStackNew"_s, w.btnStackNew},
            {u"miStackNew"_s, w.miStackNew},     {u"btnStackEdit"_s, w.btnStackEdit},
            {u"miStackEdit"_s, w.miStackEdit},   {u"miStackRemove"_s, w.miStackRemove},
            {u"miStackBackups"_s, w.miStackBackups}, {u"miSiteExport"_s, w.miSiteExport}};
        // A name missing from the map gives a null pointer, so a typing error in a row fails at
        // the next check and does not crash.
        QObject *o = controls.value(control);
        QVERIFY(o);
        // The controls must be enabled even without a site, since click() and trigger() do nothing
        // on a disabled one and the user would get no message.
        if (auto *b = qobject_cast<QPushButton *>(o)) {
            QVERIFY(b->isEnabled());
            b->click();
        } else {
            auto *a = qobject_cast<QAction *>(o);
            QVERIFY(a->isEnabled());
            a->trigger();
        }
        QCOMPARE(kit.User.Messages, QStringList{message});
    }
};

// The .moc include below is needed because the classes with Q_OBJECT are defined in a .cpp file;
// without it their meta objects would be missing when linking.
TALMERO_TEST(TestFormMainSiteCmds)
#include "tst_formmain_sitecmds.moc"
