// Reading the three device tables end to end: real plink, real SSH, the simulated stack on
// 127.0.0.1 serving the demo stack's MAC, ARP and LLDP tables.
#include "core/switchcli.h"
#include "devices/devicereaders.h"
#include "ssh/plinksession.h"
#include "ssh/stackread.h"
#include "core/textcodec.h"
#include "simssh.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString DemoDir = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/");

TSimOptions DemoOptions()
{
    TSimOptions o;
    o.ConfigFile = DemoDir + u"running-config.txt"_s;
    o.MacFile = DemoDir + u"mac.txt"_s;
    o.ArpFile = DemoDir + u"arp.txt"_s;
    o.LldpFile = DemoDir + u"lldp.txt"_s;
    o.Password = u"Tab-Pw 3"_s;
    o.StartPrivileged = true;
    return o;
}

const QStringList &Commands()
{
    static const QStringList commands{Cli::ShowMacAddress, Cli::ShowArp, Cli::ShowLldpNeighborsDetail};
    return commands;
}

// The lines a freshly opened session sends before its first command, learnt from the sim;
// -1 with *Error filled when the session cannot be opened.
int LinesOfOpen(TSimSwitch &Sim, QString *Error)
{
    Sim.ClearLog();
    TPlinkSession session(ParamsFor(Sim), {});
    const TCaught c = CatchSsh([&] { session.Open(); });
    if (c.Raised) {
        *Error = c.Message;
        return -1;
    }
    return int(Sim.DumpLog().size());
}

} // namespace

// Opens the session; a failure fails the test with the session's own message.
#define OPEN_SESSION(session)                                                                      \
    do {                                                                                           \
        const TCaught opened_ = CatchSsh([&] { (session).Open(); });                               \
        QVERIFY2(!opened_.Raised, qPrintable(opened_.Message));                                    \
    } while (false)

class TDeviceTablesE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{DemoOptions};

private Q_SLOTS:
    void initTestCase()
    {
        KELMAR_REQUIRE_PLINK_AND_SIM();
    }

    // All three tables come back as the switch printed them, in order, each announced.
    void ReadsTheThreeTables()
    {
        USE_SHARED_SIM(sim, FSim);
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        sim.ClearLog();

        QStringList log;
        const TDeviceTexts texts = QueryDeviceTables(session, TSshTimeouts{}, [&log](const QString &l) { log << l; });

        QCOMPARE(log, (QStringList{Cli::ShowMacAddress + u" ..."_s, Cli::ShowArp + u" ..."_s,
                                   Cli::ShowLldpNeighborsDetail + u" ..."_s}));
        QCOMPARE(sim.DumpLog(), Commands());
        QVERIFY(texts.Mac.contains(u"001b.2101.0200"_s));
        QVERIFY(texts.Arp.contains(u"10.10.1.4"_s));
        QVERIFY(texts.Lldp.contains(u"Local port:"_s));

        const TDeviceMap got = ParseDevices(texts.Mac, texts.Arp, texts.Lldp);
        const TDeviceMap want = ParseDevices(ReadTextFile(DemoDir + u"mac.txt"_s), ReadTextFile(DemoDir + u"arp.txt"_s),
                                             ReadTextFile(DemoDir + u"lldp.txt"_s));
        QVERIFY(!want.isEmpty());
        QVERIFY(got == want);
    }

    // The connection drops when the n-th table is asked for: that table and the ones after it
    // are logged as failed and come back empty, the ones before it are kept, and every command
    // is still tried.
    void FailingCommandLeavesItsTableEmpty_data()
    {
        QTest::addColumn<int>("FailingIndex");
        QTest::newRow("mac-address") << 0;
        QTest::newRow("arp") << 1;
        QTest::newRow("lldp") << 2;
    }

    void FailingCommandLeavesItsTableEmpty()
    {
        QFETCH(int, FailingIndex);
        USE_SHARED_SIM(sim, FSim);
        QString error;
        const int openLines = LinesOfOpen(sim, &error);
        QVERIFY2(openLines > 0, qPrintable(error));
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, QString::number(openLines + FailingIndex + 1)));

        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        QStringList log;
        TDeviceTexts texts;
        try {
            texts = QueryDeviceTables(session, TSshTimeouts{}, [&log](const QString &l) { log << l; });
        } catch (const std::exception &e) {
            QFAIL(qPrintable(u"QueryDeviceTables raised: "_s + QString::fromUtf8(e.what())));
        }

        // Each command announced in order; each failing one followed by its failure line.
        const QStringList outputs{texts.Mac, texts.Arp, texts.Lldp};
        int at = 0;
        for (int i = 0; i < Commands().size(); ++i) {
            QVERIFY2(at < log.size(), qPrintable(log.join(u" | "_s)));
            QCOMPARE(log.at(at++), Commands().at(i) + u" ..."_s);
            if (i >= FailingIndex) {
                QVERIFY2(at < log.size(), qPrintable(log.join(u" | "_s)));
                const QString prefix = u"\"%1\" fehlgeschlagen: "_s.arg(Commands().at(i));
                QVERIFY2(log.at(at).startsWith(prefix), qPrintable(log.at(at)));
                QVERIFY(log.at(at).size() > prefix.size());
                ++at;
                QVERIFY(outputs.at(i).isEmpty());
            } else {
                QVERIFY(!outputs.at(i).isEmpty());
            }
        }
        QCOMPARE(at, log.size());

        // The tables read before the drop still give their part of the device map.
        const QStringList files{u"mac.txt"_s, u"arp.txt"_s, u"lldp.txt"_s};
        QStringList expected;
        for (int i = 0; i < files.size(); ++i)
            expected << (i < FailingIndex ? ReadTextFile(DemoDir + files.at(i)) : QString());
        const TDeviceMap want = ParseDevices(expected.at(0), expected.at(1), expected.at(2));
        QVERIFY(ParseDevices(texts.Mac, texts.Arp, texts.Lldp) == want);
        QCOMPARE(want.isEmpty(), FailingIndex == 0);
    }
};

KELMAR_TEST(TDeviceTablesE2E)
#include "tst_devicetables_e2e.moc"
