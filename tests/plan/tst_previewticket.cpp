// The change ticket of a preview: the stack's preview lines under a head naming site, stack,
// time, user and counts; the counts in the right number; the file name offered; which lines
// are errors and warnings.
#include "plankit.h"
#include "plan/previewticket.h"
#include "sites/workstation.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

// Takes one planned port change through TStackPlan's preview into a finished ticket, then checks
// the ticket's helpers one at a time. Those helpers need no plan: each gets a bare TPreviewTicket
// with just the fields it reads, or a single line of text. The table tests come in pairs, where
// QtTest runs the _data slot first and then the slot of the same name once per row. Nothing is
// shared between slots, so their order does not matter.
class TestPreviewTicket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One port renamed: the ticket holds the preview's lines as the log shows them.
    void ticketOfOneStack()
    {
        TStackPlan plan;
        plan.Show(FixtureState(), false);
        // Untagged 30 and no tagged VLANs are what the port already has, so only the name differs.
        // That gives the 3 commands counted below: the interface line, port-name and exit.
        plan.SetPort(P(1, 1, 9), 30, {}, u"Drucker"_s);
        const TPreview preview = plan.Preview();
        const QDateTime time(QDate(2026, 12, 15), QTime(4, 40, 12));
        const TPreviewTicket ticket = StackPreviewTicket(preview, u"Labor"_s, u"Lab (10.0.0.1)"_s, time);

        // User and machine are asked for at run time, so the expected head holds on whatever
        // computer runs the test.
        QStringList expected{u"Vorschau der VLAN-Änderungen"_s,
                             u"Standort: Labor"_s,
                             u"Stack:    Lab (10.0.0.1)"_s,
                             u"Zeit:     15.12.2026 04:40:12"_s,
                             u"Benutzer: %1 (Rechner %2)"_s.arg(CurrentUserName(), CurrentMachineName()),
                             u"Umfang:   3 Befehle, 0 Warnungen, keine Fehler"_s,
                             QString()};
        expected += preview.Lines.mid(1); // without the blank line that separates it in the log
        QCOMPARE(PreviewTicketLines(ticket), expected);
        // The head takes indexes 0 to 6, its closing blank line included, so index 7 must be the
        // preview's own title.
        QCOMPARE(expected.at(7), u"=== Vorschau ==="_s);
        QVERIFY(expected.contains(u"  port-name Drucker"_s));
        QCOMPARE(expected.last(), u"0 VLAN-Änderungen, 1 Port, 3 Befehle. Mit \"Anwenden\" ausführen."_s);
        // The text form ends the last line with a newline too, instead of only joining the lines.
        QCOMPARE(PreviewTicketText(ticket), expected.join(u'\n') + u'\n');
    }

    void counts_data()
    {
        QTest::addColumn<int>("commands");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("text");
        // "Fehler" reads the same for one and for many; zero errors become "keine", while zero
        // commands or warnings keep the digit 0.
        QTest::newRow("one of each") << 1 << 1 << 1 << u"1 Befehl, 1 Warnung, 1 Fehler"_s;
        QTest::newRow("many") << 13 << 2 << 0 << u"13 Befehle, 2 Warnungen, keine Fehler"_s;
        QTest::newRow("errors only") << 0 << 0 << 3 << u"0 Befehle, 0 Warnungen, 3 Fehler"_s;
    }
    void counts()
    {
        QFETCH(int, commands);
        QFETCH(int, warnings);
        QFETCH(int, errors);
        QFETCH(QString, text);
        TPreviewTicket ticket;
        ticket.Commands = commands;
        ticket.Warnings = warnings;
        ticket.Errors = errors;
        QCOMPARE(PreviewCounts(ticket), text);
    }

    // The target becomes a valid file name on every platform.
    void fileName_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::newRow("stack and address") << u"Lab (10.0.0.1)"_s << u"Vorschau_Lab (10.0.0.1)_20261215-0940.txt"_s;
        // The slash and each colon become one underscore, without merging neighbours: "fe80::1"
        // gives "fe80__1". Blanks, dots and parentheses stay.
        QTest::newRow("IPv6 and slash") << u"Core/1 (fe80::1)"_s << u"Vorschau_Core_1 (fe80__1)_20261215-0940.txt"_s;
    }
    void fileName()
    {
        QFETCH(QString, target);
        QFETCH(QString, name);
        TPreviewTicket ticket;
        ticket.Target = target;
        // The 59 seconds are cut off, not rounded up: 09:40:59 gives "0940".
        ticket.Time = QDateTime(QDate(2026, 12, 15), QTime(9, 40, 59));
        QCOMPARE(PreviewTicketFileName(ticket), name);
    }

    void lineKinds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        // The kinds go through the table as int, so the column and the comparison work on a plain
        // type.
        const int plain = int(TPreviewLineKind::Plain), warning = int(TPreviewLineKind::Warning),
                  error = int(TPreviewLineKind::Error);
        QTest::newRow("error") << u"FEHLER: VLAN(s) existieren nicht: 77"_s << error;
        QTest::newRow("error of a stack") << u"  FEHLER: VLAN(s) existieren nicht: 77"_s << error;
        QTest::newRow("stack with errors") << u"Stack \"Nord\": FEHLER"_s << error;
        QTest::newRow("warning") << u"ACHTUNG: VLAN 50 wird auf den Ports 1/1/4 geplant"_s << warning;
        QTest::newRow("warning of a stack") << u"  ACHTUNG: keine IP eingetragen"_s << warning;
        // The keyword counts by its place in the line, not by merely occurring: behind "port-name"
        // it is just part of a name.
        QTest::newRow("command naming the word") << u"  port-name FEHLER-Test"_s << plain;
        QTest::newRow("VLAN named so") << u"  VLAN 50    neu            ACHTUNG"_s << plain;
        QTest::newRow("blank") << QString() << plain;
    }
    void lineKinds()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QCOMPARE(int(PreviewLineKind(line)), kind);
    }
};

TALMERO_TEST(TestPreviewTicket)
#include "tst_previewticket.moc"
