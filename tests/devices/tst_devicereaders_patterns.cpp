// The hand-written device table readers against the pattern-based reference readers: the same
// device map and MAC-to-port table for the fixtures and for thousands of seeded generated and
// mutated tables.
#include "devices/devicereaders.h"
#include "devices/devicetext.h"
#include "devicetestutil.h"
#include "patternreaders.h"
#include "testregistry.h"

#include <QTest>

#include <random>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Seeded pieces of table text: realistic rows, rows with odd fields, and random edits.
class TTableGenerator {
public:
    // The same seed gives the same stream of numbers. All methods draw from this one stream, so
    // one extra draw anywhere changes everything generated after it.
    explicit TTableGenerator(quint32 Seed) : FRandom(Seed) {}

    // Returns 0 to N - 1. N must be above zero, since the remainder would otherwise divide by
    // zero.
    int Below(int N) { return int(FRandom() % quint32(N)); }
    // Below(100) ends at 99, so 0 percent never hits and 100 percent always does. The test rows
    // with those two values rely on that.
    bool Chance(int Percent) { return Below(100) < Percent; }
    // Returns a reference into the list, so the list must not be empty and must outlive the use;
    // the callers pass static lists.
    template <typename T>
    const T &Pick(const QList<T> &List) { return List[Below(int(List.size()))]; }

    // Mostly 2 to 13 spaces, as in aligned columns, otherwise one of the rarer separators,
    // including a carriage return in the middle of a line.
    QString Blanks()
    {
        static const QStringList blanks{u" "_s, u"  "_s, u"      "_s, u"\t"_s, u" \t "_s, u"\v"_s, u"\f"_s, u"\r"_s};
        return Chance(85) ? QString(2 + Below(12), u' ') : Pick(blanks);
    }
    // Nine digits in ten come from the first 16 characters and are lower case; the rest may be any
    // of the 22, so upper case is mixed in.
    QString Hex(int Count)
    {
        static const QString digits = u"0123456789abcdefABCDEF"_s;
        QString s;
        for (int i = 0; i < Count; ++i)
            s += digits[Below(Chance(90) ? 16 : int(digits.size()))];
        return s;
    }
    QString Mac()
    {
        // Few distinct addresses, so that MACs repeat across lines and tables.
        if (Chance(60)) {
            // One address appears in both letter cases to test that they count as one device, and
            // the all-zero one reaches the rule for unresolved entries.
            static const QStringList known{u"cc4e.246d.8d00"_s, u"CC4E.246D.8D00"_s, u"0024.a8f0.1b22"_s,
                                           u"609c.9f31.afe0"_s, u"0000.0000.0000"_s, u"d4c1.9e8f.1108"_s};
            return Pick(known);
        }
        return Hex(4) + u'.' + Hex(4) + u'.' + Hex(4);
    }
    QString Port()
    {
        // Usable names stand beside near misses such as lag0, 1//5 and 1/1/5x. No verdict is
        // stored with them: the test only asks that both readers agree.
        static const QStringList ports{u"1/1/3"_s,  u"1/1/5"_s,  u"2/1/17"_s, u"12/2/4"_s, u"lg2"_s,     u"LAG2"_s,
                                       u"lag7"_s,   u"Lg61"_s,   u"lag0"_s,   u"lg12345"_s, u"0/1/1"_s,  u"1/1/1000"_s,
                                       u"001/1/1"_s, u"mgmt1"_s, u"v1"_s,     u"2"_s,       u"1/1/5x"_s, u"1//5"_s,
                                       u"lag"_s,    u"lg"_s,     u"lgg1"_s,   u"1/1/0"_s,   u"ethe"_s};
        return Pick(ports);
    }
    QString Ip()
    {
        if (Chance(10))
            return u"1234.5.6.7"_s;
        // The first number reaches 299 and the last 999, so values above 255 occur and both
        // readers have to treat them alike.
        return u"%1.%2.%3.%4"_s.arg(Below(300)).arg(Below(256)).arg(Below(256)).arg(Below(1000));
    }

    // Each column after the port is drawn on its own, so rows range from MAC and port alone to
    // type, age, VLAN, action and trailing blanks.
    QString MacLine()
    {
        static const QStringList types{u"Dynamic"_s, u"Static"_s, u"dynamic"_s, u"120"_s, u"0"_s};
        // "10forward" starts with digits: a reader that stops at the first letter would take it
        // for VLAN 10.
        static const QStringList actions{u"forward"_s, u"Forward"_s, u"drop"_s, u"fwd-1"_s, u"10forward"_s};
        QString line = Chance(20) ? Blanks() : QString();
        line += Mac() + Blanks() + Port();
        if (Chance(95))
            line += Blanks() + Pick(types);
        if (Chance(30))
            line += Blanks() + QString::number(Below(5000));
        if (Chance(85))
            line += Blanks() + (Chance(5) ? u"99999999999"_s : QString::number(Below(4096)));
        if (Chance(25))
            line += Blanks() + Pick(actions);
        if (Chance(20))
            line += Blanks();
        return line;
    }
    QString ArpLine()
    {
        static const QStringList types{u"Dynamic"_s, u"Static"_s, u"Pend"_s};
        // The number has at most three digits and is padded to five, so at least two blanks
        // separate it from the address.
        QString line = QString::number(1 + Below(500)).leftJustified(5) + Ip() + Blanks()
            + (Chance(8) ? u"None"_s : Mac()) + Blanks() + Pick(types) + Blanks() + QString::number(Below(10));
        // One row in ten has no port, which moves the status word into the port's place.
        if (Chance(90))
            line += Blanks() + Port();
        line += Blanks() + (Chance(80) ? u"Valid"_s : u"Pend"_s);
        if (Chance(70))
            line += Blanks() + QString::number(Below(4096));
        return line;
    }
    // Returns a single line: one time in ten a local port, one time in ten a neighbour, otherwise
    // a field. Blocks arise only from the order of the lines, so fields without a neighbour and
    // neighbours without a port come up too.
    QString LldpLines()
    {
        static const QStringList labels{u"Chassis ID (MAC address)"_s, u"Port ID (interface name)"_s,
                                        u"Port ID (locally assigned)"_s, u"Port description"_s,
                                        u"System name"_s, u"System description"_s, u"System capabilities"_s,
                                        u"Management address (IPv4)"_s, u"Management address (IPv6)"_s,
                                        u"Time to live"_s, u"CHASSIS id (mac)"_s, u"system NAME"_s,
                                        u"Enabled capabilities"_s, u"Port VLAN ID"_s};
        static const QStringList values{u"\"core-sw\""_s, u"609c.9f31.afe0"_s, u"10.0.0.2"_s, u"bridge, router"_s,
                                        u"\"GigabitEthernet1/0/1\""_s, u""_s, u"\" quoted \""_s, u"fe80::1"_s};
        QString text;
        const int kind = Below(10);
        // Labels match in any letter case; a case-insensitive pattern also takes the long s for s.
        const auto oddCase = [this](QString label) {
            for (QChar &c : label) {
                if (Chance(10))
                    c = c.isUpper() ? c.toLower() : c.toUpper();
                else if (c == u's' && Chance(10))
                    c = QChar(0x017F);
            }
            return label;
        };
        if (kind == 0)
            text = oddCase(u"Local port"_s) + u": "_s + Port();
        else if (kind == 1)
            text = u"  "_s + oddCase(u"Neighbor"_s) + u": "_s + Mac() + u", TTL 120 seconds"_s;
        else
            text = QString(2 + 2 * Below(2), u' ') + (Chance(85) ? u"+ "_s : QString()) + oddCase(Pick(labels))
                + QString(Below(6), u' ') + u": "_s + Pick(values);
        return text;
    }

    // One random edit: a character inserted, removed or replaced; the alphabet holds what
    // the matching rules tell apart (white space kinds, digits of other scripts, letters
    // that fold to ASCII letters, separators).
    QString Mutate(QString Text)
    {
        // U+212A folds to k as U+017F does to s, and U+0663 and U+FF11 are digits outside ASCII.
        // There is no line feed, so an edit cannot split a line at one.
        static const QString alphabet = u" \t\v\f\r.:/()+\"0123456789abcdefABCDEFlgLGsSkKxX-,"
                                        u"\u017F\u212A\u0130\u0131\u0085\u00A0\u2028\uFFFD\u0000\u0663\uFF11"_s;
        const int edits = 1 + Below(3);
        for (int i = 0; i < edits; ++i) {
            // The position may equal the length, which is valid for inserting only. Removing and
            // replacing therefore check it again and do nothing at the end or in an empty line.
            const int at = Text.isEmpty() ? 0 : Below(int(Text.size()) + 1);
            const QChar c = alphabet[Below(int(alphabet.size()))];
            switch (Below(3)) {
            case 0: Text.insert(at, c); break;
            case 1: if (at < Text.size()) Text.remove(at, 1); break;
            default: if (at < Text.size()) Text[at] = c; break;
            }
        }
        return Text;
    }

    // A table of Lines lines made by Make, every line mutated with the given chance.
    template <typename F>
    QString Table(int Lines, int MutatePercent, F Make)
    {
        // Lines are edited before they are joined, so the line ends themselves stay intact. One
        // kind of line end is used for the whole table, and one table in five lacks the last one.
        QStringList lines;
        for (int i = 0; i < Lines; ++i) {
            QString line = Make();
            lines << (Chance(MutatePercent) ? Mutate(line) : line);
        }
        return lines.join(Chance(15) ? u"\r\n"_s : u"\n"_s) + (Chance(80) ? u"\n"_s : QString());
    }

private:
    std::mt19937 FRandom;
};

// Prints each MAC with its numeric key, such as 1001003 for 1/1/3, and sorts the lines so that the
// container's own order cannot cause a difference.
QStringList DescribeMacPorts(const TMacPorts &MacPorts)
{
    QStringList lines;
    for (auto it = MacPorts.cbegin(); it != MacPorts.cend(); ++it)
        lines << it.key() + u" -> "_s + QString::number(it.value());
    lines.sort();
    return lines;
}

// The readers one by one and together; a failure names the first table that differs.
void CompareWithPatterns(const QString &Mac, const QString &Arp, const QString &Lldp)
{
    // Each side keeps its own map and MAC-to-port table throughout, so neither reader can hide the
    // other's mistake. A failing QCOMPARE leaves only this function; the calling test runs on
    // unless it checks for the failure.
    TDeviceMap handMap, patternMap;
    TMacPorts handPorts, patternPorts;
    ParseMacTable(Mac, handMap, handPorts);
    PatternMacTable(Mac, patternMap, patternPorts);
    QCOMPARE(DescribeMap(handMap), DescribeMap(patternMap));
    QCOMPARE(DescribeMacPorts(handPorts), DescribeMacPorts(patternPorts));

    // Has to follow the MAC tables, because the ports they found decide whether an ARP line adds
    // an address to a device or places a new one. Both port tables are known to be equal by now.
    ParseArpTable(Arp, handMap, handPorts);
    PatternArpTable(Arp, patternMap, patternPorts);
    // Devices only the ARP table places come in no particular order.
    QStringList handAfterArp = DescribeMap(handMap), patternAfterArp = DescribeMap(patternMap);
    handAfterArp.sort();
    patternAfterArp.sort();
    QCOMPARE(handAfterArp, patternAfterArp);
    // The LLDP readers start from empty maps, so a difference here comes from the LLDP text alone.
    TDeviceMap handLldp, patternLldp;
    ParseLldpDetail(Lldp, handLldp);
    PatternLldpDetail(Lldp, patternLldp);
    QCOMPARE(DescribeMap(handLldp), DescribeMap(patternLldp));

    // Compared without sorting, because ParseDevices puts the devices of a port in a defined
    // order, which has to match as well.
    QCOMPARE(DescribeMap(ParseDevices(Mac, Arp, Lldp)), DescribeMap(PatternDevices(Mac, Arp, Lldp)));
}

} // namespace

// Agreement between the two implementations is the only measure here, so each test also makes sure
// that there was something to compare or feeds in both usable and broken text.
class TestDeviceReadersAgainstPatterns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixtures()
    {
        const QString mac = ReadFixture(u"mac-address.txt"_s);
        const QString macAge = ReadFixture(u"mac-address-age.txt"_s);
        const QString arp = ReadFixture(u"arp.txt"_s);
        const QString lldp = ReadFixture(u"lldp-detail.txt"_s);
        // Two readers given empty text agree on nothing at all, so an empty fixture must fail
        // here.
        QVERIFY(!mac.isEmpty() && !macAge.isEmpty() && !arp.isEmpty() && !lldp.isEmpty());
        CompareWithPatterns(mac, arp, lldp);
        CompareWithPatterns(macAge, arp, lldp);
        // The fixtures do give devices and neighbours, so the comparison above compared something.
        QVERIFY(DescribeMap(ParseDevices(mac, arp, lldp)).size() > 10);
    }

    // Unedited rows mostly follow the accepted forms, while edited ones sit close to the border
    // between accepted and rejected.
    void generatedTables_data()
    {
        QTest::addColumn<int>("mutatePercent");
        QTest::newRow("realistic rows") << 0;
        QTest::newRow("some rows edited") << 30;
        QTest::newRow("every row edited") << 100;
    }
    void generatedTables()
    {
        QFETCH(int, mutatePercent);
        // The percentage is added to the seed, so the three rows work on different tables, yet a
        // failure comes back on the next run.
        TTableGenerator gen(quint32(20261214 + mutatePercent));
        qsizetype devices = 0;
        for (int round = 0; round < 1500; ++round) {
            const QString mac = gen.Table(1 + gen.Below(12), mutatePercent, [&] { return gen.MacLine(); });
            const QString arp = gen.Table(1 + gen.Below(8), mutatePercent, [&] { return gen.ArpLine(); });
            const QString lldp = gen.Table(1 + gen.Below(25), mutatePercent, [&] { return gen.LldpLines(); });
            CompareWithPatterns(mac, arp, lldp);
            // Without this check the loop would go on after a failure, as the comparison returns
            // only from its own function. The three texts are logged because the differing lists
            // alone do not show the input.
            if (QTest::currentTestFailed()) {
                qWarning("round %d\nMAC:\n%s\nARP:\n%s\nLLDP:\n%s", round, qPrintable(mac), qPrintable(arp),
                         qPrintable(lldp));
                return;
            }
            // Adds the number of ports with an entry, not of single devices. The check after the
            // loop thus asks for more than one such port per round on average.
            devices += ParseDevices(mac, arp, lldp).size();
        }
        // The generated tables must really reach the readers' accepting paths.
        QVERIFY(devices > 1500);
    }

    // Compares the verdicts on 20000 names, about half of them with one to three random edits.
    void ports()
    {
        TTableGenerator gen(7);
        for (int i = 0; i < 20000; ++i) {
            const QString text = gen.Chance(50) ? gen.Port() : gen.Mutate(gen.Port());
            // Both keys start at -1 and are compared only after success, so what a reader leaves
            // there on rejection does not matter.
            TPortKey hand = -1, pattern = -1;
            const bool handOk = ParseDevicePort(text, hand);
            QCOMPARE(handOk, PatternDevicePort(text, pattern));
            if (handOk)
                QCOMPARE(hand, pattern);
            // The end of a pattern also matches before a final line feed.
            QCOMPARE(ParseDevicePort(text + u'\n', hand), PatternDevicePort(text + u'\n', pattern));
        }
    }
};

TALMERO_TEST(TestDeviceReadersAgainstPatterns)
#include "tst_devicereaders_patterns.moc"
