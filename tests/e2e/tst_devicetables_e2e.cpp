// Reading the three device tables end to end: real plink, real SSH, the simulated stack on
// 127.0.0.1 serving the demo stack's MAC, ARP and LLDP tables.
#include "core/switchcli.h"
#include "core/textcodec.h"
#include "devices/devicereaders.h"
#include "plinke2ekit.h"
#include "ssh/plinksession.h"
#include "ssh/stackread.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;
using namespace PlinkE2E;

namespace {

const QStringList &Commands()
{
    static const QStringList commands{Cli::ShowMacAddress, Cli::ShowArp, Cli::ShowLldpNeighborsDetail};
    return commands;
}
} // namespace

class TDeviceTablesE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{[] { return DemoOptions(u"Tab-Pw 3"_s); }};

private Q_SLOTS:
    void initTestCase()
    {
        TALMERO_REQUIRE_PLINK_AND_SIM();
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
        const TDeviceMap want = ParseDevices(DemoText(u"mac.txt"_s), DemoText(u"arp.txt"_s),
                                             DemoText(u"lldp.txt"_s));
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
            expected << (i < FailingIndex ? DemoText(files.at(i)) : QString());
        const TDeviceMap want = ParseDevices(expected.at(0), expected.at(1), expected.at(2));
        QVERIFY(ParseDevices(texts.Mac, texts.Arp, texts.Lldp) == want);
        QCOMPARE(want.isEmpty(), FailingIndex == 0);
    }
};

TALMERO_TEST(TDeviceTablesE2E)
#include "tst_devicetables_e2e.moc"
