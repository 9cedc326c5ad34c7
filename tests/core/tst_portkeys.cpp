// Port keys and list notations.
#include "core/errors.h"
#include "core/portkeys.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Builds the expected key by plain arithmetic instead of calling the parser, so the tests don't
// check ParsePort against itself. P(1, 1, 5) is 1001005. There is no range check: a module or port
// above 999 would carry into the next field.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }
constexpr TPortKey Lag(int n) { return LagKeyBase + n; }

// Returns the message of the EConfigError thrown by f. If f returns normally, the marker text
// comes back instead, so a missing error shows up as a readable mismatch in QCOMPARE. Other
// exception types pass through.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EConfigError &e) {
        return e.Message();
    }
    return u"<kein Fehler>"_s;
}
} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. QFETCH finds columns
// by name, so the variable name and type must match the addColumn call.
class TestPortKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsePort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("key");
        QTest::newRow("physical") << u"1/1/5"_s << P(1, 1, 5);
        // The largest physical key, 999999999: each field is limited to three digits.
        QTest::newRow("three digits") << u"999/999/999"_s << P(999, 999, 999);
        QTest::newRow("blanks and tab") << u" \t2/3/48 "_s << P(2, 3, 48);
        QTest::newRow("lag") << u"lag7"_s << Lag(7);
        QTest::newRow("LAG with blank") << u" LAG 7 "_s << Lag(7);
        // Number 0 is valid for a LAG, although a 0 in a physical port is rejected below.
        QTest::newRow("lag0") << u"lag0"_s << Lag(0);
        QTest::newRow("lag four digits") << u"Lag9999"_s << Lag(9999);
    }
    void parsePort()
    {
        QFETCH(QString, text);
        QFETCH(qint64, key);
        QCOMPARE(ParsePort(text), key);
    }

    void parsePortErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("port 0") << u"1/1/0"_s << u"Ungültiger Port: \"1/1/0\""_s;
        // A zero field has the right shape but a bad value, so the message lacks the format hint
        // that malformed text gets. It also quotes the text without its leading blank.
        QTest::newRow("unit 0") << u" 0/1/1"_s << u"Ungültiger Port: \"0/1/1\""_s;
        QTest::newRow("four digits") << u"1/1/1000"_s << u"Ungültiger Port: \"1/1/1000\" (erwartet z.B. 1/1/5 oder lag1)"_s;
        QTest::newRow("lag five digits") << u"lag12345"_s << u"Ungültiger Port: \"lag12345\" (erwartet z.B. 1/1/5 oder lag1)"_s;
        QTest::newRow("empty") << u""_s << u"Ungültiger Port: \"\" (erwartet z.B. 1/1/5 oder lag1)"_s;
        QTest::newRow("two parts") << u"1/5"_s << u"Ungültiger Port: \"1/5\" (erwartet z.B. 1/1/5 oder lag1)"_s;
        // U+0661 is a digit to Unicode-aware checks such as QChar::isDigit, but only 0 to 9 may
        // count here.
        QTest::newRow("arabic digits") << u"\u0661/1/1"_s << u"Ungültiger Port: \"\u0661/1/1\" (erwartet z.B. 1/1/5 oder lag1)"_s;
    }
    void parsePortErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(ErrorOf([&] { ParsePort(text); }), message);
    }

    void portToStr()
    {
        QCOMPARE(PortToStr(P(1, 1, 5)), u"1/1/5"_s);
        QCOMPARE(PortToStr(P(12, 3, 48)), u"12/3/48"_s);
        QCOMPARE(PortToStr(Lag(12)), u"lag12"_s);
        QCOMPARE(PortToStr(ParsePort(u" LAG 7 "_s)), u"lag7"_s);
    }

    void keyOrderAndUnits()
    {
        // Plain integer comparison must order ports by unit, then module, then port: 1001048 is
        // below 1002001.
        QVERIFY(P(1, 1, 48) < P(1, 2, 1));
        QVERIFY(P(1, 4, 999) < P(2, 1, 1));
        // LAGs lie above the highest physical key, which is why they come last in sorted lists and
        // in the generated text.
        QVERIFY(P(999, 999, 999) < Lag(0));
        QCOMPARE(UnitOfKey(P(3, 2, 1)), 3);
        // LAGs report unit 0, which no parsed port can have.
        QCOMPARE(UnitOfKey(Lag(3)), 0);
        // Unit and module are combined as 3 * 1000 + 2.
        QCOMPARE(UnitModuleOfKey(P(3, 2, 1)), 3002);
        // LAGs share the single group -1, so a LAG range counts as staying within one module.
        QCOMPARE(UnitModuleOfKey(Lag(1)), UnitModuleOfKey(Lag(200)));
        QCOMPARE(UnitModuleOfKey(Lag(1)), -1);
    }

    void parsePortList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TPortKeys>("keys");
        QTest::newRow("short range") << u"1/1/1-4"_s << TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4)};
        QTest::newRow("full range") << u"1/1/3-1/1/5"_s << TPortKeys{P(1, 1, 3), P(1, 1, 4), P(1, 1, 5)};
        // The result follows the input, unsorted and with duplicates, unlike ParseVlanList. Comma,
        // semicolon, blank and tab all separate entries.
        QTest::newRow("input order kept") << u"1/2/1, 1/1/1;lag2\tlag1"_s
                                          << TPortKeys{P(1, 2, 1), P(1, 1, 1), Lag(2), Lag(1)};
        QTest::newRow("duplicates kept") << u"1/1/1,1/1/1"_s << TPortKeys{P(1, 1, 1), P(1, 1, 1)};
        QTest::newRow("lag range") << u"lag1-3"_s << TPortKeys{Lag(1), Lag(2), Lag(3)};
        QTest::newRow("lag range with prefix") << u"lag1-LAG2"_s << TPortKeys{Lag(1), Lag(2)};
        QTest::newRow("one-port range") << u"1/1/7-7"_s << TPortKeys{P(1, 1, 7)};
        QTest::newRow("empty") << u" ,; "_s << TPortKeys{};
    }
    void parsePortList()
    {
        QFETCH(QString, text);
        QFETCH(TPortKeys, keys);
        QCOMPARE(ParsePortList(text), keys);
    }

    void parsePortListCounts()
    {
        QCOMPARE(ParsePortList(u"1/1/1-24"_s).size(), 24);
        // The extra parentheses keep the preprocessor from splitting the braced list into several
        // macro arguments.
        QCOMPARE(ParsePortList(u"lag1-lag4"_s), (TPortKeys{Lag(1), Lag(2), Lag(3), Lag(4)}));
        // The widest ranges still accepted stay within what one module or the LAG numbers hold.
        QCOMPARE(ParsePortList(u"lag0-9999"_s).size(), 10000);
        QCOMPARE(ParsePortList(u"1/1/1-999"_s).size(), 999);
    }

    void parsePortListErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("backwards") << u"1/1/5-3"_s << u"Bereich \"1/1/5-3\" ist rückwärts angegeben"_s;
        QTest::newRow("across modules") << u"1/1/47-1/2/2"_s
                                        << u"Bereich \"1/1/47-1/2/2\" muss innerhalb derselben Unit/Modul liegen"_s;
        // Port 1000 would carry: 1001000 + 1000 is 1002000, a key belonging to module 1/2. That is
        // why the module message is expected here.
        QTest::newRow("short form leaves module") << u"1/1/5-1000"_s
                                                  << u"Bereich \"1/1/5-1000\" muss innerhalb derselben Unit/Modul liegen"_s;
        QTest::newRow("port to lag") << u"1/1/1-lag2"_s << u"Ungültige Portangabe \"1/1/1-lag2\""_s;
        // Unreadable range ends are reported with the whole input, while a bad order or module
        // change quotes only the range.
        QTest::newRow("not a number, whole text") << u"1/1/2, 1/1/1-x"_s << u"Ungültige Portangabe \"1/1/2, 1/1/1-x\""_s;
        QTest::newRow("overflow") << u"lag1-99999999999"_s << u"Ungültige Portangabe \"lag1-99999999999\""_s;
        // Blanks separate entries, so the dash stands alone and is read as a range with an empty
        // left side. ParseVlanList skips such a dash instead.
        QTest::newRow("lone dash") << u"1/1/1 - 1/1/5"_s << u"Ungültiger Port: \"\" (erwartet z.B. 1/1/5 oder lag1)"_s;
        QTest::newRow("bad left side") << u"1/1/0-3"_s << u"Ungültiger Port: \"1/1/0\""_s;
        // LAG numbers a switch cannot have, which would expand into billions of keys.
        QTest::newRow("huge lag range") << u"1/1/1, lag1-2000000000"_s
                                        << u"Ungültige Portangabe \"1/1/1, lag1-2000000000\""_s;
        QTest::newRow("lag range past four digits") << u"lag1-lag10000"_s << u"Ungültige Portangabe \"lag1-lag10000\""_s;
        // The second dash makes the end -3, which must be refused as unreadable rather than
        // reported as a backwards range.
        QTest::newRow("negative lag end") << u"lag5--3"_s << u"Ungültige Portangabe \"lag5--3\""_s;
    }
    void parsePortListErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(ErrorOf([&] { ParsePortList(text); }), message);
    }

    void portListToCli_data()
    {
        QTest::addColumn<TPortKeys>("keys");
        QTest::addColumn<int>("perLine");
        QTest::addColumn<QStringList>("lines");
        // The keys are sorted first, which brings lag 1 and lag 2 together. That leaves five
        // entries: 1-4, 6, 8-9, 1/2/1 and the LAG pair. perLine counts entries, not ports, so they
        // split into lines of three and two.
        QTest::newRow("example") << TPortKeys{Lag(2), P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 6),
                                              P(1, 1, 8), P(1, 1, 9), P(1, 2, 1), Lag(1)}
                                 << 3
                                 << QStringList{u"ethe 1/1/1 to 1/1/4 ethe 1/1/6 ethe 1/1/8 to 1/1/9"_s,
                                                u"ethe 1/2/1 lag 1 to 2"_s};
        QTest::newRow("never across modules") << TPortKeys{P(1, 1, 48), P(1, 2, 1)} << 3
                                              << QStringList{u"ethe 1/1/48 ethe 1/2/1"_s};
        QTest::newRow("never across units") << TPortKeys{P(1, 1, 999), P(1, 2, 1), P(2, 1, 1)} << 1
                                            << QStringList{u"ethe 1/1/999"_s, u"ethe 1/2/1"_s, u"ethe 2/1/1"_s};
        QTest::newRow("lag single") << TPortKeys{Lag(5)} << 3 << QStringList{u"lag 5"_s};
        // No keys give no lines at all, not one empty line.
        QTest::newRow("none") << TPortKeys{} << 3 << QStringList{};
    }
    void portListToCli()
    {
        QFETCH(TPortKeys, keys);
        QFETCH(int, perLine);
        QFETCH(QStringList, lines);
        QCOMPARE(PortListToCli(keys, perLine), lines);
    }

    void portListToText_data()
    {
        QTest::addColumn<TPortKeys>("keys");
        QTest::addColumn<QString>("text");
        TPortKeys example;
        for (int p = 1; p <= 24; ++p)
            example.append(P(1, 1, p));
        // Port 25 is left out so that the run ends at 24 and 26 stands alone.
        example << P(1, 1, 26) << Lag(1) << Lag(2);
        QTest::newRow("example") << example << u"1/1/1-24, 1/1/26, lag1-2"_s;
        QTest::newRow("unsorted") << TPortKeys{P(2, 1, 2), P(1, 1, 1), P(2, 1, 1)} << u"1/1/1, 2/1/1-2"_s;
        QTest::newRow("empty") << TPortKeys{} << u""_s;
    }
    void portListToText()
    {
        QFETCH(TPortKeys, keys);
        QFETCH(QString, text);
        QCOMPARE(PortListToText(keys), text);
    }

    void parseVlanList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TVlanIds>("vids");
        QTest::newRow("list and range") << u"20-22,10"_s << TVlanIds{10, 20, 21, 22};
        // Reads as 5, 3, 5, 3, 4 and comes back sorted with each id once.
        QTest::newRow("plus and duplicates") << u"5+3 5\t3-4"_s << TVlanIds{3, 4, 5};
        // The result is the two ids, not the range from 10 to 20: a range must be written without
        // blanks.
        QTest::newRow("lone dash skipped") << u"10 - 20"_s << TVlanIds{10, 20};
        QTest::newRow("bounds") << u"1,4095"_s << TVlanIds{1, 4095};
        QTest::newRow("blank") << u"  "_s << TVlanIds{};
    }
    void parseVlanList()
    {
        QFETCH(QString, text);
        QFETCH(TVlanIds, vids);
        QCOMPARE(ParseVlanList(text), vids);
    }

    void parseVlanListErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << u"0"_s << u"Ungültige VLAN-Angabe \"0\" (1-4095)"_s;
        // A readable number out of bounds is quoted alone; text that can't be read, as in the rows
        // further down, quotes the whole list.
        QTest::newRow("too big") << u"10,4096"_s << u"Ungültige VLAN-Angabe \"4096\" (1-4095)"_s;
        QTest::newRow("backwards") << u"5-3"_s << u"Ungültige VLAN-Angabe \"5-3\" (1-4095)"_s;
        QTest::newRow("open end") << u"1, 5-"_s << u"Ungültige VLAN-Liste \"1, 5-\""_s;
        QTest::newRow("word") << u"zehn"_s << u"Ungültige VLAN-Liste \"zehn\""_s;
        // Too large for an int, so it counts as unreadable rather than out of bounds.
        QTest::newRow("overflow") << u"99999999999"_s << u"Ungültige VLAN-Liste \"99999999999\""_s;
    }
    void parseVlanListErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(ErrorOf([&] { ParseVlanList(text); }), message);
    }

    void vlanListToStr_data()
    {
        QTest::addColumn<TVlanIds>("vids");
        QTest::addColumn<QString>("text");
        // Only runs of three or more are joined with a dash, so 5 6 7 becomes 5-7 but 12 13 stays
        // as two ids.
        QTest::newRow("example") << TVlanIds{1, 5, 6, 7, 9, 12, 13} << u"1 5-7 9 12 13"_s;
        QTest::newRow("pair") << TVlanIds{4, 5} << u"4 5"_s;
        QTest::newRow("three") << TVlanIds{4, 5, 6} << u"4-6"_s;
        QTest::newRow("empty") << TVlanIds{} << u""_s;
    }
    void vlanListToStr()
    {
        QFETCH(TVlanIds, vids);
        QFETCH(QString, text);
        QCOMPARE(VlanListToStr(vids), text);
    }

    void mergeVlansAndKeySet()
    {
        QCOMPARE(MergeVlans({30, 10}, {20, 10, 40}), (TVlanIds{10, 20, 30, 40}));
        QCOMPARE(MergeVlans({}, {}), TVlanIds{});
        TKeySet a{P(1, 1, 3), Lag(1)};
        TKeySet b{P(1, 1, 1), P(1, 1, 3)};
        // Port 1/1/3 is in both sets and lag 1 is included again afterwards, so the count must end
        // at 3, not 5.
        a.IncludeAll(b);
        a.Include(Lag(1));
        QCOMPARE(a.Count(), 3);
        QVERIFY(a.Has(P(1, 1, 1)) && !a.Has(P(1, 1, 2)));
        QCOMPARE(a.Sorted(), (TPortKeys{P(1, 1, 1), P(1, 1, 3), Lag(1)}));
    }

    // The set against QSet under a long random mix of inserts and removals (removal
    // shifts entries back along their probe chains, which is easy to get wrong).
    void keySetMatchesReferenceSet()
    {
        // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
        QRandomGenerator rng(42);
        TKeySet set;
        QSet<TPortKey> reference;
        for (int step = 0; step < 200000; ++step) {
            // Only 300 LAGs and 4 * 400 ports are possible. With 200000 steps over 1900 keys,
            // repeated inserts and removals of absent keys happen often.
            const TPortKey key = rng.bounded(3) == 0 ? Lag(int(rng.bounded(300))) : P(1 + int(rng.bounded(4)), 1, 1 + int(rng.bounded(400)));
            if (rng.bounded(3) == 0) {
                set.Remove(key);
                reference.remove(key);
            } else {
                set.Include(key);
                reference.insert(key);
            }
            // The full comparison is costly, so it runs 40 times in all. Equal counts plus each
            // reference key being found rule out both lost and surplus entries.
            if (step % 5000 == 0) {
                QCOMPARE(set.Count(), reference.size());
                for (TPortKey k : reference)
                    QVERIFY(set.Has(k));
            }
        }
        // QSet has no defined order, so the keys are sorted before comparing with Sorted().
        TPortKeys expected(reference.cbegin(), reference.cend());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(set.Sorted(), expected);
        TKeySet copy = set;
        QVERIFY(copy == set);
        // Removing from the copy must leave the original alone; if both shared storage, they would
        // still compare equal.
        copy.Remove(expected.first());
        QVERIFY(!(copy == set));
    }
};

// The moc include after this line is needed because a Q_OBJECT class is defined in a .cpp file,
// and it must follow the class definition.
TALMERO_TEST(TestPortKeys)
#include "tst_portkeys.moc"
