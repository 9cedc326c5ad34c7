// The read conversations of ssh/stackread.h end to end: real plink, the simulated demo stack.
// A whole read hands back configuration, port status and device tables from one session; a
// status query the status and device tables; and a command that hangs is given up after the
// time-out its TSshParams set, not the default one.
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "core/textcodec.h"
#include "devices/devicereaders.h"
#include "plinke2ekit.h"
#include "ssh/stackread.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;
using namespace PlinkE2E;

namespace {

// The "show ..." commands the sim received, in order.
QStringList ShowCommands(TSimSwitch &Sim)
{
    QStringList shows;
    for (const QString &line : Sim.DumpLog())
        if (line.startsWith(u"show "_s))
            shows << line;
    return shows;
}

TDeviceMap DemoDevices()
{
    return ParseDevices(DemoText(u"mac.txt"_s), DemoText(u"arp.txt"_s), DemoText(u"lldp.txt"_s));
}
} // namespace

class TestStackReadE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{[] { return DemoOptions(u"Read-Pw 4"_s); }};

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void readsConfigStatusAndDevices()
    {
        USE_SHARED_SIM(sim, FSim);
        QString config = sim.DumpConfig();
        while (config.endsWith(u'\n')) // as the session returns it: without the final line feed
            config.chop(1);
        sim.ClearLog();
        QStringList log;
        TStackRead r;
        const TCaught c = CatchSsh([&] { r = ReadStack(ParamsFor(sim), [&log](const QString &l) { log << l; }); });
        QVERIFY2(!c.Raised, qPrintable(c.Message));

        QCOMPARE(ShowCommands(sim), (QStringList{Cli::ShowRunningConfig, Cli::ShowInterfacesBrief, Cli::ShowMacAddress,
                                                 Cli::ShowArp, Cli::ShowLldpNeighborsDetail}));
        QCOMPARE(r.ConfigText, config);
        QVERIFY(r.State);
        QCOMPARE(r.State->Vlans.keys(), ParseRunningConfig(config)->Vlans.keys());
        const TPortStatusMap status = ParseInterfacesBrief(r.BriefText);
        QVERIFY(!status.isEmpty());
        QVERIFY(r.State->PortStatus == status); // the status is merged into the state
        QVERIFY(!DemoDevices().isEmpty());
        QVERIFY(ParseDevices(r.Devices.Mac, r.Devices.Arp, r.Devices.Lldp) == DemoDevices());
        for (const QString &command : {Cli::ShowRunningConfig, Cli::ShowInterfacesBrief, Cli::ShowMacAddress})
            QVERIFY2(log.contains(command + u" ..."_s), qPrintable(log.join(u'\n')));
    }

    void queriesStatusAndDevices()
    {
        USE_SHARED_SIM(sim, FSim);
        sim.ClearLog();
        TStatusRead r;
        const TCaught c = CatchSsh([&] { r = QueryStackStatus(ParamsFor(sim), {}); });
        QVERIFY2(!c.Raised, qPrintable(c.Message));
        QCOMPARE(ShowCommands(sim),
                 (QStringList{Cli::ShowInterfacesBrief, Cli::ShowMacAddress, Cli::ShowArp, Cli::ShowLldpNeighborsDetail}));
        QVERIFY(!r.Status.isEmpty());
        QVERIFY(r.Status == ParseInterfacesBrief(r.BriefText));
        QVERIFY(ParseDevices(r.Devices.Mac, r.Devices.Arp, r.Devices.Lldp) == DemoDevices());
    }

    // The switch hangs on the n-th command of the conversation; only that command's time-out
    // is shortened. A hung configuration or status read fails the conversation; a hung
    // device table is logged and the tables from it on stay empty.
    void timeoutFromParams_data()
    {
        QTest::addColumn<bool>("status");  // QueryStackStatus, else ReadStack
        QTest::addColumn<int>("command");  // 1-based in the conversation
        QTest::addColumn<QString>("field"); // the shortened time-out
        QTest::addColumn<bool>("raises");
        QTest::newRow("read: running-config") << false << 1 << u"ShowRunningConfigMs"_s << true;
        QTest::newRow("read: interfaces brief") << false << 2 << u"ShowInterfacesBriefMs"_s << true;
        QTest::newRow("read: mac-address") << false << 3 << u"ShowMacAddressMs"_s << false;
        QTest::newRow("read: arp") << false << 4 << u"ShowArpMs"_s << false;
        QTest::newRow("status: interfaces brief") << true << 1 << u"ShowInterfacesBriefMs"_s << true;
        QTest::newRow("status: lldp") << true << 4 << u"ShowLldpMs"_s << false;
    }
    void timeoutFromParams()
    {
        QFETCH(bool, status);
        QFETCH(int, command);
        QFETCH(QString, field);
        QFETCH(bool, raises);
        const QHash<QString, int TSshTimeouts::*> fields{{u"ShowRunningConfigMs"_s, &TSshTimeouts::ShowRunningConfigMs},
                                                        {u"ShowInterfacesBriefMs"_s, &TSshTimeouts::ShowInterfacesBriefMs},
                                                        {u"ShowMacAddressMs"_s, &TSshTimeouts::ShowMacAddressMs},
                                                        {u"ShowArpMs"_s, &TSshTimeouts::ShowArpMs},
                                                        {u"ShowLldpMs"_s, &TSshTimeouts::ShowLldpMs}};
        USE_SHARED_SIM(sim, FSim);
        QString error;
        const int openLines = LinesOfOpen(sim, &error);
        QVERIFY2(openLines > 0, qPrintable(error));
        QVERIFY(sim.SetFault(u"stall-on-line"_s, QString::number(openLines + command)));

        TSshParams p = ParamsFor(sim);
        const int defaultMs = p.Timeouts.*fields.value(field);
        QVERIFY(defaultMs >= 60000);
        p.Timeouts.*fields.value(field) = 500; // the stalled command never answers
        QStringList log;
        const TLogProc logProc = [&log](const QString &l) { log << l; };
        TDeviceTexts devices;
        QElapsedTimer clock;
        clock.start();
        const TCaught c = CatchSsh([&] {
            if (status)
                devices = QueryStackStatus(p, logProc).Devices;
            else
                devices = ReadStack(p, logProc).Devices;
        });
        // Well below every default: the conversation waited for the shortened time-out.
        QVERIFY2(clock.elapsed() < defaultMs / 2, qPrintable(QString::number(clock.elapsed())));
        const QString timedOut = u"Zeitüberschreitung beim Warten auf den Switch"_s;
        QCOMPARE(c.Raised, raises);
        if (raises) {
            QVERIFY2(c.Message.startsWith(timedOut), qPrintable(c.Message));
            return;
        }
        // The tables before the hung one are read, the hung one and those after it are empty.
        const int table = command - (status ? 2 : 3); // 0 mac, 1 arp, 2 lldp
        const QStringList texts{devices.Mac, devices.Arp, devices.Lldp};
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(texts.at(i).isEmpty(), i >= table);
        const QStringList commands{Cli::ShowMacAddress, Cli::ShowArp, Cli::ShowLldpNeighborsDetail};
        const QString failed = u"\"%1\" fehlgeschlagen: "_s.arg(commands.at(table)) + timedOut;
        QVERIFY2(std::any_of(log.cbegin(), log.cend(), [&](const QString &l) { return l.startsWith(failed); }),
                 qPrintable(log.join(u'\n')));
    }
};

TALMERO_TEST(TestStackReadE2E)
#include "tst_stackread_e2e.moc"
