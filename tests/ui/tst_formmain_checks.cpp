// The checks before an apply in the window, without a switch: uplinks in the port table (column
// and hover text, following the threshold of the settings), a unit the port status lacks in
// the front view and in "Vorschau", and the warnings of the all-stacks preview with their
// second confirmation.
#include "runfolder.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/models/porttablemodel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Reads a cell the way a view does, through the model's index and a role, so the tests check what
// the table shows and not the data behind it. Callers pass Qt::ToolTipRole for the hover text.
QVariant Data(TFormMain &W, TPortKey Port, int Column, int Role = Qt::DisplayRole)
{
    // The row is looked up anew on each call, so a refresh of the grid between two calls does no
    // harm.
    const int row = W.PortModel()->TableRowOf(W.FindOrAddRow(Port));
    return W.PortModel()->index(row, Column).data(Role);
}

const QString ManagementWarning = u"ACHTUNG: VLAN 99 trägt die Adresse des Stacks (ve 99: 10.99.0.2) – es vom Uplink "
                                  u"lag1 zu entfernen kann die Verbindung zum Stack trennen."_s;
const QString StillUsedWarning =
    u"ACHTUNG: VLAN 99 wird vom Uplink lag1 entfernt, aber die Ports 1/1/24, 2/1/12 nutzen es noch."_s;

} // namespace

class TestFormMainChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uplinksInThePortTable()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        QCOMPARE(PortColumnDef(pcUplink).Header, u"Uplink"_s);
        QCOMPARE(Data(w, Lag(1), pcUplink).toString(), u"LAG"_s);
        QCOMPARE(Data(w, P(1, 2, 1), pcUplink).toString(), u"Mitglied von lag1"_s);
        // The hover names every piece of evidence, the LAG's own and its members'.
        QCOMPARE(Data(w, Lag(1), pcPort, Qt::ToolTipRole).toString(),
                 u"Uplink – LAG\ntagged in 4 von 4 VLANs\nPortname „Core Uplink“\n1/2/1: LLDP: core-sw (bridge, router)"_s);
        QCOMPARE(Data(w, P(2, 2, 1), pcSollU, Qt::ToolTipRole).toString(), u"Uplink – Mitglied von lag1"_s);
        // The access point at 1/1/2 announces "bridge, WLAN access point": an end device.
        QCOMPARE(Data(w, P(1, 1, 2), pcUplink).toString(), QString());
        QVERIFY(!Data(w, P(1, 1, 2), pcPort, Qt::ToolTipRole).isValid());
        QCOMPARE(w.Uplinks().keys(), (QList<TPortKey>{P(1, 2, 1), P(2, 2, 1), Lag(1)}));

        // Two addresses at 1/1/9: an uplink once the threshold of the settings is one.
        QCOMPARE(Data(w, P(1, 1, 9), pcUplink).toString(), QString());
        w.SettingsFile().Settings().UplinkMacCount = 1;
        w.RefreshPortGrid();
        QCOMPARE(Data(w, P(1, 1, 9), pcUplink).toString(), u"2 MAC-Adressen"_s);
        QCOMPARE(Data(w, P(1, 1, 9), pcIp, Qt::ToolTipRole).toString(), u"Uplink – 2 MAC-Adressen"_s);
    }

    void unreachableUnitIsRefused()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        // The configuration names unit 3, the port status lists none of its ports.
        w.SetUnitFilter(3);
        QCOMPARE(w.FFace->Status(), u"nicht erreichbar"_s);
        w.SetUnitFilter(1);
        QVERIFY(w.FFace->Status().startsWith(u"Status "_s));

        // One plan on the missing unit and one that is fine alone: the error must void the whole
        // preview, so no commands remain for 1/1/3 either.
        QVERIFY(kit.PlanUntagged(P(3, 1, 1), 10));
        QVERIFY(kit.PlanUntagged(P(1, 1, 3), 30));
        w.RefreshAll();
        w.btnPreview->click();
        QVERIFY(w.Plan().PendingCommands().isEmpty());
        QCOMPARE(kit.User.Messages, QStringList{u"error: Die Vorschau enthält Fehler - siehe Protokoll."_s});
        QVERIFY2(kit.LogLines().contains(u"FEHLER: Switch 3 ist nicht erreichbar (keine Ports im Port-Status) – "
                                         u"Änderungen an 3/1/1 werden nicht geplant"_s),
                 qPrintable(w.LogView->toPlainText()));

        // Without the unit's port the rest is planned.
        QVERIFY(kit.PlanUntagged(P(3, 1, 1), kit.Row(P(3, 1, 1)).IstU));
        w.RefreshAll();
        w.btnPreview->click();
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        QVERIFY(w.PendingWarnings().isEmpty());
    }

    void previewWarnsAndApplyAsksTwice()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.edHost->setText(u"10.0.0.9"_s);
        w.edPassword->setText(u"geheim"_s);
        // The list is the complete set of tagged VLANs wanted, not an addition. VLAN 99 is missing
        // from it, so the plan removes 99 from the uplink, and that causes both warnings.
        QVERIFY(kit.PlanTagged(Lag(1), {10, 20, 30}));
        w.RefreshAll();
        w.btnPreview->click();
        QCOMPARE(w.PendingWarnings(), (QStringList{ManagementWarning, StillUsedWarning}));
        const QStringList log = kit.LogLines();
        const qsizetype summary = log.indexOf(u"0 VLAN-Änderungen, 1 Port, 3 Befehle. Mit \"Anwenden\" ausführen."_s);
        // Guards the mid() below: indexOf() gives -1 if the summary is missing, and two warning
        // lines must fit before it.
        QVERIFY2(summary > 2, qPrintable(w.LogView->toPlainText()));
        QCOMPARE(log.mid(summary - 2, 2), (QStringList{ManagementWarning, StillUsedWarning}));
        // Warnings alone open no message box in the preview, unlike errors; they come up again
        // when applying.
        QVERIFY(kit.User.Messages.isEmpty());

        // "Ja" to the first question, "Nein" to the second: nothing starts.
        kit.User.ConfirmAnswers = {true, false};
        w.btnApply->click();
        QCOMPARE(kit.User.Messages.size(), 2);
        // Only the start and the end are compared; the sentence about saving between them depends
        // on the write memory box, which this test does not set.
        QVERIFY(kit.User.Messages[0].startsWith(u"confirm: 3 Befehle auf 10.0.0.9 ausführen?"_s));
        QVERIFY(kit.User.Messages[0].endsWith(u"Warnungen der Vorschau:\r\n  • "_s + ManagementWarning + u"\r\n  • "_s
                                              + StillUsedWarning));
        QCOMPARE(kit.User.Messages[1], u"confirm: Die Vorschau hat 2 Warnung(en) ergeben:\r\n  • "_s + ManagementWarning
                                           + u"\r\n  • "_s + StillUsedWarning
                                           + u"\r\n\r\nTrotzdem auf 10.0.0.9 anwenden?"_s);
        QVERIFY(!w.Busy());
        QCOMPARE(kit.LogLines().last(), u"Anwenden abgebrochen: Warnungen nicht bestätigt."_s);
    }

    // The window after a preview with warnings, in the dark skin.
    void screenshotOfWarnings()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        w.SetSkin(skDark);
        w.edHost->setText(u"10.0.0.9"_s);
        QVERIFY(kit.PlanTagged(Lag(1), {10, 20, 30}));
        w.RefreshAll();
        w.btnPreview->click();
        w.resize(1300, 860);
        w.show();
        // Waits until the window is really on screen, so that the picture shows its final layout.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPixmap shot = w.grab();
        // A pixmap's size counts device pixels and the widget's does not, so this equality needs a
        // scale factor of 1.
        QCOMPARE(shot.size(), w.size());
        const QString file = KelmarTest::ScreenshotFolder() + u"/apply-warnings-dark.png"_s;
        QVERIFY2(shot.save(file), qPrintable(file));
        QCOMPARE(kit.LogLines().last(), u"0 VLAN-Änderungen, 1 Port, 3 Befehle. Mit \"Anwenden\" ausführen."_s);
    }

    void allStacksPreviewWarnsAndAsksTwice()
    {
        TCampusKit c;
        TFormMain &w = *c.Kit.Window;
        // Süd: VLAN 99 (its ve 99 holds 10.99.0.2, the stack is reached at 10.0.0.2) off the LAG.
        c.South->PendingPorts.append(TPendingPort{Lag(1), true, 1, {10, 20, 30}, false, QString()});
        w.btnMultiPreview->click();
        const QString log = c.Log();
        // The line breaks and the indent in the pattern make sure that both warnings stand as
        // whole lines, one right after the other.
        QVERIFY2(log.contains(u"\n  "_s + ManagementWarning + u"\n  "_s + StillUsedWarning + u"\n"_s), qPrintable(log));
        // Warnings are kept by stack Id, and a stack without warnings has no entry, so Süd is the
        // only key.
        QCOMPARE(w.MultiWarnings().keys(), QStringList{c.South->Id});
        QCOMPARE(w.MultiWarnings().value(c.South->Id), (QStringList{ManagementWarning, StillUsedWarning}));

        c.Kit.User.ConfirmAnswers = {true, false};
        w.btnMultiApply->click();
        QCOMPARE(c.Kit.User.Messages.size(), 2);
        QVERIFY2(c.Kit.User.Messages[0].contains(u"  • Süd (10.0.0.2): 3 Befehle\r\n      "_s + ManagementWarning
                                                 + u"\r\n      "_s + StillUsedWarning + u"\r\n"_s),
                 qPrintable(c.Kit.User.Messages[0]));
        // The second question puts the stack's name before each warning, as one run can cover
        // several stacks. The first number counts warnings (2), the last one stacks (1).
        QCOMPARE(c.Kit.User.Messages[1], u"confirm: Die Vorschau hat 2 Warnung(en) ergeben:\r\n  • Stack \"Süd\": "_s
                                             + ManagementWarning + u"\r\n  • Stack \"Süd\": "_s + StillUsedWarning
                                             + u"\r\n\r\nTrotzdem auf 1 Stack(s) anwenden?"_s);
        QVERIFY(!w.Busy());
        QVERIFY(c.Log().endsWith(u"Anwenden abgebrochen: Warnungen nicht bestätigt."_s));
    }
};

// The class has Q_OBJECT in a source file, so the moc output has to be included here, after the
// class is complete.
TALMERO_TEST(TestFormMainChecks)
#include "tst_formmain_checks.moc"
