// The devices view of the window over the two-unit fixture: devices at the selected port and
// its refusals, the search with wrap-around, restart after an edit and the unit filter, and the
// device list export as written to disk.
#include "runfolder.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include "ui/theme/appskin.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

QString LastLog(const TWindowKit &Kit)
{
    const QStringList lines = Kit.LogLines();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].trimmed().isEmpty())
            return lines[i];
    }
    return {};
}

// Enter in the search field, as the user does it.
void Search(TWindowKit &Kit, const QString &Text)
{
    if (Kit.Window->edDevSearch->text() != Text)
        Kit.Window->edDevSearch->setText(Text);
    QTest::keyClick(Kit.Window->edDevSearch, Qt::Key_Return);
}

} // namespace

class TestFormMainDevicesView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchContinuesWrapsAndRestartsAfterEdit()
    {
        TWindowKit kit;
        kit.ShowFixture();
        // "10.10.0" is an incomplete IP address: the ARP rows of 1/1/2 and 1/1/3 both hold it.
        Search(kit, u"10.10.0"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 1, 2));
        QVERIFY2(LastLog(kit).endsWith(u"Gefunden: 0024.a8f0.1b22 / 10.10.0.21 an Port 1/1/2"_s), qPrintable(LastLog(kit)));
        Search(kit, u"10.10.0"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 1, 3));
        Search(kit, u"10.10.0"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 1, 2)); // wrapped around
        Search(kit, u"10.10.0"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 1, 3));
        // An edit of the field starts the next search at the first port again.
        kit.Window->edDevSearch->setText(u"10.10."_s);
        kit.Window->edDevSearch->setText(u"10.10.0"_s);
        QCOMPARE(kit.Window->SearchFrom(), 0);
        Search(kit, u"10.10.0"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 1, 2));
    }

    void searchSwitchesUnitFilterAndTab()
    {
        TWindowKit kit;
        kit.ShowFixture();
        kit.Window->SetUnitFilter(1);
        kit.Window->Tabs->setCurrentWidget(kit.Window->TabVlans);
        Search(kit, u"00:e0:4c:68:00:01"_s);
        QCOMPARE(kit.Window->UnitFilter(), 2);
        QCOMPARE(kit.Window->Tabs->currentWidget(), kit.Window->TabPorts);
        QCOMPARE(kit.Window->SelectedPort(), P(2, 1, 1));
        // A LAG found while unit 2 is shown switches to the LAG entry of the unit list.
        Search(kit, u"core-sw"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 2, 1));
        QCOMPARE(kit.Window->UnitFilter(), 1);
    }

    void searchWithoutHitKeepsSelection()
    {
        TWindowKit kit;
        kit.ShowFixture();
        kit.Window->SelectPort(P(1, 1, 9));
        Search(kit, u"10.10.0.99"_s);
        QCOMPARE(kit.Window->SelectedPort(), P(1, 1, 9));
        QVERIFY2(LastLog(kit).contains(u"\"10.10.0.99\" an keinem Port gefunden (Stand "_s), qPrintable(LastLog(kit)));
        // Without device data the message says so; port names are still searched.
        TWindowKit bare;
        bare.ShowFixture(true, false);
        Search(bare, u"nirgends"_s);
        QVERIFY2(LastLog(bare).endsWith(u"\"nirgends\" nicht gefunden – Geräte-Daten fehlen noch (\"Status + Geräte abfragen\")."_s),
                 qPrintable(LastLog(bare)));
        Search(bare, u"SRV-01"_s);
        QCOMPARE(bare.Window->SelectedPort(), P(1, 1, 9));
        QVERIFY(LastLog(bare).endsWith(u"Gefunden: Port-Name „srv-01“ an Port 1/1/9"_s));
    }

    void searchMenuItemFocusesField()
    {
        TWindowKit kit;
        kit.ShowFixture();
        kit.Window->show();
        kit.Window->Tabs->setCurrentWidget(kit.Window->TabGroups);
        kit.Window->edDevSearch->setText(u"abc"_s);
        kit.Window->miDeviceSearch->trigger();
        QCOMPARE(kit.Window->Tabs->currentWidget(), kit.Window->TabPorts);
        QCOMPARE(kit.Window->edDevSearch->selectedText(), u"abc"_s);
    }

    void devicesAtPortRefusals()
    {
        TWindowKit kit;
        kit.Window->miDevicesAtPort->trigger();
        QCOMPARE(kit.User.Messages.last(), u"error: Zuerst die Konfiguration vom Switch lesen oder eine Config-Datei laden."_s);
        kit.ShowFixture();
        kit.Window->PortGrid->clearSelection();
        kit.Window->miDevicesAtPort->trigger();
        QCOMPARE(kit.User.Messages.last(),
                 u"error: Bitte zuerst einen Port in der Tabelle (oder in der Frontansicht) wählen."_s);
        // A port the switch knows nothing about: the information box with the port's name.
        kit.Window->SelectPort(P(2, 1, 5));
        kit.Window->miDevicesAtPort->trigger();
        QCOMPARE(kit.User.Messages.last(),
                 u"info: Port 2/1/5  „Drucker 2“:\r\n\r\nDer Switch kennt an diesem Port keine MAC-Adresse und keinen LLDP-Nachbarn."_s);

        TWindowKit bare;
        bare.ShowFixture(true, false);
        bare.Window->SelectPort(P(1, 1, 2));
        bare.Window->miDevicesAtPort->trigger();
        QCOMPARE(bare.User.Messages.last(),
                 u"error: Noch keine Geräte-Daten – \"Status + Geräte abfragen\" (oder \"Vom Switch lesen\")."_s);
    }

    // The details of a port with devices open in the text viewer: title, caption with the
    // port name and the data time, the devices and the ARP hint; a screenshot in the dark skin.
    void devicesAtPortShowsDetails()
    {
        TWindowKit kit;
        kit.ShowFixture();
        kit.Window->Stack()->DevicesTime = EncodeDateTime(2026, 12, 1, 9, 5);
        kit.Window->SelectPort(P(1, 1, 9));
        QString title, caption, text;
        kit.User.DialogScripts << [&](QDialog &Dialog) {
            title = Dialog.windowTitle();
            caption = Dialog.findChild<QLabel *>(u"lblCaption"_s)->text();
            text = Dialog.findChild<QPlainTextEdit *>(u"memoText"_s)->toPlainText();
            ApplySkin(skDark);
            Dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
            const QString folder = KelmarTest::ScreenshotFolder();
            QVERIFY(Dialog.grab().save(folder + u"/devices-at-port-dark.png"_s));
            ApplySkin(skLight);
            Dialog.reject();
        };
        kit.Window->btnDevicesAtPort->click();
        QVERIFY(kit.User.DialogScripts.isEmpty());
        QCOMPARE(title, u"Geräte an 1/1/9"_s);
        QCOMPARE(caption, u"Port 1/1/9  „srv-01“  –  Stand 01.12.2026 09:05"_s);
        QVERIFY2(text.contains(u"0050.5688.aa01"_s) && text.contains(u"0050.5688.aa02"_s) && text.contains(u"10.30.0.101"_s),
                 qPrintable(text));
        QVERIFY(text.endsWith(u"\n\nHinweis: Die IP kommt aus der ARP-Tabelle des Switches. Sie ist nur für Netze bekannt, in denen\n"
                              u"der Switch selbst eine Adresse hat (Management-VLAN bzw. VEs auf einem Layer-3-Switch)."_s));
    }

    void exportWritesDeviceList()
    {
        TWindowKit kit;
        kit.ShowFixture();
        const QString file = kit.Folder.FilePath(u"liste"_s);
        kit.User.Files << file;
        kit.Window->miDeviceExport->trigger();
        QFile f(file + u".csv"_s);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(kit.User.Messages.join(u'\n')));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        const QStringList expected{
            u"port;port-name;vlan;mac;ip;lldp-name;lldp-beschreibung;lldp-management-ip"_s,
            u"1/1/2;;10;00:24:a8:f0:1b:22;10.10.0.21;AP-Empfang;;10.10.0.21"_s,
            u"1/1/3;;10;d4:c1:9e:8f:11:08;10.10.0.3;;;"_s,
            u"1/1/9;srv-01;30;00:50:56:88:aa:01;10.30.0.101;;;"_s,
            u"1/1/9;srv-01;30;00:50:56:88:aa:02;;;;"_s,
            u"1/2/1;;;;;core-sw;;10.99.0.1"_s, // LLDP only: vlan, mac and ip empty
            u"2/1/1;;10;00:e0:4c:68:00:01;;;;"_s,
            u"lag1;Core Uplink;99;60:9c:9f:31:af:e0;;;;"_s,
            QString()};
        QCOMPARE(lines, expected);
        QVERIFY(kit.LogLines().join(u'\n').contains(u"Geräteliste exportiert: "_s + file + u".csv"_s));

        // Nothing known: refused before any file is asked for.
        TWindowKit bare;
        bare.ShowFixture(true, false);
        bare.Window->miDeviceExport->trigger();
        QCOMPARE(bare.User.Messages, QStringList{u"error: Keine Geräte-Daten – zuerst \"Status + Geräte abfragen\"."_s});
    }

#ifndef _WIN32 // the file size limit is POSIX's
    // A write that fails half-way (here the process's file size limit, as a full disk would)
    // leaves the list exported before as it was, not a truncated one, and no stray file.
    void failedExportKeepsTheOldList()
    {
        TWindowKit kit;
        kit.ShowFixture();
        QVERIFY(QDir().mkpath(kit.Folder.FilePath(u"export"_s)));
        const QString file = kit.Folder.WriteFile(u"export/liste.csv"_s, u"alte Liste\n"_s);
        kit.User.Files << file;
        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto restore = qScopeGuard([before] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        struct rlimit small = before;
        small.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        kit.Window->miDeviceExport->trigger();
        ::setrlimit(RLIMIT_FSIZE, &before);
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY2(kit.User.Messages[0].startsWith(u"error: Datei \""_s + file + u"\" kann nicht geschrieben werden"_s),
                 qPrintable(kit.User.Messages[0]));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alte Liste\n"));
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{u"liste.csv"_s});
    }
#endif
};

TALMERO_TEST(TestFormMainDevicesView)
#include "tst_formmain_devicesview.moc"
