// Port editing through the window against the simulated stack: a CSV import and a bulk edit,
// "Vorschau" and "Anwenden" over real plink on 127.0.0.1, then the configuration read back
// from the switch holds exactly the planned values (the export before equals the one after).
#include "core/csvtext.h"
#include "core/portkeys.h"
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "windowkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

int ChangedRows(const TFormMain &W)
{
    int n = 0;
    for (const TPortRow &r : W.Plan().Rows())
        n += r.Changed() ? 1 : 0;
    return n;
}

} // namespace

class TestFormMainPortsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void csvAndBulkEditReachTheSwitch()
    {
        TSimOptions options;
        options.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
        options.User = u"super"_s;
        options.Password = u"Ports-Pw1"_s;
        START_SIM(sim, options);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(false);
        w.btnReadSwitch->click();
        QTRY_VERIFY_WITH_TIMEOUT(kit.Idle(), 120000);
        QVERIFY(w.State());

        // 1/1/5-6 into 30 and also tagged 99; 1/1/13-14 into 20; lag1 carries 10 and 20 only.
        kit.User.Files << kit.Folder.WriteFile(u"plan.csv"_s, u"port;untagged;tagged;name\n"
                                                              u"1/1/5-6;30;+99;Drucker\n"
                                                              u"1/1/13-14;20;-;\n"
                                                              u"lag1;;10,20;\n"_s);
        w.btnCsvImport->click();
        // The access points 1/1/21-22 into 99 with a name, by the bulk edit.
        w.edBulkPorts->setText(u"1/1/21-22"_s);
        w.cbBulkUntagged->setCurrentIndex(int(w.BulkIds().indexOf(99)) + 1);
        w.edBulkName->setText(u"AP Flur"_s);
        w.btnBulkApply->click();
        QCOMPARE(kit.User.Messages, QStringList{});
        QCOMPARE(ChangedRows(w), 7);
        const QStringList planned = w.Plan().PortCsvLines();

        w.btnPreview->click();
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        // lag1 loses VLANs 30 and 99 while access ports keep them and get them: the preview
        // warns, and "Anwenden" asks a second time.
        QCOMPARE(w.PendingWarnings(),
                 (QStringList{u"ACHTUNG: VLAN 30 wird vom Uplink lag1 entfernt, aber die Ports 1/1/5-6, 1/1/37-40 nutzen "
                              u"es noch."_s,
                              u"ACHTUNG: VLAN 99 wird vom Uplink lag1 entfernt, aber die Ports 1/1/5-6, 1/1/21-22, 1/1/48 "
                              u"nutzen es noch."_s,
                              u"ACHTUNG: VLAN 30 wird auf den Ports 1/1/5-6 geplant, aber kein Uplink des Stacks führt es."_s,
                              u"ACHTUNG: VLAN 99 wird auf den Ports 1/1/5-6, 1/1/21-22 geplant, aber kein Uplink des Stacks "
                              u"führt es."_s}));
        kit.User.ConfirmAnswers = {true, true};
        w.btnApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(kit.Idle(), 120000);
        QCOMPARE(kit.User.Messages.size(), 2); // the apply's two questions, no error
        QVERIFY(kit.User.Messages.first().startsWith(u"confirm: "_s));
        QVERIFY(kit.User.Messages.last().startsWith(u"confirm: Die Vorschau hat 4 Warnung(en) ergeben:"_s));

        // Read back from the switch: nothing left to change, and every planned value is current.
        QCOMPARE(ChangedRows(w), 0);
        QCOMPARE(w.Plan().PortCsvLines(), planned);
        QCOMPARE(w.State()->UntaggedOf(ParsePort(u"1/1/6"_s)), 30);
        QCOMPARE(w.State()->TaggedOf(ParsePort(u"1/1/6"_s)), (TVlanIds{20, 99}));
        QCOMPARE(w.State()->PortName(ParsePort(u"1/1/22"_s)), u"AP Flur"_s);
        QCOMPARE(w.State()->TaggedOf(ParsePort(u"lag1"_s)), (TVlanIds{10, 20}));
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
    }

    // The measured attack: port names whose DEL characters would erase "port-name ..." on the
    // switch's line and leave "no vlan 30", "write memory" or "disable" as commands of their
    // own. The import refuses the file; planned anyway (as a stored plan would bring them),
    // "Vorschau" refuses them; the switch is never touched.
    void hostileNamesChangeNothing()
    {
        TSimOptions options;
        options.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
        options.User = u"super"_s;
        options.Password = u"Ports-Pw1"_s;
        START_SIM(sim, options);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(true);
        w.btnReadSwitch->click();
        QTRY_VERIFY_WITH_TIMEOUT(kit.Idle(), 120000);
        QVERIFY(w.State());
        const QString before = sim.DumpConfig();
        QVERIFY(before.contains(u"vlan 30 "_s));
        const QString del(16, QChar(0x7F));
        const QStringList names{u"Kamera"_s + del + u"no vlan 30"_s, u"Kamera"_s + del + u"write memory"_s,
                                u"Uplink"_s + QString(12, QChar(0x7F)) + u"disable"_s};

        kit.User.Files << kit.Folder.WriteFile(u"hostile.csv"_s, u"port;untagged;tagged;name\n1/1/5;;;\""_s + names[0]
                                                                  + u"\"\n1/1/6;;;\""_s + names[1] + u"\"\n1/1/21;;;"_s
                                                                  + names[2] + u"\n"_s);
        w.btnCsvImport->click();
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY2(kit.User.Messages[0].startsWith(u"error: CSV: 3 Problem(e) in der Datei – nichts übernommen."_s),
                 qPrintable(kit.User.Messages[0]));
        QCOMPARE(ChangedRows(w), 0);

        QList<TPendingPort> stored;
        int i = 0;
        for (const QString &port : {u"1/1/5"_s, u"1/1/6"_s, u"1/1/21"_s}) {
            TPendingPort entry;
            entry.Port = ParsePort(port);
            entry.HasName = true;
            entry.Name = names[i++];
            stored.append(entry);
        }
        kit.Plans().Stored(stored, {});
        QCOMPARE(ChangedRows(w), 3);
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
        w.btnApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(kit.Idle(), 120000);
        QCOMPARE(kit.User.Messages.last(), u"info: Bitte zuerst \"Vorschau\" ausführen (nach jeder Änderung erneut)."_s);

        QCOMPARE(sim.DumpConfig(), before);
        QCOMPARE(sim.Writes(), 0);
        QVERIFY(!sim.DumpLog().join(u'\n').contains(u"configure terminal"_s));
    }
};

TALMERO_TEST(TestFormMainPortsE2E)
#include "tst_formmain_ports_e2e.moc"
