// A stack in older firmware's style read through the window over real plink: dual-mode ports
// with their native VLAN, LAG members marked with their LAG, a tagged-only port; changes on
// a LAG member or a dual-mode port are refused by "Vorschau", a change elsewhere applies
// through "Anwenden" and verifies.
#include "core/runningconfig.h"
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "ui/models/porttablemodel.h"
#include "windowkit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString LegacyConfig = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/legacy/running-config.txt");

TPortKey P(int Unit, int Module, int Port) { return Unit * 1000000LL + Module * 1000LL + Port; }

// The older-style stack's site, and the window over it.
struct TLegacyKit : TWindowKit {
    TLegacyKit() : TWindowKit(OpenLater) {}
    TFormMain &Open(const TSimSwitch &Sim) { return TWindowKit::Open(Sim, u"Altbau"_s, u"Etage 2"_s); }

    void Read()
    {
        QTest::mouseClick(Window->btnReadSwitch, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Busy(), 120000);
    }

    QString Cell(TPortKey Port, int Column)
    {
        const int row = Window->PortModel()->TableRowOf(Window->FindOrAddRow(Port));
        return Window->PortModel()->index(row, Column).data().toString();
    }
    const TFacePort *Face(TPortKey Port) const
    {
        for (const TFacePort &p : Window->FFace->Ports())
            if (p.Key == Port)
                return &p;
        return nullptr;
    }
};

} // namespace

class TestRealStackE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void legacyStackReadPlannedAndApplied()
    {
        TSimOptions options;
        options.ConfigFile = LegacyConfig;
        options.User = u"super"_s;
        options.Password = u"Alt-Pw 3"_s;
        START_SIM(sim, options);
        TLegacyKit kit;
        TFormMain &w = kit.Open(sim);
        kit.Read();
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QVERIFY(w.State());

        // Dual mode: the native VLAN untagged, the rest tagged; "dual-mode" alone: the default VLAN.
        QCOMPARE(kit.Cell(P(1, 1, 6), pcPort), u"1/1/6 (Dual-Mode)"_s);
        QCOMPARE(kit.Cell(P(1, 1, 6), pcIstU), u"20 (Daten)"_s);
        QCOMPARE(kit.Cell(P(1, 1, 6), pcIstT), u"30"_s);
        QCOMPARE(kit.Cell(P(1, 1, 9), pcIstU), u"1 (DEFAULT-VLAN)"_s);
        QCOMPARE(kit.Cell(P(1, 1, 9), pcIstT), u"415"_s);
        // LAG members with their LAG, the names their LAG block gives them.
        QCOMPARE(kit.Cell(P(1, 1, 23), pcPort), u"1/1/23 (lag3)"_s);
        QCOMPARE(kit.Cell(P(2, 1, 12), pcPort), u"2/1/12 (lag3)"_s);
        QCOMPARE(kit.Cell(P(2, 1, 12), pcIstName), u"Core B"_s);
        QCOMPARE(kit.Cell(P(2, 1, 12), pcIstT), u"20 30 99 415"_s);
        QCOMPARE(kit.Cell(P(1, 1, 22), pcPort), u"1/1/22 (lag4, nicht aktiv)"_s);
        QCOMPARE(kit.Cell(P(1, 1, 19), pcIstU), u"nur tagged"_s);
        QVERIFY(w.State()->AllPorts().contains(LagKeyBase + 4)); // named in no VLAN block, still a row
        // The rows carry the VLANs untagged as the switch does: what the VLAN table counts.
        TPortKeys inData, inDefault;
        for (const TPortRow &row : w.Plan().Rows()) {
            if (row.SollU == 20)
                inData << row.Port;
            if (row.SollU == 1)
                inDefault << row.Port;
        }
        QCOMPARE(inData.size(), 12); // 1/1/1-8 and 2/1/1-4
        QVERIFY(inData.contains(P(1, 1, 5)) && inData.contains(P(1, 1, 8)));
        QVERIFY(inDefault.contains(P(1, 1, 9)));
        for (TPortKey p : {P(1, 1, 5), P(1, 1, 19), P(1, 1, 20)})
            QVERIFY2(!inDefault.contains(p), qPrintable(PortToStr(p)));

        w.SetUnitFilter(2);
        QCOMPARE(w.Tabs->tabText(0), u"Ports – Switch 2  ICX7150-C12P"_s);
        QCOMPARE(w.FFace->Ports().size(), 14); // 12 ports and the uplink module
        QVERIFY(kit.Face(P(2, 1, 12))->Info.startsWith(u"2/1/12  „Core B“  ·  Mitglied von lag3 „trunk1“  ·  "_s));
        w.SetUnitFilter(-1);

        // "Vorschau" refuses a member's VLANs and a dual-mode port's VLANs, one line each.
        QVERIFY(kit.Plans().Tagged(P(2, 1, 12), {20, 30}));
        QVERIFY(kit.Plans().Untagged(P(1, 1, 6), 99));
        QTest::mouseClick(w.btnPreview, Qt::LeftButton);
        QCOMPARE(kit.User.Messages, QStringList{u"error: Die Vorschau enthält Fehler - siehe Protokoll."_s});
        kit.User.Messages.clear();
        QVERIFY(w.Plan().PendingCommands().isEmpty());
        const QStringList log = w.LogView->toPlainText().split(u'\n');
        QCOMPARE(log.filter(u"FEHLER: "_s), (QStringList{
            u"FEHLER: 1/1/6: Port im Dual-Mode (untagged VLAN 20) – VLAN-Änderungen an diesem Port können nicht "
            u"geplant werden"_s,
            u"FEHLER: 2/1/12: Port ist Mitglied von lag3 – VLANs und Name gehören zur LAG und können nicht am "
            u"einzelnen Port geändert werden"_s}));

        // Back to the state read; a change elsewhere previews, applies and verifies.
        QVERIFY(kit.Plans().Tagged(P(2, 1, 12), kit.Row(P(2, 1, 12)).IstT));
        QVERIFY(kit.Plans().Untagged(P(1, 1, 6), 20));
        QVERIFY(kit.Plans().Port(P(1, 1, 10), 99, kit.Row(P(1, 1, 10)).SollT, u"Drucker 3"_s));
        QTest::mouseClick(w.btnPreview, Qt::LeftButton);
        QVERIFY2(kit.User.Messages.isEmpty(), qPrintable(kit.User.Messages.join(u'\n')));
        QCOMPARE(w.Plan().PendingCommands(), (QStringList{u"vlan 99"_s, u"untagged ethe 1/1/10"_s, u"exit"_s,
                                           u"interface ethernet 1/1/10"_s, u"port-name Drucker 3"_s, u"exit"_s}));
        kit.User.ConfirmAnswers = {true};
        QTest::mouseClick(w.btnApply, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 120000);
        QCOMPARE(kit.User.Messages.size(), 1); // the confirmation only
        QVERIFY(w.LogView->toPlainText().contains(u"Alle Änderungen angewendet und geprüft."_s));
        QCOMPARE(kit.Cell(P(1, 1, 10), pcIstU), u"99 (MGMT)"_s);
        QVERIFY(!kit.Row(P(1, 1, 10)).Changed());

        // Read again: the change is there, the older forms are untouched.
        kit.Read();
        QCOMPARE(kit.Cell(P(1, 1, 10), pcIstU), u"99 (MGMT)"_s);
        QCOMPARE(kit.Cell(P(1, 1, 10), pcIstName), u"Drucker 3"_s);
        QCOMPARE(kit.Cell(P(1, 1, 6), pcIstU), u"20 (Daten)"_s);
        QCOMPARE(kit.Cell(P(2, 1, 12), pcIstT), u"20 30 99 415"_s);
        const QString dump = sim.DumpConfig();
        QVERIFY(dump.contains(u"interface ethernet 1/1/5 to 1/1/8\n dual-mode  20\n"_s));
        QVERIFY(dump.contains(u"lag \"trunk1\" dynamic id 3\n"_s));
    }
};

TALMERO_TEST(TestRealStackE2E)
#include "tst_realstack_e2e.moc"
