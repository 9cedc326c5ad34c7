// The checks of the port and VLAN list imports: every problem of a file at once, unknown
// ports and VLAN typos before anything is planned, names the switch would act on, and the
// VLANs a file would create.
#include "core/csvimportcheck.h"
#include "core/errors.h"
#include "core/namerules.h"
#include "core/portpresence.h"
#include "injectionforms.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<TCsvProblem>)

namespace {

constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }

// Unit 1 with 48 ports, its status read; unit 2 named by the configuration only (no status);
// LAG 1; VLANs 1, 10, 20 exist, 30 is planned, 40 is marked for deletion.
TSwitchState Stack()
{
    TSwitchState s;
    for (int p = 1; p <= 48; ++p) {
        s.KnownPorts.Include(P(1, 1, p));
        s.PortStatus.insert(P(1, 1, p), TPortStatus());
    }
    s.KnownPorts.Include(P(2, 1, 1));
    s.UnitModels.insert(1, u"ICX7450-48P"_s);
    s.UnitModels.insert(2, QString());
    s.Lags[1].Number = 1;
    s.KnownPorts.Include(LagKeyBase + 1);
    return s;
}

const TVlanIds Known{1, 10, 20, 30};
const TVlanIds Deleted{40};

TPortCsvImport Check(const QString &Text)
{
    return CheckPortCsv(ParseCsv(Text), Stack(), Known, Deleted);
}

QStringList Texts(const QList<TCsvProblem> &Problems)
{
    QStringList texts;
    for (const TCsvProblem &p : Problems)
        texts << CsvProblemText(p);
    return texts;
}

} // namespace

class TestCsvImportCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The measured case: a VLAN typo and a port the unit does not have. Both are reported
    // before anything is planned; the new VLAN is listed for the question.
    void unknownPortAndNewVlan()
    {
        const TPortCsvImport check = Check(u"port;untagged;tagged;name\n1/1/12;4000;;x\n1/1/99;10;;y\n"_s);
        QCOMPARE(Texts(check.Problems),
                 QStringList{u"Zeile 3, Spalte „port“, Wert „1/1/99“: Port 1/1/99 gibt es auf diesem Stack nicht "
                             u"(weder in der Konfiguration noch im Port-Status von Unit 1)."_s});
        QCOMPARE(check.NewVlans, TVlanIds{4000});
        QCOMPARE(NewVlansQuestion(check.NewVlans), u"VLAN 4000 existiert nicht – anlegen?"_s);
        QCOMPARE(NewVlansQuestion({31, 32}), u"VLANs 31, 32 existieren nicht – anlegen?"_s);
    }

    // Every problem of the file, in file order, with line, column, value and reason.
    void allProblemsAtOnce()
    {
        const TPortCsvImport check = Check(u"port;untagged;tagged;name\n"
                                           u"1/1/5;zehn;;ok\n"
                                           u"# Kommentar\n"
                                           u"9/1/1;10;+40;\n"
                                           u"lag7;;10-;\n"
                                           u";;;\n"
                                           u"1/1/9-2;;;\n"
                                           u";10;;\n"_s);
        QCOMPARE(Texts(check.Problems),
                 (QStringList{u"Zeile 2, Spalte „untagged“, Wert „zehn“: ungültiges Untagged-VLAN \"zehn\""_s,
                              u"Zeile 4, Spalte „port“, Wert „9/1/1“: Port 9/1/1: Unit 9 gehört nicht zu diesem Stack."_s,
                              u"Zeile 4, Spalte „tagged“, Wert „+40“: VLAN 40 ist zum Löschen vorgemerkt."_s,
                              u"Zeile 5, Spalte „port“, Wert „lag7“: lag7 gibt es auf diesem Stack nicht (keine LAG 7 "
                              u"in der Konfiguration)."_s,
                              u"Zeile 5, Spalte „tagged“, Wert „10-“: Ungültige VLAN-Liste \"10-\""_s,
                              u"Zeile 7, Spalte „port“, Wert „1/1/9-2“: Bereich \"1/1/9-2\" ist rückwärts angegeben"_s,
                              u"Zeile 8, Spalte „port“, Wert „“: Kein Port angegeben."_s}));
        const QString message = CsvProblemsMessage(u"CSV"_s, check.Problems);
        QVERIFY(message.startsWith(u"CSV: 7 Problem(e) in der Datei – nichts übernommen.\r\nZeile 2, "_s));
        QCOMPARE(message.count(u"\r\n"_s), 7);
    }

    // A port of a unit whose status was not read, a named LAG, aliases, "+" and "-".
    void entries()
    {
        const TPortCsvImport check =
            Check(u"Interface;PVID;Trunk;Beschreibung\n2/1/30;20;+10,30;Drucker\nlag1;;-;\n1/1/1-2;;;Büro 2\n"_s);
        QCOMPARE(check.Problems, QList<TCsvProblem>());
        QCOMPARE(check.NewVlans, TVlanIds());
        QCOMPARE(check.Entries.size(), 4);
        QCOMPARE(check.Entries[0], (TPortCsvEntry{2, P(2, 1, 30), 20, true, true, {10, 30}, u"Drucker"_s}));
        QCOMPARE(check.Entries[1], (TPortCsvEntry{3, LagKeyBase + 1, 0, true, false, {}, QString()}));
        QCOMPARE(check.Entries[3], (TPortCsvEntry{4, P(1, 1, 2), 0, false, false, {}, u"Büro 2"_s}));
    }

    // Every injection form in a name is a problem of its row; nothing of the file is taken.
    void injectionInNames_data() { AddInjectionRows(); }
    void injectionInNames()
    {
        QFETCH(QString, name);
        QString quoted = name;
        quoted.replace(u"\""_s, u"\"\""_s);
        const TPortCsvImport check = Check(u"port;name\n1/1/1;Uplink\n1/1/2;\""_s + quoted + u"\"\n"_s);
        QCOMPARE(check.Problems.size(), 1);
        QCOMPARE(check.Problems[0].Line, 3);
        QCOMPARE(check.Problems[0].Column, u"name"_s);
        QVERIFY2(check.Problems[0].Reason.startsWith(u"Der Portname enthält "_s), qPrintable(check.Problems[0].Reason));
        // The message shows the value with its characters made visible.
        QVERIFY(!Texts(check.Problems).first().contains(QChar(0x7F)));

        const TVlanCsvImport vlans = CheckVlanCsv(ParseCsv(u"vlan;name\n50;ok\n51;\""_s + quoted + u"\"\n"_s));
        QCOMPARE(vlans.Problems.size(), 1);
        QCOMPARE(vlans.Problems[0].Line, 3);
        QVERIFY(vlans.Problems[0].Reason.startsWith(u"Der VLAN-Name enthält "_s));
    }

    void longNames()
    {
        const TPortCsvImport check = Check(u"port;name\n1/1/3;"_s + QString(1 << 20, u'n') + u"\n"_s);
        QCOMPARE(Texts(check.Problems),
                 QStringList{u"Zeile 2, Spalte „name“, Wert „"_s + QString(40, u'n')
                             + u"…“: Der Portname ist zu lang: 1048576 Zeichen, der Switch nimmt höchstens 255."_s});
        // A VLAN name is cut to what the switch takes, as before.
        const TVlanCsvImport vlans = CheckVlanCsv(ParseCsv(u"vlan;name\n60;"_s + QString(40, u'v') + u"\n"_s));
        QCOMPARE(vlans.Problems, QList<TCsvProblem>());
        QCOMPARE(vlans.Entries, (QList<TVlanCsvEntry>{{2, 60, QString(32, u'v')}}));
    }

    void vlanProblems()
    {
        const TVlanCsvImport check = CheckVlanCsv(ParseCsv(u"name;vlan\nA;50\nB\nC;4096\n;\n"_s));
        QCOMPARE(Texts(check.Problems),
                 (QStringList{u"Zeile 3, Spalte „vlan“, Wert „“: ungültige VLAN-ID \"\""_s,
                              u"Zeile 4, Spalte „vlan“, Wert „4096“: ungültige VLAN-ID \"4096\""_s}));
        QVERIFY_THROWS_EXCEPTION(EConfigError, CheckVlanCsv(ParseCsv(u"name\nA\n"_s)));
        QVERIFY_THROWS_EXCEPTION(EConfigError, CheckPortCsv(ParseCsv(u"name\nA\n"_s), Stack(), Known, Deleted));
    }

    // What "Vorschau" refuses: changes of ports the stack does not have.
    void missingPorts()
    {
        const TSwitchState state = Stack();
        TPortChanges changes;
        for (TPortKey p : {P(1, 1, 48), P(1, 1, 49), P(2, 1, 9), P(3, 1, 1), LagKeyBase + 1, LagKeyBase + 2})
            changes.append(TPortChange{p, 1, 10, {}, {}, {}, {}, false});
        QCOMPARE(MissingPortErrors(state, changes),
                 (QStringList{u"Port 1/1/49 gibt es auf diesem Stack nicht (weder in der Konfiguration noch im "
                              u"Port-Status von Unit 1)."_s,
                              u"Port 3/1/1: Unit 3 gehört nicht zu diesem Stack."_s,
                              u"lag2 gibt es auf diesem Stack nicht (keine LAG 2 in der Konfiguration)."_s}));
    }
};

TALMERO_TEST(TestCsvImportCheck)
#include "tst_csvimportcheck.moc"
