// TStackPlan without a window over the two-unit fixture: rows and plans of a state, planned
// changes kept across a re-read and through the site's pending form, the bulk edit in each
// mode and its refusals, port and VLAN CSV (a faulty row leaves everything as it was), VLAN
// edits, the preview's text and commands, and that every change of the plan voids them.
#include "plankit.h"
#include "testregistry.h"

#include "core/errors.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Drives TStackPlan through its cycle: Show loads a state, edits change the Soll fields of the
// rows while the Ist fields keep what was read, and Preview turns the difference into text,
// warnings, errors and commands. The commands stay pending until the plan changes again. Refusals
// arrive as EKelmarError, which the helper here turns into a message to compare. Tests of refused
// input also take PlanText before and after the call, so that a half-applied edit shows up as a
// difference.
QString ErrorOf(const std::function<void()> &Proc)
{
    try {
        Proc();
    } catch (const EKelmarError &e) {
        return e.Message();
    }
    // Reached only if Proc did not throw. The marker lets a test expect "no refusal" with the same
    // comparison, as vlanEdits does for VLAN 30.
    return u"<kein Fehler>"_s;
}

// The change table's row as C's printf pads it (ASCII texts only).
QString PrintfRow(const char *Port, const char *Untagged, const char *Tagged, const char *Name)
{
    // The widths are minimums, so a longer text is not cut but pushes the rest to the right. The
    // name is not padded, and an empty one leaves the row ending in blanks that the comparison
    // also sees.
    return QString::asprintf("%-10s %-36s %-44s %s", Port, Untagged, Tagged, Name);
}

TCsvTable Csv(const QString &Text)
{
    return ParseCsv(Text);
}

// A renamed and a new VLAN, a port moved into the new VLAN, a port named.
void PlanSmallChange(TStackPlan &Plan)
{
    // The VLAN has to be in the plan before a port uses it: a port on an unknown VLAN makes the
    // preview report an error and hold back its commands.
    Plan.NewVlan(50, u"Kameras"_s);
    // The empty member list makes this a pure rename, because ports that are not listed keep their
    // VLANs.
    Plan.SetVlanMembers(20, u"Voice"_s, {});
    // Tagged VLANs and name are read from the row and handed back unchanged, as SetPort takes all
    // three values at once. Only the untagged VLAN moves, from 10 to 50.
    const TPortRow r4 = Plan.Rows()[Plan.RowOf(P(1, 1, 4))];
    Plan.SetPort(P(1, 1, 4), 50, r4.SollT, r4.SollName);
    Plan.SetPort(P(2, 1, 6), 1, {}, u"Kamera Hof"_s);
}

// The order matters: VLAN 50 is created and VLAN 20 renamed first, then 1/1/4 leaves VLAN 10
// before it joins 50, and the port name comes last. Each block closes with its own exit, which
// counts as a command and brings the total to 13.
const QStringList SmallChangeCommands{
    u"vlan 50 name Kameras by port"_s, u"exit"_s,       u"vlan 20 name Voice"_s,       u"exit"_s,
    u"vlan 10"_s,                     u"no untagged ethe 1/1/4"_s, u"exit"_s,             u"vlan 50"_s,
    u"untagged ethe 1/1/4"_s,         u"exit"_s,        u"interface ethernet 2/1/6"_s, u"port-name Kamera Hof"_s,
    u"exit"_s};

} // namespace

// Slots that need only one stack's state build a bare TStackPlan; those that need the site, its
// groups or the second stack use TCampusPlan, whose Plan already shows a state when it is handed
// out.
class TestStackPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAndPlansOfAState()
    {
        TStackPlan plan;
        QVERIFY(!plan.HasState());
        // Without a state, DesiredPorts throws, while ApplyPending below quietly takes nothing and
        // returns 0, not even adding a row for the port it is given.
        QCOMPARE(ErrorOf([&] { plan.DesiredPorts(); }), TStackPlan::NoStateMessage);
        QCOMPARE(plan.ApplyPending({TPendingPort{P(1, 1, 1), false, 0, {}, true, u"x"_s}}, {}), 0);
        QVERIFY(plan.Rows().isEmpty());

        plan.Show(FixtureState(), false);
        QCOMPARE(plan.Vlans().keys(), (QList<int>{1, 10, 20, 30, 99}));
        QCOMPARE(plan.Vlans().value(30).Name, u"Server LAN"_s);
        for (int i = 0; i < plan.Rows().size(); ++i) {
            // Strictly ascending, so this also rules out two rows for the same port.
            if (i > 0)
                QVERIFY(plan.Rows()[i - 1].Port < plan.Rows()[i].Port);
            // RowOf has to be the exact inverse of the row index, since callers use its result
            // directly as an index into Rows().
            QCOMPARE(plan.RowOf(plan.Rows()[i].Port), i);
            QVERIFY(!plan.Rows()[i].Changed());
        }
        const TPortRow &lag = plan.Rows()[plan.RowOf(Lag(1))];
        QCOMPARE(lag.IstT, (TVlanIds{10, 20, 30, 99}));
        QCOMPARE(lag.IstName, u"Core Uplink"_s);
        // A port the state does not list gets a row of its own with the default VLAN.
        const qsizetype rows = plan.Rows().size();
        QCOMPARE(plan.RowOf(P(1, 1, 30)), -1);
        // RowOf only looks up and gives -1 for an unknown port; FindOrAddRow appends. The new
        // index equals the old row count, so the indexes of existing rows stay valid, but the list
        // is no longer guaranteed to be in port order.
        QCOMPARE(plan.FindOrAddRow(P(1, 1, 30)), int(rows));
        QCOMPARE(plan.Rows().last().SollU, 1);
        QCOMPARE(plan.VlanLabel(30), u"30 (Server LAN)"_s);
        // A VLAN the plan does not know is labelled with its bare number instead of failing.
        QCOMPARE(plan.VlanLabel(77), u"77"_s);

        plan.Clear();
        QVERIFY(!plan.HasState());
        QVERIFY(plan.Rows().isEmpty());
        QVERIFY(plan.Vlans().isEmpty());
    }

    // Planned changes survive a re-read and the site's pending form; a reset drops them.
    void pendingKeptAcrossReadsAndInTheSite()
    {
        TCampusPlan c;
        TStackPlan &plan = c.Plan;
        PlanSmallChange(plan);
        plan.DeleteVlan(99);
        QCOMPARE(plan.Show(FixtureState(), true), 8); // 3 VLANs; 1/1/4, 2/1/6 and the 3 ports of VLAN 99
        QCOMPARE(plan.Vlans().value(20).Status(), u"umbenennen"_s);
        QCOMPARE(plan.Vlans().value(50).Status(), u"neu"_s);
        QCOMPARE(plan.Vlans().value(99).Status(), u"wird gelöscht"_s);
        QCOMPARE(c.Row(P(1, 1, 4)).SollU, 50);
        QCOMPARE(c.Row(P(1, 1, 24)).SollU, 1); // left the deleted VLAN
        QCOMPARE(c.Row(P(2, 1, 6)).SollName, u"Kamera Hof"_s);

        QList<TPendingPort> ports;
        QList<TPendingVlan> vlans;
        // The return value counts both lists together: 5 ports and 3 VLANs make 8, the same number
        // Show reported for the plans it kept.
        const int entries = plan.CollectPending(ports, vlans);
        QCOMPARE(entries, int(ports.size() + vlans.size()));
        QCOMPARE(entries, 8);
        // A deletion is stored as an entry of its own with the flag set, and it still carries the
        // VLAN's name.
        QCOMPARE(vlans, (QList<TPendingVlan>{{20, u"Voice"_s, false}, {50, u"Kameras"_s, false}, {99, u"MGMT"_s, true}}));
        TStackPlan other;
        other.Show(FixtureState(), false);
        // The stored form must be complete: applied to a fresh plan of the same state, it has to
        // take every entry and end in the same PlanText.
        QCOMPARE(other.ApplyPending(ports, vlans), 3 + int(ports.size()));
        QCOMPARE(PlanText(other), PlanText(plan));
        // The default VLAN is never deleted from a stored plan.
        QCOMPARE(other.ApplyPending({}, {TPendingVlan{1, QString(), true}}), 0);
        QVERIFY(!other.Vlans().value(1).Delete);

        plan.Reset();
        // The reset is checked in three places, since a leftover in any of them would bring a
        // change back: the rows, the VLANs to be changed, and what would be stored in the site.
        QVERIFY(std::none_of(plan.Rows().cbegin(), plan.Rows().cend(), [](const TPortRow &R) { return R.Changed(); }));
        QCOMPARE(plan.VlanSpecs(), QList<TVlanSpec>());
        QCOMPARE(plan.CollectPending(ports, vlans), 0);
    }

    // ---------------------------------------------------------------- bulk edit

    void bulkEditEachMode_data()
    {
        // An untagged value of 0 means "leave as it is", and so does an empty name; neither is
        // written to the ports.
        QTest::addColumn<int>("untagged");
        QTest::addColumn<TVlanIds>("tagged");
        // The number is cast to TBulkMode: 0 leaves the tagged VLANs alone, 1 replaces them, 2
        // adds to them and 3 removes from them.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sollU");   // of 1/1/3 (untagged 10, tagged 20) and 2/1/3 (untagged 10)
        QTest::addColumn<TVlanIds>("taggedUnit1");
        QTest::addColumn<TVlanIds>("taggedUnit2");
        QTest::addColumn<QString>("sollName");
        QTest::newRow("untagged only") << 30 << TVlanIds{} << 0 << QString() << 30 << TVlanIds{20} << TVlanIds{}
                                       << QString();
        QTest::newRow("ersetzen") << 0 << TVlanIds{30, 99} << 1 << QString() << 10 << TVlanIds{30, 99}
                                  << TVlanIds{30, 99} << QString();
        // A VLAN cannot be untagged and tagged on the same port. Since 30 becomes the untagged
        // one, it drops out of {30, 99} and only 99 stays tagged.
        QTest::newRow("ersetzen drops the untagged") << 30 << TVlanIds{30, 99} << 1 << QString() << 30
                                                     << TVlanIds{99} << TVlanIds{99} << QString();
        // VLAN 10 is already untagged on these ports, so adding it as tagged has no effect: {20}
        // plus {99, 10} gives {20, 99}.
        QTest::newRow("hinzufügen") << 0 << TVlanIds{99, 10} << 2 << QString() << 10 << TVlanIds{20, 99}
                                    << TVlanIds{99} << QString();
        // Removing works on the tagged set only: 20 goes from the unit 1 ports, while 10 stays as
        // their untagged VLAN. The unit 2 ports have nothing tagged, and that is no error.
        QTest::newRow("entfernen with a name") << 0 << TVlanIds{10, 20} << 3 << u"Flur Nord"_s << 10 << TVlanIds{}
                                               << TVlanIds{} << u"Flur Nord"_s;
        QTest::newRow("name only") << 0 << TVlanIds{} << 0 << u"AP"_s << 10 << TVlanIds{20} << TVlanIds{} << u"AP"_s;
    }
    void bulkEditEachMode()
    {
        QFETCH(int, untagged);
        QFETCH(TVlanIds, tagged);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(TVlanIds, taggedUnit1);
        QFETCH(TVlanIds, taggedUnit2);
        TCampusPlan c;
        // The check looks at the choices alone and knows no ports. It throws on a refusal, which
        // would end this test before the edit.
        TStackPlan::CheckBulkChoice(untagged, TBulkMode(mode), tagged, name);
        // Both ways of writing a range are used: "1/1/3-4" gives just the last port number,
        // "2/1/2-2/1/3" the full port. Together they name 4 ports.
        const TBulkResult r = c.Plan.BulkEdit(u"1/1/3-4, 2/1/2-2/1/3"_s, untagged, TBulkMode(mode), tagged, name);
        QCOMPARE(r.Ports, 4);
        QCOMPARE(r.GroupPorts, 0);
        for (TPortKey p : {P(1, 1, 3), P(1, 1, 4), P(2, 1, 2), P(2, 1, 3)}) {
            const TPortRow &row = c.Row(p);
            QTEST(row.SollU, "sollU");
            // The two units start with different tagged VLANs, {20} and none, so the same edit may
            // have to end in different sets.
            QCOMPARE(row.SollT, UnitOfKey(p) == 1 ? taggedUnit1 : taggedUnit2);
            QCOMPARE(row.SollName, name.isEmpty() ? row.IstName : name);
        }
        QVERIFY(!c.Row(P(1, 1, 5)).Changed()); // outside the list
    }

    void bulkEditRefusals_data()
    {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<int>("untagged");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing chosen") << u"1/1/1"_s << 0 << 0 << QString()
                                        << u"Nichts ausgewählt: Untagged-VLAN, Tagged-Aktion oder Name angeben."_s;
        QTest::newRow("hinzufügen without VLANs") << u"1/1/1"_s << 0 << 2 << QString()
                                                  << u"Bitte zuerst die Tagged-VLANs wählen."_s;
        // Choosing untagged VLAN 30 does not rescue this one: a tagged action without VLANs is
        // refused even when the rest of the edit would make sense.
        QTest::newRow("entfernen without VLANs") << u"1/1/1"_s << 30 << 3 << QString()
                                                 << u"Bitte zuerst die Tagged-VLANs wählen."_s;
        // Separators and blanks alone count as an empty port list.
        QTest::newRow("no ports") << u" , "_s << 30 << 0 << QString()
                                  << u"Bitte Ports angeben, z.B. 1/1/1-24, 2/1/1-24"_s;
        QTest::newRow("reversed range") << u"1/1/1, 1/1/9-2"_s << 30 << 0 << QString()
                                        << u"Bereich \"1/1/9-2\" ist rückwärts angegeben"_s;
        // The valid first port is there on purpose. It must stay untouched too, so the whole list
        // has to be checked before a row is changed.
        QTest::newRow("unknown unit after a known one") << u"1/1/1, 7/1/1-4"_s << 30 << 0 << QString()
                                                        << u"Port 7/1/1: Unit 7 gehört nicht zu diesem Stack."_s;
    }
    void bulkEditRefusals()
    {
        QFETCH(QString, ports);
        QFETCH(int, untagged);
        QFETCH(int, mode);
        QFETCH(QString, name);
        TCampusPlan c;
        c.Plan.Preview();
        // Gives the plan something to do, so that there are pending commands a refused edit could
        // wrongly void.
        c.Plan.BulkEdit(u"1/1/2"_s, 99, TBulkMode::Unchanged, {}, QString());
        // The edit just made voided the first preview, so a new one is needed before the plan's
        // text is recorded.
        c.Plan.Preview();
        const QStringList before = PlanText(c.Plan);
        QVERIFY(!c.Plan.PendingCommands().isEmpty());
        const QString message = ErrorOf([&] {
            // Same order as in the successful case. The rows about the port list pass this check,
            // because untagged 30 is chosen, and are refused by BulkEdit.
            TStackPlan::CheckBulkChoice(untagged, TBulkMode(mode), {}, name);
            c.Plan.BulkEdit(ports, untagged, TBulkMode(mode), {}, name);
        });
        QTEST(message, "message");
        QCOMPARE(PlanText(c.Plan), before); // the preview included
    }

    // A group's ports count as group ports only where the edit touches VLANs; a port
    // without a row gets one.
    void bulkEditOfGroupPortsAndNewRows()
    {
        TCampusPlan c;
        TSiteGroup *g = c.AddGroup(u"Kameras"_s, 99, {20});
        c.Site.SetPortGroup(c.North->Id, P(2, 1, 7), g);
        c.Site.SetPortGroup(c.North->Id, P(2, 1, 8), g);
        const qsizetype rows = c.Plan.Rows().size();
        TBulkResult r = c.Plan.BulkEdit(u"2/1/6-8, 1/1/30"_s, 30, TBulkMode::Unchanged, {}, QString());
        QCOMPARE(r.Ports, 4);
        // Only 2/1/7 and 2/1/8 are in the group; 2/1/6 and the new 1/1/30 count as ordinary ports.
        QCOMPARE(r.GroupPorts, 2);
        // Three of the four ports had a row already, so exactly one is added.
        QCOMPARE(c.Plan.Rows().size(), rows + 1);
        QCOMPARE(c.Plan.Rows().last().Port, P(1, 1, 30));
        QCOMPARE(c.Plan.Rows().last().SollU, 30);
        r = c.Plan.BulkEdit(u"2/1/6-8, 1/1/30"_s, 0, TBulkMode::Unchanged, {}, u"Kamera"_s);
        // A name alone does not collide with the group's VLANs, so the same two group ports are
        // not counted this time.
        QCOMPARE(r.GroupPorts, 0);
        // The group rule puts its VLANs back over the edit; the name stays.
        c.Refresh();
        QCOMPARE(c.Row(P(2, 1, 8)).SollU, 99);
        QCOMPARE(c.Row(P(2, 1, 8)).SollName, u"Kamera"_s);
        // Not in the group, so Refresh leaves the planned VLAN 30 as it is.
        QCOMPARE(c.Row(P(2, 1, 6)).SollU, 30);
    }

    // ---------------------------------------------------------------- CSV

    void portCsvImportAndExport()
    {
        TCampusPlan c;
        TSiteGroup *g = c.AddGroup(u"Kameras"_s, 99, {20});
        c.Site.SetPortGroup(c.North->Id, P(2, 1, 8), g);
        // Separators and quotes as spreadsheets write them; "+" adds tagged VLANs, "-" clears them.
        const TPortCsvResult r = c.Plan.ImportPortCsv(Csv(u"Port;Native;Trunk;Beschreibung\n"
                                                          u"1/1/1-2;30;+99;\n"
                                                          u"1/1/3;;-;\"Raum \"\"A\"\"; Süd\"\n"
                                                          u"2/1/8;77;;Kamera\n"
                                                          u"lag1;;10,88;\n"_s));
        // Ports are counted, not file rows: "1/1/1-2" counts twice, which makes 5 out of four
        // rows.
        QCOMPARE(r.Entries, 5);
        // 2/1/8 is the one group port in the file, and its row sets an untagged VLAN.
        QCOMPARE(r.GroupHits, 1);
        QCOMPARE(r.Notes, (QStringList{u"CSV: VLAN 77 existiert nicht - als neues VLAN vorgemerkt (Name in der "
                                       u"VLAN-Verwaltung setzen)."_s,
                                       u"CSV: VLAN 88 existiert nicht - als neues VLAN vorgemerkt (Name in der "
                                       u"VLAN-Verwaltung setzen)."_s}));
        QCOMPARE(c.Row(P(1, 1, 2)).SollU, 30);
        // "+99" is added to the 20 already there; without the sign the cell would replace the set.
        QCOMPARE(c.Row(P(1, 1, 2)).SollT, (TVlanIds{20, 99}));
        QCOMPARE(c.Row(P(1, 1, 3)).SollT, TVlanIds{});
        // The quoted cell keeps its semicolon as text, and each doubled quote becomes a single
        // one.
        QCOMPARE(c.Row(P(1, 1, 3)).SollName, u"Raum \"A\"; Süd"_s);
        // A list without a sign replaces the set: the lag had 10, 20, 30 and 99 and keeps only
        // what the cell names.
        QCOMPARE(c.Row(Lag(1)).SollT, (TVlanIds{10, 88}));
        QVERIFY(!c.Plan.Vlans().value(77).Exists);

        // The export reads back into another plan as the same rows.
        TStackPlan other;
        other.Show(FixtureState(), false);
        // The exported lines describe ports, not VLANs. Entering 77 and 88 first means the import
        // finds them already planned.
        other.NewVlan(77, QString());
        other.NewVlan(88, QString());
        const TCsvTable exported = Csv(c.Plan.PortCsvLines().join(u"\r\n"_s));
        // The export holds every row, including those without a planned change.
        QCOMPARE(exported.Rows.size(), c.Plan.Rows().size());
        other.ImportPortCsv(exported);
        QCOMPARE(PlanText(other), PlanText(c.Plan));
    }

    // A faulty third row changes nothing: rows, plans and the preview stay as they were, and
    // the message names the file's line and cell.
    static QString Problem(const QString &Line)
    {
        return u"CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\n"_s + Line;
    }
    void portCsvFaultyRowChangesNothing_data()
    {
        QTest::addColumn<QString>("third");
        QTest::addColumn<QString>("problem");
        QTest::newRow("untagged out of range") << u"1/1/7;4096;;"_s
                                   << Problem(u"Zeile 4, Spalte „untagged“, Wert „4096“: ungültiges Untagged-VLAN \"4096\""_s);
        QTest::newRow("not a number") << u"1/1/7;zehn;;"_s
                                   << Problem(u"Zeile 4, Spalte „untagged“, Wert „zehn“: ungültiges Untagged-VLAN \"zehn\""_s);
        QTest::newRow("unknown unit") << u"5/1/1;10;;"_s
                                   << Problem(u"Zeile 4, Spalte „port“, Wert „5/1/1“: Port 5/1/1: Unit 5 gehört nicht zu diesem Stack."_s);
        // VLAN 30 is in the state, but the test marks it for deletion before the import, and a
        // port may not be planned into such a VLAN.
        QTest::newRow("VLAN to be deleted") << u"1/1/7;;30;"_s
                                   << Problem(u"Zeile 4, Spalte „tagged“, Wert „30“: VLAN 30 ist zum Löschen vorgemerkt."_s);
        QTest::newRow("not a port") << u"Gi0/1;10;;"_s
                                   << Problem(u"Zeile 4, Spalte „port“, Wert „Gi0/1“: Ungültiger Port: \"Gi0/1\" (erwartet z.B. 1/1/5 oder lag1)"_s);
    }
    void portCsvFaultyRowChangesNothing()
    {
        QFETCH(QString, third);
        TCampusPlan c;
        // Serves two ends: it sets up the row that uses a VLAN marked for deletion, and it gives
        // the preview commands whose survival can be checked.
        c.Plan.DeleteVlan(30);
        c.Plan.Preview();
        const QStringList before = PlanText(c.Plan);
        QVERIFY(!c.Plan.PendingCommands().isEmpty());
        // The first two rows would plan a new VLAN and names before the third fails.
        const QString message = ErrorOf([&] {
            // A valid row also follows the faulty one: 1/1/8 with VLAN 99 must not be taken
            // either.
            c.Plan.ImportPortCsv(Csv(u"port;untagged;tagged;name\n1/1/9;77;;neu\n1/1/2;;+88;Flur\n"_s + third
                                     + u"\n1/1/8;99;;\n"_s));
        });
        QTEST(message, "problem");
        QCOMPARE(PlanText(c.Plan), before);
        // VLAN 77 comes from the valid first row. Finding it here would mean that rows are applied
        // while later ones are still being checked.
        QVERIFY(!c.Plan.Vlans().contains(77));
    }

    void vlanCsvImport()
    {
        TCampusPlan c;
        c.Plan.DeleteVlan(30);
        c.Plan.Preview();
        const QStringList before = PlanText(c.Plan);
        // The valid VLAN 40 ahead of the bad row must not be added, just as with the port CSV.
        QCOMPARE(ErrorOf([&] { c.Plan.ImportVlanCsv(Csv(u"vlan;name\n40;Neu\n4096;Zu groß\n"_s)); }),
                 u"VLAN-CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\nZeile 3, Spalte „vlan“, Wert „4096“: "
                 u"ungültige VLAN-ID \"4096\""_s);
        // A missing key column is reported with the expected header rather than as a problem of
        // single rows.
        QCOMPARE(ErrorOf([&] { c.Plan.ImportVlanCsv(Csv(u"name\nNeu\n"_s)); }),
                 u"VLAN-CSV: Spalte \"vlan\" fehlt. Erwartete Kopfzeile: vlan;name"_s);
        QCOMPARE(PlanText(c.Plan), before);

        const QString longName(40, u'x');
        const TVlanCsvResult r = c.Plan.ImportVlanCsv(
            Csv(u"VLAN-ID;Bezeichnung\n40;\"Neu \"\"A\"\"\"\n20;Voice\n30;\n10;Clients\n41;"_s + longName + u"\n"_s));
        QCOMPARE(r.Added, 2);
        // Only VLAN 20 counts as renamed: VLAN 10 is given the name it already has, and the empty
        // name of VLAN 30 is no rename.
        QCOMPARE(r.Renamed, 1);
        // The CSV cell reads Neu "A"; the quotes are then dropped from the VLAN name.
        QCOMPARE(c.Plan.Vlans().value(40).Name, u"Neu A"_s);
        // Names are cut to 32 characters instead of being refused: 40 go in and 32 stay.
        QCOMPARE(c.Plan.Vlans().value(41).Name, QString(32, u'x'));
        QVERIFY(!c.Plan.Vlans().value(30).Delete); // named in the file: brought back
        QCOMPARE(c.Plan.Vlans().value(20).Status(), u"umbenennen"_s);
        // The DeleteVlan preview from the start of the test is void now, although both refused
        // imports had left it standing.
        QVERIFY(c.Plan.PendingCommands().isEmpty());
    }

    // ---------------------------------------------------------------- VLAN edits

    void vlanEdits()
    {
        TCampusPlan c;
        TStackPlan &plan = c.Plan;
        QCOMPARE(ErrorOf([&] { plan.CheckVlanDeletable(1); }), u"Das Default-VLAN kann nicht gelöscht werden."_s);
        // An unknown VLAN number is treated like an empty selection and gets the same message.
        QCOMPARE(ErrorOf([&] { plan.CheckVlanDeletable(77); }), u"Bitte zuerst ein VLAN in der Liste markieren."_s);
        TSiteGroup *g = c.AddGroup(u"Server"_s, 30, {});
        c.Site.SetPortGroup(c.South->Id, P(1, 1, 5), g); // on the other stack only: no refusal here
        QCOMPARE(ErrorOf([&] { plan.CheckVlanDeletable(30); }), u"<kein Fehler>"_s);
        // The same group on a port of this stack is what makes the deletion fail. The check goes
        // by group membership, even before Refresh has brought the group's VLANs into the plan.
        c.Site.SetPortGroup(c.North->Id, P(1, 1, 9), g);
        QCOMPARE(ErrorOf([&] { plan.CheckVlanDeletable(30); }),
                 u"VLAN 30 wird von der Gruppe „Server“ verwendet (Ports auf diesem Stack). Bitte zuerst die VLANs der "
                 u"Gruppe ändern."_s);

        // Members: 1/1/9 belongs to the group and stays; 1/1/1 moves in, 1/1/2 gets it tagged.
        c.Refresh();
        QCOMPARE(plan.VlanUsers(99), 3); // 1/1/24, 2/1/12, lag 1
        // The two flags are untagged and tagged. 1/1/24 has neither, so it leaves VLAN 99 and
        // falls back to VLAN 1, which counts as Reset. 1/1/9 has both set but is skipped as a
        // group port, so it appears in none of the counts.
        const TVlanMembersResult r = plan.SetVlanMembers(
            99, u"Verwaltung"_s,
            {{P(1, 1, 1), true, false}, {P(1, 1, 2), false, true}, {P(1, 1, 9), true, true}, {P(1, 1, 24), false, false}});
        QCOMPARE(r.UntaggedAdded, 1);
        QCOMPARE(r.Reset, 1);
        QCOMPARE(r.TaggedAdded, 1);
        QCOMPARE(r.TaggedRemoved, 0);
        QCOMPARE(c.Row(P(1, 1, 1)).SollU, 99);
        // The tagged VLANs stay when the untagged one changes.
        QCOMPARE(c.Row(P(1, 1, 1)).SollT, TVlanIds{20});
        QCOMPARE(c.Row(P(1, 1, 2)).SollT, (TVlanIds{20, 99}));
        QCOMPARE(c.Row(P(1, 1, 9)).SollU, 30);
        QCOMPARE(c.Row(P(1, 1, 24)).SollU, 1);
        QCOMPARE(plan.Vlans().value(99).Status(), u"umbenennen"_s);

        // Deleting: the ports leave the VLAN; a new VLAN disappears without a trace.
        QVERIFY(plan.DeleteVlan(99));
        QCOMPARE(plan.VlanUsers(99), 0);
        QCOMPARE(c.Row(P(1, 1, 1)).SollU, 1);
        plan.UndeleteVlan(99);
        // The planned name outlives the deletion mark, so taking the mark back shows the rename
        // again.
        QCOMPARE(plan.Vlans().value(99).Status(), u"umbenennen"_s);
        plan.NewVlan(60, u"Neu"_s);
        plan.SetVlanMembers(60, u"Neu"_s, {{P(1, 1, 3), true, false}});
        QVERIFY(!plan.DeleteVlan(60));
        QVERIFY(!plan.Vlans().contains(60));
        // The port falls back to the default VLAN 1, not to VLAN 10, which it had before it was
        // moved into VLAN 60.
        QCOMPARE(c.Row(P(1, 1, 3)).SollU, 1);
        // A VLAN marked for deletion comes back as new with its new name.
        plan.DeleteVlan(10);
        plan.NewVlan(10, u"Gäste"_s);
        // VLAN 10 is still part of the state, so the new name is planned as a rename rather than
        // as a new VLAN.
        QCOMPARE(plan.Vlans().value(10).Status(), u"umbenennen"_s);
        QVERIFY(!plan.Vlans().value(10).Delete);
    }

    // ---------------------------------------------------------------- preview

    void previewTextAndCommands()
    {
        TStackPlan plan;
        plan.Show(FixtureState(), false);
        TPreview p = plan.Preview();
        // Even with nothing to do the preview has text, starting with the blank line that sets it
        // apart in the log; only the commands are empty.
        QCOMPARE(p.Lines, (QStringList{QString(), u"=== Vorschau ==="_s, u"Keine Port-Änderungen."_s,
                                       u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s}));
        QVERIFY(plan.PendingCommands().isEmpty());

        PlanSmallChange(plan);
        p = plan.Preview();
        // The text is compared as a whole, so order and spacing count. The VLANs are listed by
        // number, 20 before 50, although 50 is created first in the commands.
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
        for (const QString &command : SmallChangeCommands)
            expected << u"  "_s + command;
        // The new VLAN reaches no uplink: a warning, asked again before an apply.
        const QString warning = u"ACHTUNG: VLAN 50 wird auf den Ports 1/1/4 geplant, aber kein Uplink des Stacks führt es."_s;
        expected << QString() << warning;
        // The 13 commands include the exit lines, and the 2 ports are those with a row in the
        // table above.
        expected << u"2 VLAN-Änderungen, 2 Ports, 13 Befehle. Mit \"Anwenden\" ausführen."_s;
        QCOMPARE(p.Lines, expected);
        QCOMPARE(p.Warnings, QStringList{warning});
        // The plan keeps warnings and commands itself, so a later apply can use them without the
        // TPreview that was returned.
        QCOMPARE(plan.PendingWarnings(), QStringList{warning});
        QCOMPARE(p.Commands, SmallChangeCommands);
        QCOMPARE(plan.PendingCommands(), SmallChangeCommands);
        QCOMPARE(plan.State()->UntaggedOf(P(1, 1, 4)), 10); // the shown state is not touched

        // Errors leave nothing to apply.
        plan.SetPort(P(1, 1, 5), 77, {}, QString());
        plan.SetPort(P(1, 1, 6), 10, {88}, QString());
        p = plan.Preview();
        QVERIFY(p.Commands.isEmpty());
        QVERIFY(plan.PendingCommands().isEmpty());
        // The warnings go together with the commands, although VLAN 50 is still planned without an
        // uplink.
        QVERIFY(plan.PendingWarnings().isEmpty());
        // The missing VLANs of both ports, untagged 77 and tagged 88, are gathered into one
        // message. The "FEHLER: " prefix is added only in Lines.
        QCOMPARE(p.Errors, QStringList{u"VLAN(s) existieren nicht: 77 88 - bitte in der VLAN-Verwaltung anlegen"_s});
        QCOMPARE(p.Lines.last(), u"FEHLER: VLAN(s) existieren nicht: 77 88 - bitte in der VLAN-Verwaltung anlegen"_s);
        QVERIFY(!p.Lines.contains(u"Befehle (configure terminal):"_s));
    }

    // Every change of the plan voids the last preview; what changes nothing keeps it.
    void staleness_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("voids");
        QTest::newRow("port") << u"port"_s << true;
        QTest::newRow("bulk edit") << u"bulk"_s << true;
        QTest::newRow("port CSV") << u"csv"_s << true;
        QTest::newRow("VLAN CSV") << u"vlancsv"_s << true;
        QTest::newRow("new VLAN") << u"newvlan"_s << true;
        QTest::newRow("VLAN members") << u"members"_s << true;
        QTest::newRow("delete VLAN") << u"delete"_s << true;
        QTest::newRow("group rule") << u"groups"_s << true;
        QTest::newRow("stored plans") << u"pending"_s << true;
        QTest::newRow("re-read") << u"show"_s << true;
        QTest::newRow("reset") << u"reset"_s << true;
        QTest::newRow("faulty port CSV") << u"badcsv"_s << false;
        QTest::newRow("refused bulk edit") << u"badbulk"_s << false;
        QTest::newRow("port status") << u"status"_s << false;
        // The new row holds the default VLAN and plans nothing, so the commands already worked out
        // still fit.
        QTest::newRow("row of a new port") << u"addrow"_s << false;
    }
    void staleness()
    {
        QFETCH(QString, edit);
        TCampusPlan c;
        TStackPlan &plan = c.Plan;
        PlanSmallChange(plan);
        plan.Preview();
        // Makes sure there is something to lose; with no commands pending, the check at the end
        // could not tell a voided preview from a kept one.
        QCOMPARE(plan.PendingCommands(), SmallChangeCommands);
        // The two faulty edits throw. The exception is swallowed here because this test asks only
        // what became of the pending commands.
        try {
            if (edit == u"port"_s)
                plan.SetPort(P(1, 1, 7), 10, {20}, u"neu"_s);
            else if (edit == u"bulk"_s)
                plan.BulkEdit(u"1/1/7"_s, 30, TBulkMode::Unchanged, {}, QString());
            else if (edit == u"csv"_s)
                plan.ImportPortCsv(Csv(u"port;name\n1/1/7;neu\n"_s));
            else if (edit == u"vlancsv"_s)
                plan.ImportVlanCsv(Csv(u"vlan;name\n40;Neu\n"_s));
            else if (edit == u"newvlan"_s)
                plan.NewVlan(40, u"Neu"_s);
            else if (edit == u"members"_s)
                plan.SetVlanMembers(30, u"Server LAN"_s, {{P(1, 1, 7), true, false}});
            else if (edit == u"delete"_s)
                plan.DeleteVlan(99);
            else if (edit == u"groups"_s) {
                // Assigning the group changes the site; Refresh then carries the group's VLANs
                // into the plan, so both steps are needed.
                c.Site.SetPortGroup(c.North->Id, P(1, 1, 7), c.AddGroup(u"G"_s, 30, {}));
                c.Refresh();
            } else if (edit == u"pending"_s)
                plan.ApplyPending({TPendingPort{P(1, 1, 7), false, 0, {}, true, u"neu"_s}}, {});
            else if (edit == u"show"_s)
                plan.Show(FixtureState(), true);
            else if (edit == u"reset"_s)
                plan.Reset();
            else if (edit == u"badcsv"_s)
                plan.ImportPortCsv(Csv(u"port;untagged\n1/1/7;30\n1/1/8;5000\n"_s));
            else if (edit == u"badbulk"_s)
                plan.BulkEdit(u"1/1/7, 9/1/1"_s, 30, TBulkMode::Unchanged, {}, QString());
            else if (edit == u"status"_s)
                plan.SetPortStatus(FixtureState()->PortStatus);
            else if (edit == u"addrow"_s)
                plan.FindOrAddRow(P(1, 1, 30));
        } catch (const EKelmarError &) {
        }
        QFETCH(bool, voids);
        // Void means an empty command list; otherwise exactly the earlier commands must still be
        // there.
        QCOMPARE(plan.PendingCommands(), voids ? QStringList() : SmallChangeCommands);
    }
};

TALMERO_TEST(TestStackPlan)
#include "tst_stackplan.moc"
