// The settings dialog from the window, with a scripted user filling the real dialog: a new
// site folder (old site saved first, the right site of the new folder opened), passwords
// no longer stored, the skin applied and kept, the plink path, Cancel and the busy refusal.
#include "core/errors.h"
#include "settings/inifile.h"
#include "settings/secrets.h"
#include "sites/sitefile.h"
#include "ssh/plinksession.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/settingsform.h"
#include "ui/theme/appskin.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

using TFormScript = std::function<void(TSettingsForm &)>;

// Queues a dialog script that changes the form and presses "OK" (or "Abbrechen").
void Script(TScriptedUser &User, TFormScript Change, bool Ok = true)
{
    User.DialogScripts << [Change = std::move(Change), Ok](QDialog &Dialog) {
        auto &form = static_cast<TSettingsForm &>(Dialog);
        Change(form);
        (Ok ? form.BtnOk : form.BtnCancel)->click();
    };
}

QString IniValue(const QString &File, const QString &Section, const QString &Key)
{
    return TIniFile(File).ReadString(Section, Key, u"<fehlt>"_s);
}

QString MakeSite(const QString &Folder, const QString &Name)
{
    TSite site;
    site.Name = Name;
    site.AddStack(u"Stack "_s + Name)->Host = u"10.1.1.1"_s;
    QDir().mkpath(Folder);
    const QString file = SiteFileName(Folder, Name, QString());
    site.SaveToFile(file);
    return site.Id;
}

} // namespace

class TestFormMainSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ApplySkin(skLight); }

    // Both the button and the menu item open the dialog, prefilled from the settings.
    void openedFromButtonAndMenu()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        QVERIFY(w.btnSettings->isEnabled());
        QVERIFY(w.miSettings->isEnabled());
        QString seenFolder;
        int seenPage = -1;
        for (int i = 0; i < 2; ++i)
            Script(kit.User, [&](TSettingsForm &f) {
                seenFolder = f.FEdSites->text();
                seenPage = f.Tabs->currentIndex();
            }, false);
        w.btnSettings->click();
        QCOMPARE(seenFolder, kit.SitesDir());
        QCOMPARE(seenPage, 0);
        seenFolder.clear();
        w.miSettings->trigger();
        QCOMPARE(seenFolder, kit.SitesDir());
        QCOMPARE(kit.User.Messages, QStringList(2, u"dialog: Einstellungen"_s));
    }

    void folderChangeOpensASiteOfTheNewFolder_data()
    {
        QTest::addColumn<bool>("lastIsBeta");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last site of the new folder") << true << u"Beta"_s;
        QTest::newRow("no last site there: the first") << false << u"Alpha"_s;
    }
    void folderChangeOpensASiteOfTheNewFolder()
    {
        QFETCH(bool, lastIsBeta);
        QFETCH(QString, expected);
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const QString oldFile = w.Site()->FileName;
        w.edHost->setText(u"10.20.30.40"_s); // a change whose save is still pending
        QVERIFY(w.SaveScheduled());

        const QString folder = kit.Folder.FilePath(u"netz/standorte"_s);
        MakeSite(folder, u"Alpha"_s);
        const QString betaId = MakeSite(folder, u"Beta"_s);
        if (lastIsBeta) {
            TIniFile ini(kit.Folder.FilePath(u"settings.ini"_s));
            ini.WriteString(u"sites"_s, u"last"_s, betaId);
            ini.Save();
        }
        Script(kit.User, [&](TSettingsForm &f) { f.FEdSites->setText(folder + u'/'); });
        w.btnSettings->click();

        // the old site was written before it was closed
        QCOMPARE(TSite::LoadFromFile(oldFile)->Stacks.front()->Host, u"10.20.30.40"_s);
        QVERIFY(w.Site());
        QCOMPARE(w.Site()->Name, expected);
        QCOMPARE(w.Stack()->Name, u"Stack "_s + expected);
        QCOMPARE(w.cbSite->count(), 2);
        QCOMPARE(w.cbSite->currentText(), expected);
        QCOMPARE(w.edHost->text(), u"10.1.1.1"_s);
        QCOMPARE(w.SitesDir(), folder + u'/');
        QCOMPARE(kit.LogLines().last(), u"Standort-Ordner: "_s + folder + u'/');
        const QString ini = kit.Folder.FilePath(u"settings.ini"_s);
        QCOMPARE(IniValue(ini, u"sites"_s, u"dir"_s), folder + u'/');
        QCOMPARE(IniValue(ini, u"sites"_s, u"last"_s), w.Site()->Id);
        // no first site was made in a folder that has sites
        QCOMPARE(ListSites(folder).size(), 2);
        QVERIFY(!kit.User.Messages.join(u'\n').contains(u"error:"_s));
    }

    // A site that cannot be written is closed for another folder only when the user agrees.
    void folderChangeWhenTheSiteCannotBeSaved_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("No: nothing changes") << false;
        QTest::newRow("Yes: the new folder") << true;
    }
    void folderChangeWhenTheSiteCannotBeSaved()
    {
        QFETCH(bool, agree);
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const QString oldFile = w.Site()->FileName;
        const QString folder = kit.Folder.FilePath(u"neu"_s);
        MakeSite(folder, u"Alpha"_s);
        w.edHost->setText(u"10.5.5.5"_s); // a change to be saved (an unchanged site is not written)
        SetSaveStepHook([oldFile](TSaveStep Step, const QString &Temp) {
            if (Step == TSaveStep::TempSynced && Temp.startsWith(oldFile))
                throw EFileError(u"Netzlaufwerk getrennt (Test)."_s);
        });
        auto unhook = qScopeGuard([] { SetSaveStepHook({}); });
        kit.User.ConfirmAnswers = {agree};
        Script(kit.User, [&](TSettingsForm &f) {
            f.FEdSites->setText(folder);
            f.FCbSkin->setCurrentIndex(int(skDarkBlue));
        });
        w.btnSettings->click();
        QCOMPARE(kit.User.Messages.size(), 2);
        QCOMPARE(kit.User.Messages[1],
                 u"confirm: Der Standort \"Standort 1\" kann nicht gespeichert werden (siehe Log). Trotzdem den "
                 u"Standort-Ordner wechseln? Nicht gespeicherte Änderungen gehen dabei verloren."_s);
        QVERIFY(w.Site());
        QCOMPARE(w.Site()->Name, agree ? u"Alpha"_s : u"Standort 1"_s);
        QCOMPARE(w.SitesDir(), agree ? folder : kit.SitesDir());
        QCOMPARE(CurrentSkin(), agree ? skDarkBlue : skDark);
    }

    // The same folder, only written with a trailing delimiter, keeps the open site.
    void sameFolderKeepsTheSite()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const TSite *before = w.Site();
        QVERIFY(before);
        Script(kit.User, [&](TSettingsForm &f) { f.FEdSites->setText(kit.SitesDir() + u"/"_s); });
        w.btnSettings->click();
        QCOMPARE(w.Site(), before);
        QVERIFY(w.Stack());
        for (const QString &line : kit.LogLines())
            QVERIFY2(!line.startsWith(u"Standort-Ordner: "_s), qPrintable(line));
    }

    // Unticking "Passwort und Enable-Passwort speichern" removes the held stacks' secrets from the file at once.
    void passwordsNoLongerStored()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const QString ini = kit.Folder.FilePath(u"settings.ini"_s);
        const QString id = w.Stack()->Id;
        w.edPassword->setText(u"geheim 1"_s);
        w.SettingsFile().SetEnablePassword(id, u"enable 2"_s);
        w.SaveSettings();
        QVERIFY(IniValue(ini, u"secrets"_s, u"pw_"_s + id).startsWith(u"dpapi:"_s));
        QVERIFY(IniValue(ini, u"secrets"_s, u"en_"_s + id).startsWith(u"dpapi:"_s));
        QCOMPARE(ReadSecret(TIniFile(ini), u"pw_"_s + id), u"geheim 1"_s);

        Script(kit.User, [](TSettingsForm &f) {
            QVERIFY(f.FCbSave->isChecked());
            f.FCbSave->setChecked(false);
        });
        w.btnSettings->click();
        QCOMPARE(IniValue(ini, u"secrets"_s, u"pw_"_s + id), u"<fehlt>"_s);
        QCOMPARE(IniValue(ini, u"secrets"_s, u"en_"_s + id), u"<fehlt>"_s);
        QCOMPARE(IniValue(ini, u"ssh"_s, u"savepasswords"_s), u"0"_s);
        QVERIFY(!w.SettingsFile().Settings().SavePasswords);
        QCOMPARE(w.edPassword->text(), u"geheim 1"_s); // still usable in this run

        // ticked again, the password held in memory is stored again
        Script(kit.User, [](TSettingsForm &f) { f.FCbSave->setChecked(true); });
        w.miSettings->trigger();
        QCOMPARE(ReadSecret(TIniFile(ini), u"pw_"_s + id), u"geheim 1"_s);
    }

    void skinAppliedAndKept()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const QString ini = kit.Folder.FilePath(u"settings.ini"_s);
        const TAppSkin before = CurrentSkin();
        QCOMPARE(before, skDark); // the settings file names no skin
        TAppSkin offered = skLight;
        Script(kit.User, [&](TSettingsForm &f) {
            offered = AllSkins[f.FCbSkin->currentIndex()];
            f.FCbSkin->setCurrentIndex(int(skDarkOrange));
        });
        w.btnSettings->click();
        QCOMPARE(offered, before); // the dialog shows the skin in force
        QCOMPARE(CurrentSkin(), skDarkOrange);
        QCOMPARE(w.SkinOfMenu(), skDarkOrange);
        QCOMPARE(IniValue(ini, u"options"_s, u"skin"_s), u"Dunkel-Orange"_s);
        QCOMPARE(w.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));

        // a new window over the same file starts in it
        kit.Window.reset();
        ApplySkin(skLight);
        kit.Window = std::make_unique<TFormMain>(kit.User, QStringList{}, ini);
        QCOMPARE(CurrentSkin(), skDarkOrange);
    }

    // Cancel changes nothing, not the skin and not the file, even with every entry changed.
    void cancelChangesNothing()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const QString ini = kit.Folder.FilePath(u"settings.ini"_s);
        w.SaveSettings();
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        const TSite *site = w.Site();
        const TAppSkin skin = CurrentSkin();
        Script(kit.User, [&](TSettingsForm &f) {
            f.FEdClient->setText(u"/anders/plink"_s);
            f.FEdSites->setText(kit.Folder.FilePath(u"anders"_s));
            f.FCbSave->setChecked(false);
            f.FCbSkin->setCurrentIndex(int(skDarkBlue));
        }, false);
        w.btnSettings->click();
        QCOMPARE(CurrentSkin(), skin);
        QCOMPARE(w.Site(), site);
        QVERIFY(w.SettingsFile().Settings().SavePasswords);
        QCOMPARE(w.SettingsFile().Settings().SitesDir, kit.SitesDir());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QVERIFY(!QFileInfo::exists(kit.Folder.FilePath(u"anders"_s)));
    }

    // An emptied plink field is stored as the default path.
    void emptyClientStoresTheDefault()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        const QString ini = kit.Folder.FilePath(u"settings.ini"_s);
        Script(kit.User, [](TSettingsForm &f) { f.FEdClient->setText(u"  "_s); });
        w.btnSettings->click();
        QCOMPARE(w.SettingsFile().Settings().SshClient, DefaultPlinkPath());
        QCOMPARE(IniValue(ini, u"ssh"_s, u"plink"_s), DefaultPlinkPath());
    }

    void refusedWhileBusy()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        w.edHost->setText(u"10.1.1.1"_s);
        auto release = std::make_shared<QSemaphore>();
        auto releaseOnExit = qScopeGuard([release] { release->release(); });
        w.RunAsync(u"Test"_s, [release] { release->acquire(); });
        QVERIFY(!w.btnSettings->isEnabled());
        QVERIFY(w.miSettings->isEnabled());
        Script(kit.User, [](TSettingsForm &f) { f.FCbSkin->setCurrentIndex(int(skLight)); });
        w.miSettings->trigger();
        QCOMPARE(kit.User.Messages, QStringList{u"error: Bitte warten, bis die laufende Switch-Aktion beendet ist."_s});
        QCOMPARE(kit.User.DialogScripts.size(), 1); // no dialog was shown
        QCOMPARE(CurrentSkin(), skDark);
        releaseOnExit.dismiss();
        release->release();
        QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 60000);
        QVERIFY(w.btnSettings->isEnabled());
        kit.User.DialogScripts.clear();
    }
};

TALMERO_TEST(TestFormMainSettings)
#include "tst_formmain_settings.moc"
