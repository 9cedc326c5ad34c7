// "Vorschau" and "Anwenden" of the main window over the two-unit fixture, without a switch:
// the preview's log and the commands it keeps, a preview with errors, the refusals of
// "Anwenden" without a valid preview, its confirmation, and a screenshot after a preview.
#include "runfolder.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/theme/appskin.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString NoPreview = u"info: Bitte zuerst \"Vorschau\" ausführen (nach jeder Änderung erneut)."_s;

// The change table's row as C's printf pads it (ASCII texts only).
QString PrintfRow(const char *Port, const char *Untagged, const char *Tagged, const char *Name)
{
    return QString::asprintf("%-10s %-36s %-44s %s", Port, Untagged, Tagged, Name);
}

// A renamed and a new VLAN, a port moved into the new VLAN, a port named; through the
// window's dialogs.
bool PlanSmallChange(TWindowKit &Kit)
{
    return Kit.PlanVlanName(20, u"Voice"_s) && Kit.PlanNewVlan(50, u"Kameras"_s) && Kit.PlanUntagged(P(1, 1, 4), 50)
        && Kit.PlanName(P(2, 1, 6), u"Kamera Hof"_s);
}

const QStringList SmallChangeCommands{
    u"vlan 50 name Kameras by port"_s, u"exit"_s,       u"vlan 20 name Voice"_s,       u"exit"_s,
    u"vlan 10"_s,                     u"no untagged ethe 1/1/4"_s, u"exit"_s,             u"vlan 50"_s,
    u"untagged ethe 1/1/4"_s,         u"exit"_s,        u"interface ethernet 2/1/6"_s, u"port-name Kamera Hof"_s,
    u"exit"_s};

// The log from the last "=== Vorschau ===" on, with the empty line before it.
QStringList PreviewLog(const TWindowKit &Kit)
{
    const QStringList log = Kit.LogLines();
    const qsizetype at = log.lastIndexOf(u"=== Vorschau ==="_s);
    return at < 1 ? QStringList() : log.mid(at - 1);
}

} // namespace

class TestFormMainApply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void previewLogsPlanAndKeepsCommands()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(w.btnPreview->isEnabled());
        QVERIFY(w.btnApply->isEnabled());
        QVERIFY(PlanSmallChange(kit));
        QTest::mouseClick(w.btnPreview, Qt::LeftButton);
        QCOMPARE(kit.User.Messages, QStringList());

        QStringList expected{QString(),
                             u"=== Vorschau ==="_s,
                             u"VLAN-Änderungen:"_s,
                             u"  VLAN 20    umbenennen     Voice"_s,
                             u"  VLAN 50    neu            Kameras"_s,
                             QString(),
                             PrintfRow("Port", "Untagged", "Tagged", "Name"),
                             QString(110, u'-'),
                             PrintfRow("1/1/4", "10 (Clients) -> 50 (Kameras)", "20", ""),
                             PrintfRow("2/1/6", "1 (DEFAULT-VLAN)", "", "\"\" -> \"Kamera Hof\""),
                             QString(),
                             u"Befehle (configure terminal):"_s};
        for (const QString &c : SmallChangeCommands)
            expected << u"  "_s + c;
        // The new VLAN 50 goes to an access port, and no uplink of the stack carries it.
        expected << QString()
                 << u"ACHTUNG: VLAN 50 wird auf den Ports 1/1/4 geplant, aber kein Uplink des Stacks führt es."_s;
        expected << u"2 VLAN-Änderungen, 2 Ports, 13 Befehle. Mit \"Anwenden\" ausführen."_s;
        QCOMPARE(PreviewLog(kit), expected);
        QCOMPARE(w.Plan().PendingCommands(), SmallChangeCommands);
        // The preview changes no plan and does not touch the shown state.
        QCOMPARE(kit.Row(P(1, 1, 4)).SollU, 50);
        QCOMPARE(w.State()->UntaggedOf(P(1, 1, 4)), 10);
    }

    void previewWithoutPlansHasNothingToDo()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.btnPreview->click();
        QCOMPARE(PreviewLog(kit),
                 (QStringList{QString(), u"=== Vorschau ==="_s, u"Keine Port-Änderungen."_s,
                              u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s}));
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
        QCOMPARE(kit.User.Messages, QStringList());
    }

    // Errors are logged and shown; the preview before them is void.
    void previewWithErrorsLeavesNothingToApply()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(PlanSmallChange(kit));
        w.btnPreview->click();
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        // Plans stored in the site that name VLANs the stack does not have.
        kit.PlanStored({TPendingPort{P(1, 1, 5), true, 77, {20}, false, {}},
                        TPendingPort{P(1, 1, 6), true, 10, {88}, false, {}}},
                       {});
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
        QCOMPARE(kit.User.Messages, QStringList{u"error: Die Vorschau enthält Fehler - siehe Protokoll."_s});
        const QStringList log = PreviewLog(kit);
        QCOMPARE(log.last(), u"FEHLER: VLAN(s) existieren nicht: 77 88 - bitte in der VLAN-Verwaltung anlegen"_s);
        QVERIFY(!log.contains(u"Befehle (configure terminal):"_s));

        kit.User.Messages.clear();
        w.btnApply->click();
        QCOMPARE(kit.User.Messages, QStringList{NoPreview});
        QVERIFY(!w.Busy());
    }

    // "Anwenden" needs a preview of exactly the plans shown; nothing connects otherwise.
    void applyRefusedWithoutValidPreview_data()
    {
        QTest::addColumn<int>("step"); // what happens after showing the configuration
        QTest::newRow("no preview") << 0;
        QTest::newRow("port edited after the preview") << 1;
        QTest::newRow("VLAN plan edited after the preview") << 2;
        QTest::newRow("configuration shown again after the preview") << 3;
        QTest::newRow("preview found nothing to do") << 4;
    }
    void applyRefusedWithoutValidPreview()
    {
        QFETCH(int, step);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.edHost->setText(u"10.0.0.1"_s);
        w.edPassword->setText(u"geheim"_s);
        if (step != 4)
            QVERIFY(PlanSmallChange(kit));
        if (step > 0) {
            w.btnPreview->click();
            QCOMPARE(w.Plan().PendingCommands().isEmpty(), step == 4);
        }
        if (step == 1) {
            QVERIFY(kit.PlanName(P(1, 1, 7), u"neu"_s));
        } else if (step == 2) {
            QVERIFY(kit.PlanVlanName(30, u"Server"_s));
        } else if (step == 3) {
            w.ShowState(TWindowKit::FixtureState(), u"Testdaten"_s, true); // as a re-read does
            QCOMPARE(kit.Row(P(1, 1, 4)).SollU, 50);                      // the plans stay
        }
        kit.User.Messages.clear();
        const QString logBefore = w.LogView->toPlainText();
        w.btnApply->click();
        QCOMPARE(kit.User.Messages, QStringList{NoPreview});
        QVERIFY(!w.Busy());
        QCOMPARE(w.LogView->toPlainText(), logBefore);
    }

    // The confirmation names the count, the host and whether "write memory" follows; No stops.
    void applyAsksFirst_data()
    {
        QTest::addColumn<bool>("writeMem");
        QTest::addColumn<QString>("question");
        // The small change plans the new VLAN 50 where no uplink carries it: the preview's warning follows.
        const QString warnings = u"\r\n\r\nWarnungen der Vorschau:\r\n  • ACHTUNG: VLAN 50 wird auf den Ports 1/1/4 "
                                 u"geplant, aber kein Uplink des Stacks führt es."_s;
        QTest::newRow("with write memory")
            << true
            << u"confirm: 13 Befehle auf 10.0.0.1 ausführen?\r\nAnschließend wird gespeichert (write memory)."_s + warnings;
        QTest::newRow("without write memory")
            << false << u"confirm: 13 Befehle auf 10.0.0.1 ausführen?\r\nEs wird NICHT gespeichert."_s + warnings;
    }
    void applyAsksFirst()
    {
        QFETCH(bool, writeMem);
        QFETCH(QString, question);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.edHost->setText(u" 10.0.0.1 "_s);
        w.edPassword->setText(u"geheim"_s);
        w.cbWriteMem->setChecked(writeMem);
        QVERIFY(PlanSmallChange(kit));
        w.btnPreview->click();
        kit.User.ConfirmAnswers = {false};
        w.btnApply->click();
        QCOMPARE(kit.User.Messages, QStringList{question});
        QVERIFY(!w.Busy());
        QVERIFY(!kit.LogLines().contains(u"=== Anwenden auf 10.0.0.1 ==="_s));
        QCOMPARE(w.Plan().PendingCommands(), SmallChangeCommands); // the preview stays valid
    }

    void applyNeedsAddressAndPassword()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QVERIFY(PlanSmallChange(kit));
        w.btnPreview->click();
        w.btnApply->click();
        QCOMPARE(kit.User.Messages, QStringList{u"error: Bitte die IP des Stacks (Active Controller) eingeben."_s});
        kit.User.Messages.clear();
        w.edHost->setText(u"10.0.0.1"_s);
        w.btnApply->click();
        QCOMPARE(kit.User.Messages, QStringList{u"error: Bitte das Passwort eingeben."_s});
        QVERIFY(!w.Busy());
    }

    // The window after a preview, its log showing the commands, in the dark skin.
    void screenshotAfterPreview()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.SetSkin(skDark);
        QVERIFY(PlanSmallChange(kit));
        w.btnPreview->click();
        w.resize(1300, 860);
        w.show();
        const QString folder = KelmarTest::ScreenshotFolder();
        const QPixmap shot = w.grab();
        QCOMPARE(shot.size(), w.size());
        const QString file = folder + u"/talmero-preview-dark.png"_s;
        QVERIFY2(shot.save(file), qPrintable(file));
        // The log ends with the preview's summary, scrolled into view.
        QCOMPARE(kit.LogLines().last(), u"2 VLAN-Änderungen, 2 Ports, 13 Befehle. Mit \"Anwenden\" ausführen."_s);
    }
};

TALMERO_TEST(TestFormMainApply)
#include "tst_formmain_apply.moc"
