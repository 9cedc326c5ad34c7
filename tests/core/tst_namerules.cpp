// The name rule for text typed at the switch and the planner's refusal of every name and
// line that breaks it.
#include "core/namerules.h"
#include "core/planner.h"
#include "core/runningconfig.h"
#include "injectionforms.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString Config = u"vlan 1 name DEFAULT-VLAN by port\n!\nvlan 30 name Kameras by port\n untagged ethe 1/1/1\n!\n"
                       u"interface ethernet 1/1/1\n port-name Uplink\n!\n"_s;

// Every character of every line, checked without the rule under test; "?" only when asked.
bool HasEditingKey(const QStringList &Lines, bool QuestionMark = true)
{
    for (const QString &line : Lines)
        for (const QChar c : line)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || (QuestionMark && c == u'?')
                || (c.unicode() >= 0x80 && c.unicode() <= 0x9F) || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                return true;
    return false;
}

} // namespace

class TestNameRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each form is refused as a port name and as a VLAN name, by the rule and by the planner,
    // which then writes no line at all.
    void injectionRefused_data() { AddInjectionRows(); }
    void injectionRefused()
    {
        QFETCH(QString, name);
        QVERIFY(!NameCharProblem(name).isEmpty());
        QVERIFY(PortNameProblem(name).startsWith(u"Der Portname enthält "_s));
        QVERIFY(VlanNameProblem(name).startsWith(u"Der VLAN-Name enthält "_s));
        QVERIFY(CliLineUnsafe(u"port-name "_s + name));

        const auto state = ParseRunningConfig(Config);
        TDesiredPort wish;
        wish.Port = ParsePort(u"1/1/2"_s);
        wish.Name = name;
        wish.SetName = true;
        TDesiredPort move; // a valid wish beside it is not sent either
        move.Port = ParsePort(u"1/1/3"_s);
        move.Untagged = 30;
        for (const QList<TVlanSpec> &specs : {QList<TVlanSpec>{}, QList<TVlanSpec>{{40, name, false}},
                                              QList<TVlanSpec>{{30, name, false}}}) {
            const QList<TDesiredPort> wishes = specs.isEmpty() ? QList<TDesiredPort>{wish, move} : QList<TDesiredPort>{move};
            QStringList commands{u"stale"_s};
            QStringList errors;
            PlanChanges(*state, wishes, specs, commands, errors);
            QCOMPARE(commands, QStringList());
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith(specs.isEmpty() ? u"1/1/2: Der Portname enthält "_s
                                                               : u"VLAN %1: Der VLAN-Name enthält "_s.arg(specs.first().Vid)),
                     qPrintable(errors.first()));
            QVERIFY(!HasEditingKey(errors, false)); // the message shows no raw control character
        }
    }

    // The last guard, on lines that did not come from a checked name: any line with one of
    // the forms empties the whole list.
    void unsafeLinesRefused_data() { AddInjectionRows(); }
    void unsafeLinesRefused()
    {
        QFETCH(QString, name);
        QStringList commands{u"vlan 30"_s, u"untagged ethe 1/1/2"_s, u"exit"_s, u"interface ethernet 1/1/2"_s,
                             u"port-name "_s + name, u"exit"_s};
        QStringList errors{u"vorher"_s};
        QVERIFY(RefuseUnsafeLines(commands, errors));
        QCOMPARE(commands, QStringList());
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.last(), u"Befehlszeile mit Steuerzeichen oder „?“ wird nicht gesendet: port-name "_s + VisibleName(name));
        QStringList clean{u"vlan 30"_s, u"port-name Kamera 1"_s};
        QVERIFY(!RefuseUnsafeLines(clean, errors));
        QCOMPARE(clean.size(), 2);
    }

    void problemTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        QTest::newRow("plain") << u"Drucker 2. OG"_s << QString();
        QTest::newRow("umlauts and dashes") << u"Gäste-WLAN_Süd"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("non-BMP character") << u"Lager 📦"_s << QString();
        QTest::newRow("DEL") << u"Kamera\u007fx"_s << u"enthält das Steuerzeichen DEL (U+007F) an Stelle 7"_s;
        QTest::newRow("Ctrl-U") << u"a\u0015"_s << u"enthält das Steuerzeichen Strg+U (U+0015) an Stelle 2"_s;
        QTest::newRow("question mark") << u"wer?"_s << u"enthält ein „?“ (ruft am Switch die Hilfe auf) an Stelle 4"_s;
        QTest::newRow("C1 control") << u"x\u0091"_s << u"enthält das Steuerzeichen U+0091 an Stelle 2"_s;
        QTest::newRow("bidirectional override") << u"ab\u202ecd"_s
                                                << u"enthält das nicht druckbare Zeichen U+202E an Stelle 3"_s;
        QTest::newRow("unpaired surrogate") << u"x"_s + QChar(0xD800) << u"enthält das nicht druckbare Zeichen U+D800 an Stelle 2"_s;
    }
    void problemTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QCOMPARE(NameCharProblem(name), problem);
        QCOMPARE(CliLineUnsafe(name), !problem.isEmpty());
    }

    void lengthLimits()
    {
        QCOMPARE(PortNameProblem(QString(255, u'p')), QString());
        QCOMPARE(PortNameProblem(QString(1 << 20, u'p')),
                 u"Der Portname ist zu lang: 1048576 Zeichen, der Switch nimmt höchstens 255."_s);
        QCOMPARE(VlanNameProblem(QString(32, u'v')), QString());
        QCOMPARE(VlanNameProblem(QString(33, u'v')), u"Der VLAN-Name ist zu lang: 33 Zeichen, der Switch nimmt höchstens 32."_s);
        // The character comes first: a long name with DEL names the DEL.
        QVERIFY(PortNameProblem(QString(300, u'p') + QChar(0x7F)).contains(u"DEL"_s));
    }

    void visibleName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("clean stays") << u"Büro 2"_s << u"Büro 2"_s;
        QTest::newRow("question mark stays") << u"wer?"_s << u"wer?"_s;
        QTest::newRow("DEL and backspace") << u"a\u007f\u0008b"_s << u"a\u2421\u2408b"_s;
        QTest::newRow("line break") << u"a\r\nb"_s << u"a\u240d\u240ab"_s;
        QTest::newRow("separators") << u"a\u2028b\u0085"_s << u"a<U+2028>b<U+0085>"_s;
    }
    void visibleName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(VisibleName(name), shown);
    }

    // A name read from the switch that breaks the rule is never sent again by itself: it is
    // left alone while the wish keeps it, and replaced when the user gives a valid one.
    void readNameStaysUnsent()
    {
        auto state = ParseRunningConfig(Config);
        state->PortNames.insert(ParsePort(u"1/1/1"_s), u"Up\u007flink"_s);
        state->Vlans[30].Name = u"Kam?"_s;
        TDesiredPort keep;
        keep.Port = ParsePort(u"1/1/1"_s);
        keep.Name = u"Up\u007flink"_s;
        keep.SetName = true;
        QStringList commands, errors;
        PlanChanges(*state, {keep}, {{30, u"Kam?"_s, false}}, commands, errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(commands, QStringList());
        keep.Name = u"Uplink"_s;
        PlanChanges(*state, {keep}, {{30, u"Kameras"_s, false}}, commands, errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(commands, (QStringList{u"vlan 30 name Kameras"_s, u"exit"_s, u"interface ethernet 1/1/1"_s,
                                        u"port-name Uplink"_s, u"exit"_s}));
    }
};

TALMERO_TEST(TestNameRules)
#include "tst_namerules.moc"
