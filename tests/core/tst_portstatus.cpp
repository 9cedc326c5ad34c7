// Reader of "show interfaces brief" and its merge into the switch state.
#include "core/portstatus.h"
#include "core/switchstate.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Feeds text in the form of the switch's "show interfaces brief" table to ParseInterfacesBrief and
// compares the resulting map of port keys to TPortStatus values. Single rows check the five text
// fields and the answers derived from them, a whole stack table checks which rows count as ports,
// and the last tests merge such a table into a TSwitchState. Expected keys are built here as unit,
// module and port in one decimal number, so 2/1/48 is 2001048 and numeric order is also unit,
// module, port order. Both the table and its expected list are shared, so a change to one needs a
// matching change to the other.
constexpr TPortKey P(int unit, int module, int port) { return unit * 1000000LL + module * 1000LL + port; }

// Joins the five text fields with bars, so one comparison covers them all and an empty field stays
// distinct from the word None: a row with only a link gives "Up||||".
QString Describe(const TPortStatus &S)
{
    return QStringList{S.Link, S.State, S.Duplex, S.Speed, S.Trunk}.join(u'|');
}

// A stack of two units as the switch prints it: a leading blank line, headers, a port
// name with blanks, one cut after its opening quote, a padded row, the management
// port, a LAG row and the separate ve and loopback tables.
QString StackBrief()
{
    // Blanks fill this row up to 157 characters, so the reader has to cope with a long blank tail
    // where a port name could stand.
    const QString padded = u"2/1/48     Up      Forward Full 1G    None  No  1    0   d4c1.9e8f.2148"_s.leftJustified(157, u' ');
    // Only rows with a three-part port number may end up in the map. The mgmt1, lg1, ve1 and lb1
    // rows, the repeated headers and the blank lines have to drop out, which leaves eight ports.
    return u"\n"
           u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\n"
           u"1/1/1      Up      Forward Full 1G    None  No  1    0   d4c1.9e8f.1108  Uplink\n"
           u"1/1/2      Down    None    None None  None  No  10   0   d4c1.9e8f.1109\n"
           u"1/1/3      Up      Forward Half 100M  None  No  10   0   d4c1.9e8f.110a  Drucker 2.OG\n"
           u"1/1/4      Disable None    None None  None  No  20   0   d4c1.9e8f.110b  \"Besprechung\n"
           u"1/1/5      ERR-DIS None    None None  None  No  20   0   d4c1.9e8f.110c\n"
           u"1/2/1      Up      Forward Full 10G   1     Yes N/A  0   d4c1.9e8f.1130  core lag\n"
           u"1/2/2      Up      Blocked Full 10G   1     Yes N/A  0   d4c1.9e8f.1131  core lag\n"_s
         + padded + u"\n"
           u"mgmt1      Up      None    Full 1G    None  No  None 0   d4c1.9e8f.1100\n"
           u"lg1        Up      Forward Full 10G   1     Yes N/A  0   d4c1.9e8f.1130  core lag\n"
           u"\n"
           u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\n"
           u"ve1        Up      N/A     N/A  N/A   None  N/A N/A  N/A d4c1.9e8f.1100\n"
           u"\n"
           u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\n"
           u"lb1        Up      N/A     N/A  N/A   None  N/A N/A  N/A N/A\n"_s;
}

QStringList DescribeAll(const TPortStatusMap &Map)
{
    TPortKeys ports = Map.keys();
    // Sorting by key makes the result independent of the order in which the map hands out its
    // keys.
    std::sort(ports.begin(), ports.end());
    QStringList lines;
    for (TPortKey port : ports)
        lines << PortToStr(port) + u' ' + Describe(Map.value(port));
    return lines;
}

// Listed in ascending key order, as DescribeAll returns them: 1/2/2 (1002002) comes before 2/1/48
// (2001048).
const QStringList StackBriefPorts{
    u"1/1/1 Up|Forward|Full|1G|None"_s,      u"1/1/2 Down|None|None|None|None"_s,
    u"1/1/3 Up|Forward|Half|100M|None"_s,    u"1/1/4 Disable|None|None|None|None"_s,
    u"1/1/5 ERR-DIS|None|None|None|None"_s,  u"1/2/1 Up|Forward|Full|10G|1"_s,
    u"1/2/2 Up|Blocked|Full|10G|1"_s,        u"2/1/48 Up|Forward|Full|1G|None"_s,
};
} // namespace

class TestPortStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("fields");
        // A letter that is missing here is checked too: the matching method must then return
        // false.
        QTest::addColumn<QString>("flags"); // u: IsUp, d: IsDisabled, e: IsError
        QTest::addColumn<QString>("speedText");

        QTest::newRow("up gigabit") << u"1/1/1   Up   Forward Full 1G   None  No  1  0  cc4e.246d.8d00  Uplink"_s
                                    << u"1/1/1"_s << u"Up|Forward|Full|1G|None"_s << u"u"_s << u"1G"_s;
        QTest::newRow("down") << u"1/1/2 Down None None None None No 1 0 cc4e.246d.8d01"_s << u"1/1/2"_s
                              << u"Down|None|None|None|None"_s << u""_s << u""_s;
        // This row, the next one and the "Disable" row of the stack table show that both spellings
        // count as disabled, in upper or mixed case, while the Link field keeps the text as
        // printed.
        QTest::newRow("Disabled") << u"1/1/5 Disabled None None None None No 1 0"_s << u"1/1/5"_s
                                  << u"Disabled|None|None|None|None"_s << u"d"_s << u""_s;
        QTest::newRow("DISABLE") << u"1/1/6 DISABLE None None None None No 1 0"_s << u"1/1/6"_s
                                 << u"DISABLE|None|None|None|None"_s << u"d"_s << u""_s;
        QTest::newRow("ERR-DIS") << u"1/1/7 ERR-DIS None None None None No 1 0"_s << u"1/1/7"_s
                                 << u"ERR-DIS|None|None|None|None"_s << u"e"_s << u""_s;
        // Columns missing at the end of a row become empty strings, not "None", and the row still
        // counts.
        QTest::newRow("link only") << u"1/1/3 Up"_s << u"1/1/3"_s << u"Up||||"_s << u"u"_s << u""_s;
        // The blank after the port is what makes this a row. The same text without it is among the
        // skipped lines.
        QTest::newRow("port and blank only") << u"1/1/4 "_s << u"1/1/4"_s << u"||||"_s << u""_s << u""_s;
        // SpeedText adds the duplex only for half duplex, so 100M becomes "100M Half" while a full
        // duplex 1G stays "1G".
        QTest::newRow("half duplex") << u"1/1/8 Up Forward Half 100M None No 1 0 cc4e.246d.8d07"_s << u"1/1/8"_s
                                     << u"Up|Forward|Half|100M|None"_s << u"u"_s << u"100M Half"_s;
        QTest::newRow("duplex none") << u"1/2/1 Up Forward None 10G None No 1 0"_s << u"1/2/1"_s
                                     << u"Up|Forward|None|10G|None"_s << u"u"_s << u"10G"_s;
        // Both the link word and the missing speed are recognised whatever their case: "up" still
        // means up, and "NONE" gives an empty speed text.
        QTest::newRow("speed none") << u"1/1/9 up Forward Full NONE None No 1 0"_s << u"1/1/9"_s
                                    << u"up|Forward|Full|NONE|None"_s << u"u"_s << u""_s;
        // A port that is not up shows no speed text, even if the row carries a speed and a duplex.
        QTest::newRow("down with speed") << u"1/1/10 Down None Half 100M None No 1 0"_s << u"1/1/10"_s
                                         << u"Down|None|Half|100M|None"_s << u""_s << u""_s;
        // The trunk column holds the LAG number here. The words of the port name come after the
        // five fields that are read and must not shift them.
        QTest::newRow("LAG member, name with blanks")
            << u"2/1/1 Up Forward Full 2.5G 3 Yes N/A 0 d4c1.9e8f.2101 Drucker Flur 2 OG"_s << u"2/1/1"_s
            << u"Up|Forward|Full|2.5G|3"_s << u"u"_s << u"2.5G"_s;
        // Tabs separate columns just as blanks do, and leading white space before the port is
        // allowed.
        QTest::newRow("indented with tabs") << u"  \t1/1/12\tUp\tForward\tFull\t10M\tNone\t"_s << u"1/1/12"_s
                                            << u"Up|Forward|Full|10M|None"_s << u"u"_s << u"10M"_s;
    }
    void statusLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, port);
        QFETCH(QString, fields);
        QFETCH(QString, flags);
        QFETCH(QString, speedText);
        const TPortStatusMap map = ParseInterfacesBrief(line);
        // Comparing the whole key list proves that the line gave exactly one entry. It also has to
        // come before the lookup, because value() would return a default status for a missing
        // port.
        QCOMPARE(map.keys(), TPortKeys{ParsePort(port)});
        const TPortStatus status = map.value(ParsePort(port));
        QCOMPARE(Describe(status), fields);
        QCOMPARE(status.IsUp(), flags.contains(u'u'));
        QCOMPARE(status.IsDisabled(), flags.contains(u'd'));
        QCOMPARE(status.IsError(), flags.contains(u'e'));
        QCOMPARE(status.SpeedText(), speedText);
    }

    // Lines that must give no entry and raise no error, since the answer of a switch also holds
    // headers, messages and interfaces that are not stack ports.
    void skippedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("unit 0") << u"0/1/1 Up Forward Full 1G None No 1 0"_s;
        QTest::newRow("nothing after port") << u"1/1/4"_s;
        // Port numbers stop at three digits because the key has only three decimal places for
        // them: 1/1/1000 would become 1002000, the key of port 0 in module 2.
        QTest::newRow("port number too long") << u"1/1/1000 Up Forward Full 1G None No 1 0"_s;
        QTest::newRow("two part port") << u"1/1 Up Forward Full 1G None No 1 0"_s;
        // The port has to start the line apart from white space. A search anywhere in the line
        // would find 1/1/1 here.
        QTest::newRow("text before port") << u"x1/1/1 Up Forward Full 1G None No 1 0"_s;
        QTest::newRow("management") << u"mgmt1      Up      None    Full 1G    None  No  None 0   d4c1.9e8f.1100"_s;
        QTest::newRow("lg") << u"lg1        Up      Forward Full 10G   1     Yes N/A  0   d4c1.9e8f.1130"_s;
        QTest::newRow("lag") << u"lag1 Up Forward Full 10G 1 Yes N/A 0"_s;
        QTest::newRow("ve") << u"ve1        Up      N/A     N/A  N/A   None  N/A N/A  N/A d4c1.9e8f.1100"_s;
        QTest::newRow("header") << u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name"_s;
        QTest::newRow("error answer") << u"Invalid input -> interfaces brieff"_s;
        QTest::newRow("empty") << u""_s;
    }
    void skippedLines()
    {
        QFETCH(QString, line);
        QVERIFY(ParseInterfacesBrief(line).isEmpty());
    }

    void stackTable_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("line feeds") << false;
        QTest::newRow("carriage return line feeds") << true;
    }
    void stackTable()
    {
        QFETCH(bool, crlf);
        QString text = StackBrief();
        // The same table with the other line end must give the same result, so a carriage return
        // may not stick to a field or turn the blank lines into rows.
        if (crlf)
            text.replace(u'\n', u"\r\n"_s);
        const TPortStatusMap map = ParseInterfacesBrief(text);
        QCOMPARE(DescribeAll(map), StackBriefPorts);
        QCOMPARE(map.value(P(1, 1, 3)).SpeedText(), u"100M Half"_s);
        QVERIFY(map.value(P(1, 1, 4)).IsDisabled());
        QVERIFY(map.value(P(1, 1, 5)).IsError());
    }

    // If a port occurs twice, the last row replaces the whole status of the earlier one.
    void laterLineReplacesEarlier()
    {
        const TPortStatusMap map = ParseInterfacesBrief(u"1/1/1 Down None None None None No 1 0\n"
                                                        u"1/1/1 Up Forward Full 1G None No 1 0\n"_s);
        QCOMPARE(DescribeAll(map), QStringList{u"1/1/1 Up|Forward|Full|1G|None"_s});
    }

    // The merge updates and adds but does not remove: 1/1/1 changes from Down to Up, seven listed
    // ports are new, and 3/1/1 keeps its status although the table does not mention it.
    void applyKeepsUnlistedPorts()
    {
        TSwitchState state;
        state.KnownPorts.Include(P(1, 1, 1));
        state.KnownPorts.Include(P(3, 1, 1));
        state.PortStatus.insert(P(1, 1, 1), TPortStatus{u"Down"_s, u"None"_s, u"None"_s, u"None"_s, u"None"_s});
        state.PortStatus.insert(P(3, 1, 1), TPortStatus{u"Up"_s, u"Forward"_s, u"Full"_s, u"1G"_s, u"None"_s});

        state.ApplyInterfacesBrief(StackBrief());

        QStringList expected = StackBriefPorts;
        // Unit 3 sorts behind the units of the table, so its line can simply be appended.
        expected << u"3/1/1 Up|Forward|Full|1G|None"_s;
        QCOMPARE(DescribeAll(state.PortStatus), expected);
        // Ports found in the table become known ports as well, without a running configuration
        // having named them.
        QCOMPARE(state.KnownPorts.Sorted(), (TPortKeys{P(1, 1, 1), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 5),
                                                       P(1, 2, 1), P(1, 2, 2), P(2, 1, 48), P(3, 1, 1)}));
        QCOMPARE(state.AllPorts().size(), 9);
    }

    void applyEmptyTextChangesNothing()
    {
        TSwitchState state;
        state.PortStatus.insert(P(1, 1, 1), TPortStatus{u"Up"_s, u"Forward"_s, u"Full"_s, u"1G"_s, u"None"_s});
        // A full copy taken before the calls lets the comparison at the end notice changes outside
        // PortStatus too.
        const TSwitchState before = state;
        state.ApplyInterfacesBrief(QString());
        // A table with a header but no port rows has to behave like no text at all and may not
        // clear what is stored.
        state.ApplyInterfacesBrief(u"\nPort       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\n"_s);
        QVERIFY(state == before);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it for
// its slots and meta-object to exist.
TALMERO_TEST(TestPortStatus)
#include "tst_portstatus.moc"
