// The settings dialog on real widgets (offscreen): what it shows, its refusal, the default
// plink path for an empty field, the choosers, Cancel, and screenshots of both pages.
#include "runfolder.h"
#include "scripteduser.h"
#include "settings/secrets.h"
#include "shotchecks.h"
#include "ssh/plinksession.h"
#include "testregistry.h"
#include "ui/dialogs/settingsform.h"
#include "ui/theme/appskin.h"

#include <QCheckBox>
#include <QMap>
#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Builds the record that the tests both pass in and compare against. Each call returns a new,
// equal value, so a test can change its own copy and still ask Sample() for the starting values.
TAppSettings Sample()
{
    TAppSettings s;
    s.SshClient = u"/opt/putty/plink"_s;
    s.SavePasswords = true;
    s.Skin = skDarkOrange;
    s.SitesDir = u"/srv/standorte"_s;
    s.UplinkMacCount = 35;
    s.ParallelSessions = 6;
    return s;
}

const QString IniName = u"/home/admin/.config/KelmarConfig/settings.ini"_s;

// The scripts receive a plain QDialog, and this cast gives them the form's fields. The cast is
// unchecked, so it is valid only in scripts run for ShowSettingsDialog, where the open dialog is a
// TSettingsForm.
TSettingsForm &Form(QDialog &Dialog)
{
    return static_cast<TSettingsForm &>(Dialog);
}

} // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once after the last test function. A failed check in screenshots() returns at once and
    // can leave the dark skin applied to the whole application, so the light one is set again
    // here.
    void cleanupTestCase() { ApplySkin(skLight); }

    void buildShowsTheRecord()
    {
        TScriptedUser user;
        TSettingsForm form(user);
        form.Build(Sample(), IniName, spDisplay);
        QCOMPARE(form.windowTitle(), u"Einstellungen"_s);
        QCOMPARE(form.size(), QSize(720, 600));
        QCOMPARE(form.minimumSize(), form.maximumSize()); // not resizable
        QCOMPARE(form.Tabs->count(), 2);
        QCOMPARE(form.Tabs->tabText(0), u"Verbindung"_s);
        QCOMPARE(form.Tabs->tabText(1), u"Darstellung"_s);
        // The page argument picks the tab: spDisplay gives index 1, and spConnection gives index 0
        // in the second Build below.
        QCOMPARE(form.Tabs->currentIndex(), 1);
        QCOMPARE(form.FEdClient->text(), u"/opt/putty/plink"_s);
        QCOMPARE(form.FEdSites->text(), u"/srv/standorte"_s);
        QVERIFY(form.FCbSave->isChecked());
        QCOMPARE(form.FCbAgent->text(), u"SSH-Agent verwenden"_s);
        QVERIFY(!form.FCbAgent->isChecked()); // off unless turned on
        QCOMPARE(form.FCbSkin->count(), 4);
        // The numeric value of a skin is also its row in the combo box. Other tests rely on this
        // when they select a skin with setCurrentIndex(int(...)), so the rows must keep the order
        // of the enum.
        for (TAppSkin skin : AllSkins)
            QCOMPARE(form.FCbSkin->itemText(int(skin)), SkinCaption(skin));
        QCOMPARE(form.FCbSkin->currentText(), u"Dunkel – orange Akzente"_s);
        QCOMPARE(form.FSpUplinkMacs->value(), 35);
        QCOMPARE(form.FSpParallel->value(), 6);
        QCOMPARE(form.FSpParallel->minimum(), 1);
        QCOMPARE(form.FSpParallel->maximum(), 16);
        QVERIFY(form.BtnOk->isDefault());
        QCOMPARE(form.LblFile->toolTip(), u"Gespeichert in: "_s + IniName);

        // A second Build on the same form must switch the page again: the tab goes from 1 back to
        // 0.
        form.Build(Sample(), IniName, spConnection);
        QCOMPARE(form.Tabs->currentIndex(), 0);
    }

    // The stored-password hint names what really protects the passwords on this platform.
    void passwordHintTellsTheTruth()
    {
        TScriptedUser user;
        TSettingsForm form(user);
        form.Build(Sample(), IniName, spConnection);
        const QString hint = form.LblPasswordHint->text();
        QCOMPARE(hint, u"Gespeichert "_s + SecretProtectionDescription()
                           + u". Ohne Haken werden gespeicherte Passwörter gelöscht."_s);
#ifdef Q_OS_WIN
        QVERIFY(hint.contains(u"Windows-DPAPI"_s));
#else
        QVERIFY(!hint.contains(u"DPAPI"_s));
        // Off Windows the hint has to contain the name of the key file belonging to this settings
        // file; the check takes the name without its folder.
        QVERIFY(hint.contains(QFileInfo(SecretKeyFileName(IniName)).fileName()));
#endif
    }

    // A long settings path is shortened on its one line, never cut without a mark.
    void longFileNameIsShortened()
    {
        TScriptedUser user;
        TSettingsForm form(user);
        // 6 + 300 + 13 = 319 characters, far too long for one line of a form 720 pixels wide.
        const QString longName = u"/home/"_s + QString(300, u'x') + u"/settings.ini"_s;
        form.Build(Sample(), longName, spConnection);
        QVERIFY(form.LblFile->text().contains(u'…'));
        // Measured with the label's own font, so the check holds whichever font the platform
        // supplies.
        QVERIFY(form.LblFile->fontMetrics().horizontalAdvance(form.LblFile->text()) <= form.LblFile->width());
        QVERIFY(form.LblFile->text().startsWith(u"Gespeichert"_s));
        // The tooltip keeps the whole path, so the shortening loses nothing for the user.
        QCOMPARE(form.LblFile->toolTip(), u"Gespeichert in: "_s + longName);
    }

    void okRefusesAnEmptyFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << u"   "_s;
    }
    // Presses OK with an unusable folder and checks that the dialog stays open, says why, and
    // leaves the caller's record alone.
    void okRefusesAnEmptyFolder()
    {
        QFETCH(QString, folder);
        TScriptedUser user;
        TAppSettings s = Sample();
        // The script is only queued here; it runs while ShowSettingsDialog has the dialog open.
        // Capturing by reference works because that call ends before the locals go. A failed
        // QCOMPARE inside leaves just the lambda, so the checks after the call still run.
        user.DialogScripts << [&](QDialog &d) {
            TSettingsForm &f = Form(d);
            f.FEdSites->setText(folder);
            // Emptied to show the order of work in OK: if the default path were filled in before
            // the folder is checked, this field would no longer be empty after the click.
            f.FEdClient->clear();
            f.FCbSave->setChecked(false);
            f.BtnOk->click();
            // still open, entries as typed, the plink field not yet filled in
            QCOMPARE(f.result(), int(QDialog::Rejected));
            QCOMPARE(f.FEdSites->text(), folder);
            QCOMPARE(f.FEdClient->text(), QString());
            QVERIFY(!f.FCbSave->isChecked());
        };
        // The script returns without accepting the dialog, so the call reports false.
        QVERIFY(!ShowSettingsDialog(user, s, IniName, spConnection));
        QCOMPARE(user.Messages, (QStringList{u"dialog: Einstellungen"_s,
                                             u"info: Bitte einen Ordner für die Standort-Dateien angeben."_s}));
        // The form held an empty client and a cleared check box at that point, so equal values
        // here prove that nothing is copied into the record before the folder passes.
        QCOMPARE(s.SitesDir, Sample().SitesDir);
        QCOMPARE(s.SshClient, Sample().SshClient);
        QVERIFY(s.SavePasswords);
    }

    void okCollectsTrimmedEntries_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("expectedClient");
        QTest::newRow("path kept, trimmed") << u"  /usr/local/bin/plink "_s << u"/usr/local/bin/plink"_s;
        QTest::newRow("empty gives the default") << QString() << DefaultPlinkPath();
        QTest::newRow("blanks give the default") << u"   "_s << DefaultPlinkPath();
    }
    void okCollectsTrimmedEntries()
    {
        QFETCH(QString, client);
        QFETCH(QString, expectedClient);
        // Guards the two default rows: with an empty default path they would pass even if OK
        // filled in nothing.
        QVERIFY(!DefaultPlinkPath().isEmpty());
        TScriptedUser user;
        TAppSettings s = Sample();
        user.DialogScripts << [&](QDialog &d) {
            TSettingsForm &f = Form(d);
            f.FEdClient->setText(client);
            // Only the outer blanks may go. The slash at the end stays, as the comparison after
            // the call expects.
            f.FEdSites->setText(u" /mnt/netz/standorte/ "_s);
            f.FCbSave->setChecked(false);
            f.FCbAgent->setChecked(true);
            f.FCbSkin->setCurrentIndex(int(skLight));
            f.FSpUplinkMacs->setValue(8);
            f.FSpParallel->setValue(16);
            // Enter takes the OK path like a click on "OK"
            f.show();
            // The line edit passes Return on to QDialog, which clicks the default button only if
            // that button is visible. Without the show() before it, the key would do nothing.
            QTest::keyClick(f.FEdSites, Qt::Key_Return);
        };
        QVERIFY(ShowSettingsDialog(user, s, IniName, spConnection));
        // The opening of the dialog is the sole entry, so OK raised no message.
        QCOMPARE(user.Messages, QStringList{u"dialog: Einstellungen"_s});
        QCOMPARE(s.SshClient, expectedClient);
        QCOMPARE(s.SitesDir, u"/mnt/netz/standorte/"_s);
        QVERIFY(!s.SavePasswords);
        QVERIFY(s.UseAgent);
        QCOMPARE(s.Skin, skLight);
        QCOMPARE(s.UplinkMacCount, 8);
        QCOMPARE(s.ParallelSessions, 16);
    }

    // Cancel and Escape leave the record as it was, the skin included.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, escape);
        TScriptedUser user;
        TAppSettings s = Sample();
        // Every entry is given a value different from Sample(), so a single one leaking into the
        // record would fail a comparison below.
        user.DialogScripts << [&](QDialog &d) {
            TSettingsForm &f = Form(d);
            f.FEdClient->setText(u"/tmp/anders"_s);
            f.FEdSites->setText(u"/tmp/woanders"_s);
            f.FCbSave->setChecked(false);
            f.FCbAgent->setChecked(true);
            f.FCbSkin->setCurrentIndex(int(skDarkBlue));
            f.show();
            if (escape)
                QTest::keyClick(&f, Qt::Key_Escape);
            else
                f.BtnCancel->click();
        };
        QVERIFY(!ShowSettingsDialog(user, s, IniName, spConnection));
        QCOMPARE(s.SshClient, Sample().SshClient);
        QCOMPARE(s.SitesDir, Sample().SitesDir);
        QCOMPARE(s.SavePasswords, Sample().SavePasswords);
        QVERIFY(!s.UseAgent);
        QCOMPARE(s.Skin, Sample().Skin);
        QCOMPARE(user.Messages, QStringList{u"dialog: Einstellungen"_s});
    }

    // "..." fills the field with the choice; a cancelled chooser leaves it; "Standard" puts the default.
    void choosersAndDefault()
    {
        TScriptedUser user;
        TSettingsForm form(user);
        form.Build(Sample(), IniName, spConnection);
        // Answers for the choosers, taken in order, one for each click; file and folder choosers
        // share the list. An empty string plays the cancelled chooser.
        user.Files = {u"/usr/bin/plink"_s, QString(), u"/srv/neu"_s, QString()};
        form.BtnClient->click();
        QCOMPARE(form.FEdClient->text(), u"/usr/bin/plink"_s);
        form.BtnClient->click();
        QCOMPARE(form.FEdClient->text(), u"/usr/bin/plink"_s);
        form.BtnFolder->click();
        QCOMPARE(form.FEdSites->text(), u"/srv/neu"_s);
        form.BtnFolder->click();
        QCOMPARE(form.FEdSites->text(), u"/srv/neu"_s);
        // Four clicks used four answers, so the cancelled ones did open a chooser too.
        QVERIFY(user.Files.isEmpty());
        form.FEdClient->setText(u"/irgendwo/plink"_s);
        form.BtnDefault->click();
        QCOMPARE(form.FEdClient->text(), DefaultPlinkPath());
    }

    // Outside Windows the form names the client "plink" and the light skin plain "Hell".
    void namesOfThisSystem()
    {
        TScriptedUser user;
        TSettingsForm form(user);
        form.Build(Sample(), IniName, spConnection);
        QStringList labels;
        // The search goes through all levels, so it covers the labels on both tabs, including the
        // page not in front.
        for (const QLabel *label : form.findChildren<QLabel *>())
            labels << label->text();
        QStringList skins;
        for (int i = 0; i < form.FCbSkin->count(); ++i)
            skins << form.FCbSkin->itemText(i);
#ifdef Q_OS_WIN
        QVERIFY2(labels.contains(u"plink.exe:"_s), qPrintable(labels.join(u" | "_s)));
        QVERIFY(skins.contains(u"Hell (Windows)"_s));
#else
        QVERIFY2(labels.contains(u"plink:"_s), qPrintable(labels.join(u" | "_s)));
        // filter() looks for the text inside each label, while contains() above wants a whole
        // label. This way the Windows name is also found within a longer sentence.
        QVERIFY(labels.filter(u"plink.exe"_s).isEmpty());
        QVERIFY2(skins.contains(u"Hell"_s), qPrintable(skins.join(u" | "_s)));
        QVERIFY(skins.filter(u"Windows"_s).isEmpty());
#endif
    }

    void screenshots()
    {
        const QString folder = KelmarTest::ScreenshotFolder();
        // Holds the lightness of the lighter page for each skin. If the dark skin's value is below
        // 0.4, both of its pages are. A dark value of 0.25 needs more than 0.55 in the light skin.
        QMap<TAppSkin, double> lightness;
        for (TAppSkin skin : {skDark, skLight}) {
            ApplySkin(skin);
            QCOMPARE(CurrentSkin(), skin);
            TScriptedUser user;
            TSettingsForm form(user);
            TAppSettings s = Sample();
            // Keeps the skin named in the combo box the same as the one the picture is drawn in.
            s.Skin = skin;
            s.SshClient = DefaultPlinkPath();
            form.Build(s, IniName, spConnection);
            form.show();
            for (TSettingsPage page : {spConnection, spDisplay}) {
                form.Tabs->setCurrentIndex(page == spDisplay ? 1 : 0);
                const QPixmap shot = form.grab();
                // grab() returns device pixels, so this size holds only at a device pixel ratio of
                // 1.
                QCOMPARE(shot.size(), QSize(720, 600));
                lightness[skin] = std::max(lightness.value(skin), MeanLightness(shot.toImage()));
                // Page and skin are both part of the name, so the four pictures don't overwrite
                // each other.
                const QString file = folder + u"/einstellungen-"_s
                    + (page == spDisplay ? u"darstellung-"_s : u"verbindung-"_s) + SkinName(skin) + u".png"_s;
                QVERIFY2(shot.save(file), qPrintable(file));
            }
        }
        // Both pages are dark in the dark skin, and clearly darker than in the light one.
        QVERIFY2(lightness[skDark] < 0.4 && lightness[skDark] + 0.3 < lightness[skLight],
                 qPrintable(u"%1 / %2"_s.arg(lightness[skDark]).arg(lightness[skLight])));
    }
};

TALMERO_TEST(TestSettingsForm)
#include "tst_settingsform.moc"
