// The shapes of the switch's answers: only a framed configuration and a table with its header
// count as what was asked for; error lines and empty answers never do.
#include "core/answershape.h"
#include "core/screentext.h"
#include "core/textcodec.h"
#include "testregistry.h"

#include <QDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// The refusals expected below are this lead plus the first non-blank line of the answer, even when
// a later line is what spoiled it.
const QString ConfigLead = u"Der Switch hat keine Konfiguration geliefert: "_s;
const QString BriefLead = u"Der Switch hat keine Port-Status-Tabelle geliefert: "_s;
// A smallest accepted answer: opening line, body, "end". Cases below cut it up by position, so
// "end" must not occur earlier in the text, or the "cut short" case would cut at the wrong place.
const QString Framed = u"Current configuration:\r\n!\r\nver 08.0.95hT213\r\n!\r\nvlan 10 by port\r\n untagged ethe 1/1/1 \r\n!\r\nend\r\n"_s;
// Begins with an empty line on purpose: the refusals that quote the header show it without that
// line and without its line ending.
const QString BriefHeader = u"\r\nPort       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\r\n"_s;
} // namespace

// Configuration and port status are compared by their exact refusal text, the device tables only
// by whether they are refused and how the refusal begins.
class TestAnswerShape : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realConfigurationsPass_data()
    {
        QTest::addColumn<QString>("file");
        // Rows come from the folders' contents, so a new file with a matching name is tested
        // without further change. The folder is part of the row name because the same file name
        // may occur in more than one of them.
        for (const QString &dir : {QStringLiteral(TALMERO_TEST_DATA), QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo"),
                                   QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/legacy")})
            for (const QString &name : QDir(dir).entryList({u"*running-config.txt"_s}))
                if (!name.startsWith(u"cp1252"_s)) // a cut-out of VLAN lines, no switch answer
                    QTest::newRow(qPrintable(name + u" in "_s + QDir(dir).dirName())) << QDir(dir).filePath(name);
    }
    void realConfigurationsPass()
    {
        QFETCH(QString, file);
        // An empty string means no problem was found, here and in the other shape checks.
        QCOMPARE(RunningConfigProblem(ReadTextFile(file)), QString());
    }

    void configuration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("framed") << Framed << QString();
        // chopped(2) takes off the last "\r\n", so the text ends directly with "end".
        QTest::newRow("without final line feed") << Framed.chopped(2) << QString();
        QTest::newRow("blank lines around") << u"\r\n\r\n"_s + Framed + u"\r\n  \r\n"_s << QString();
        QTest::newRow("banner holding error words")
            << u"Current configuration:\n!\nbanner motd ^C\nError - unauthorised access prohibited\n^C\n!\nend\n"_s
            << QString();
        // The blank in front makes this a sub-line of the interface; the same words at the start
        // of a line are refused in "error line inside".
        QTest::newRow("indented sub-line holding error words")
            << u"Current configuration:\ninterface ethernet 1/1/1\n port-name Error - see ticket\n!\nend\n"_s << QString();
        QTest::newRow("invalid input") << u"Invalid input -> running-config\r\nType ? for a list\r\n"_s
                                       << ConfigLead + u"Invalid input -> running-config"_s;
        QTest::newRow("nothing") << QString() << ConfigLead + u"(keine Ausgabe)"_s;
        QTest::newRow("blanks only") << u"\r\n  \r\n"_s << ConfigLead + u"(keine Ausgabe)"_s;
        // The body is intact but the closing line is missing, as when the answer breaks off in
        // transfer.
        QTest::newRow("cut short before end") << Framed.left(Framed.indexOf(u"end"_s))
                                              << ConfigLead + u"Current configuration:"_s;
        QTest::newRow("end without opening") << u"vlan 10 by port\n!\nend\n"_s << ConfigLead + u"vlan 10 by port"_s;
        QTest::newRow("opening line alone") << u"Current configuration:\r\n"_s << ConfigLead + u"Current configuration:"_s;
        // Opening and end are both there, so the frame alone is not enough: an unindented error
        // line outside a banner spoils the answer.
        QTest::newRow("error line inside")
            << u"Current configuration:\n!\nError - flash busy\nvlan 10 by port\n!\nend\n"_s
            << ConfigLead + u"Current configuration:"_s;
        QTest::newRow("percent form inside")
            << u"Current configuration:\n% Invalid input detected\n!\nend\n"_s << ConfigLead + u"Current configuration:"_s;
        // The port's name is "end", which must not pass for the closing line of a configuration.
        QTest::newRow("another command's table")
            << BriefHeader + u"1/1/1      Up      Forward Full 1G    None  No  1    0   d4c1.9e8f.1108  end\r\n"_s
            << ConfigLead + u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name"_s;
        // Escape and bell must not reach the screen raw. The expected text is built with
        // ScreenField itself, so the case checks that it is applied, not how it renders the
        // characters.
        QTest::newRow("control characters shown")
            << u"\x1b]0;owned\x07Invalid input\r\n"_s << ConfigLead + ScreenField(u"\x1b]0;owned\x07Invalid input"_s);
    }
    void configuration()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(RunningConfigProblem(text), problem);
    }

    void brief_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("table") << BriefHeader + u"1/1/1      Up      Forward Full 1G    None  No  1    0   d4c1.9e8f.1108  Uplink\r\n"_s
                               << QString();
        // A header without rows is still the table that was asked for.
        QTest::newRow("header alone (no port)") << BriefHeader << QString();
        QTest::newRow("invalid input") << u"Invalid input -> brief\r\n"_s << BriefLead + u"Invalid input -> brief"_s;
        QTest::newRow("nothing") << QString() << BriefLead + u"(keine Ausgabe)"_s;
        QTest::newRow("rows without header")
            << u"1/1/1      Up      Forward Full 1G    None  No  1    0   d4c1.9e8f.1108  Uplink\r\n"_s
            << BriefLead + u"1/1/1      Up      Forward Full 1G    None  No  1    0   d4c1.9e8f.1108  Uplink"_s;
        QTest::newRow("a configuration") << Framed << BriefLead + u"Current configuration:"_s;
        // The header is present, yet the error line below it counts. The refusal quotes the
        // header, being the first non-blank line.
        QTest::newRow("error after the header") << BriefHeader + u"Error - unit 2 not reachable\r\n"_s
                                                << BriefLead + u"Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name"_s;
    }
    void brief()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(InterfacesBriefProblem(text), problem);
    }

    // An empty answer passes here, unlike for the configuration and the port status: a device
    // table may simply have no entries. Only error lines are refused.
    void deviceTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("mac table") << u"Total active entries from all ports = 1\r\nMAC-Address     Port   Type  VLAN\r\n"_s << false;
        QTest::newRow("empty table") << QString() << false;
        QTest::newRow("invalid input") << u"\r\nInvalid input -> neighbors detail\r\nType ? for a list\r\n"_s << true;
        QTest::newRow("incomplete") << u"Incomplete command.\r\n"_s << true;
        // The error words stand inside an indented row, as text a neighbour announces, and must
        // not discard the table.
        QTest::newRow("error words in a row") << u"Local port: 1/1/1\r\n  + System name : \"Error - x\"\r\n"_s << false;
    }
    void deviceTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        const QString problem = DeviceTableProblem(u"show arp"_s, text);
        QCOMPARE(!problem.isEmpty(), refused);
        // The command is quoted in the message, so a reader can tell which of several tables
        // failed.
        if (refused)
            QVERIFY2(problem.startsWith(u"Der Switch hat auf \"show arp\" keine Tabelle geliefert: "_s), qPrintable(problem));
    }
};

TALMERO_TEST(TestAnswerShape)
#include "tst_answershape.moc"
