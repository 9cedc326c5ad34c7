// Reading a whole stack as the window does: a new session on the generated 8-unit stack (4000
// VLANs, status, MAC/ARP/LLDP tables) over real plink, the five "show" commands, the session
// closed, then the texts parsed. Baseline: raw plink on the same sim running the same
// commands in the same run. Printed afterwards: the split of one read into session start,
// login wait, each command, closing and parsing, for both.
#include "benchdata.h"
#include "benchratio.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "devices/devicereaders.h"
#include "ssh/childprocess.h"
#include "ssh/plinksession.h"

#include "tests/support/simssh.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QStringList ReadCommands{Cli::ShowRunningConfig, Cli::ShowInterfacesBrief, Cli::ShowMacAddress, Cli::ShowArp,
                               Cli::ShowLldpNeighborsDetail};

// Milliseconds per phase, summed over the iterations of one benchmark.
class TPhases {
public:
    void Start() { FTimer.start(); }
    // Time since the last mark (or Start) goes to Phase.
    void Mark(const std::string &Phase)
    {
        const qint64 ns = FTimer.nsecsElapsed();
        if (std::find(FOrder.begin(), FOrder.end(), Phase) == FOrder.end())
            FOrder.push_back(Phase);
        FSums[Phase] += double(ns - FLast) / 1e6;
        FLast = ns;
    }
    void Restart()
    {
        FTimer.restart();
        FLast = 0;
    }
    void Print(const char *Title, qint64 Iterations) const
    {
        std::printf("\n%s (ms per read, wall time):\n", Title);
        double total = 0;
        for (const std::string &phase : FOrder) {
            const double ms = FSums.at(phase) / double(Iterations);
            total += ms;
            std::printf("  %-32s %9.1f\n", phase.c_str(), ms);
        }
        std::printf("  %-32s %9.1f\n", "total", total);
    }

private:
    QElapsedTimer FTimer;
    qint64 FLast = 0;
    std::vector<std::string> FOrder;
    std::map<std::string, double> FSums;
};

// plink with the session's command line, read directly on this thread until the prompt.
class TRawPlink {
public:
    TRawPlink(const TSshParams &P, TPhases &Phases)
    {
        const QString pwfile = FChild.AddSecretInput(P.Password.toUtf8());
        FChild.Start(P.PlinkPath, {u"-ssh"_s, u"-batch"_s, u"-t"_s, u"-P"_s, QString::number(P.Port), u"-l"_s,
                                   P.User, u"-hostkey"_s, P.HostKey, u"-pwfile"_s, pwfile, P.Host});
        Phases.Mark("plink start");
        ReadUntil([](const QByteArray &b) { return b.endsWith('#'); });
        FPromptTail = "\r\n" + FBuffer.mid(FBuffer.lastIndexOf('\n') + 1);
        Phases.Mark("login wait");
    }

    QByteArray Run(const QString &Line)
    {
        FChild.Write(Line.toUtf8() + '\r');
        ReadUntil([this](const QByteArray &b) { return b.endsWith(FPromptTail); });
        return FBuffer;
    }
    void Close()
    {
        for (int i = 0; i < Cli::ExitRepeats; ++i)
            FChild.Write(QByteArray("exit\r"));
        char chunk[4096];
        while (FChild.Read(chunk, sizeof chunk) > 0) {
        }
    }

private:
    template <typename Done>
    void ReadUntil(Done IsDone)
    {
        FBuffer.clear();
        char chunk[65536];
        while (!IsDone(FBuffer)) {
            const qsizetype n = FChild.Read(chunk, sizeof chunk);
            if (n <= 0)
                throw std::runtime_error("plink ended: " + FBuffer.right(400).toStdString());
            FBuffer.append(chunk, n);
        }
    }

    TChildProcess FChild;
    QByteArray FBuffer;
    QByteArray FPromptTail;
};

struct TBenchEnv {
    TTempFolder Files;
    std::unique_ptr<TSimSwitch> Sim;
    TPhases Session;
    TPhases Raw;
    qint64 SessionReads = 0;
    qint64 RawReads = 0;

    TBenchEnv()
    {
        const KelmarBench::TDeviceTexts texts = KelmarBench::GenerateDeviceTexts(1);
        TSimOptions o;
        o.ConfigText = KelmarBench::GenerateRunningConfig(KelmarBench::ScaledShape(1));
        o.MacFile = Files.WriteFile(u"mac.txt"_s, texts.Mac);
        o.ArpFile = Files.WriteFile(u"arp.txt"_s, texts.Arp);
        o.LldpFile = Files.WriteFile(u"lldp.txt"_s, texts.Lldp);
        o.Password = u"Bench-Pw1"_s;
        o.StartPrivileged = true;
        Sim = std::make_unique<TSimSwitch>(o);
        QString error;
        if (!Sim->Start(&error, 120000))
            throw std::runtime_error("sim: " + error.toStdString());
    }
};

std::unique_ptr<TBenchEnv> GEnv;

TBenchEnv &Env()
{
    if (!GEnv)
        GEnv = std::make_unique<TBenchEnv>();
    return *GEnv;
}

// The window's read: session, commands, session closed, then parsing.
void BM_ReadStack(benchmark::State &state)
{
    TBenchEnv &env = Env();
    const TSshParams p = ProgramParamsFor(*env.Sim);
    TPhases &phases = env.Session;
    qsizetype ports = 0;
    for (auto _ : state) {
        phases.Restart();
        QStringList outputs;
        {
            // The session logs its plink command line just before starting plink, and
            // "Verbunden" when the login is done; skip-page-display follows inside Open.
            TPlinkSession session(p, [&phases](const QString &Line) {
                if (Line.startsWith(u"> "_s))
                    phases.Mark("session start (before plink)");
                else if (Line.startsWith(u"Verbunden"_s))
                    phases.Mark("plink start + login wait");
            });
            session.Open();
            phases.Mark(Cli::SkipPageDisplay.toStdString());
            for (const QString &command : ReadCommands) {
                outputs << session.Execute(command, Cli::ShowRunningConfigTimeoutMs);
                phases.Mark(command.toStdString());
            }
        }
        phases.Mark("close");
        std::unique_ptr<TSwitchState> parsed = ParseRunningConfig(outputs[0]);
        parsed->ApplyInterfacesBrief(outputs[1]);
        const TDeviceMap devices = ParseDevices(outputs[2], outputs[3], outputs[4]);
        ports = devices.size();
        phases.Mark("parsing");
        benchmark::DoNotOptimize(parsed.get());
    }
    env.SessionReads += state.iterations();
    state.counters["device ports"] = double(ports);
}

// Raw plink running the same commands; the bytes are only collected.
void BM_RawReadStack(benchmark::State &state)
{
    TBenchEnv &env = Env();
    const TSshParams p = ProgramParamsFor(*env.Sim);
    TPhases &phases = env.Raw;
    qsizetype bytes = 0;
    for (auto _ : state) {
        phases.Restart();
        TRawPlink raw(p, phases);
        raw.Run(Cli::SkipPageDisplay);
        phases.Mark(Cli::SkipPageDisplay.toStdString());
        bytes = 0;
        for (const QString &command : ReadCommands) {
            bytes += raw.Run(command).size();
            phases.Mark(command.toStdString());
        }
        raw.Close();
        phases.Mark("close");
    }
    env.RawReads += state.iterations();
    state.counters["MB"] = double(bytes) / 1e6;
}

BENCHMARK(BM_RawReadStack)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_ReadStack)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 1;
    try {
        rc = KelmarBench::RunWithRatios(
            argc, argv, {{"BM_ReadStack/min_time:5.000/real_time", "BM_RawReadStack/min_time:5.000/real_time"}});
        if (GEnv && GEnv->RawReads > 0)
            GEnv->Raw.Print("Raw plink, same commands", GEnv->RawReads);
        if (GEnv && GEnv->SessionReads > 0)
            GEnv->Session.Print("Read as the window does it", GEnv->SessionReads);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_read: %s\n", e.what());
    }
    GEnv.reset();
    return rc;
}
