// The plink session against the simulated stack on 127.0.0.1.
// A: "show running-config" of about 1.2 MB through Execute, unpaged and paged, against plink
//    streaming the same output read raw until the prompt bytes (no WaitFor, no patterns).
// B: 500 one-line configuration commands through Execute in one session (commands per
//    second), against the same lines sent raw, each waiting for the prompt's last byte.
#include "benchdata.h"
#include "benchratio.h"
#include "core/switchcli.h"
#include "ssh/childprocess.h"
#include "ssh/plinksession.h"

// The simulated stack launcher the tests use (its library needs only QtCore).
#include "tests/support/simssh.h"

#include <QCoreApplication>

#include <memory>
#include <stdexcept>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

constexpr int ConfigLines = 500;
const QString BenchInterface = u"interface ethernet 1/1/1"_s;

// plink with the same command line as the session, read directly on this thread: the
// bytes are only collected until they end in the expected prompt.
class TRawPlink {
public:
    explicit TRawPlink(const TSshParams &P, bool Paging)
    {
        const QString pwfile = FChild.AddSecretInput(P.Password.toUtf8());
        FChild.Start(P.PlinkPath, {u"-ssh"_s, u"-batch"_s, u"-t"_s, u"-P"_s, QString::number(P.Port), u"-l"_s,
                                   P.User, u"-hostkey"_s, P.HostKey, u"-pwfile"_s, pwfile, P.Host});
        ReadUntil([](const QByteArray &b) { return b.endsWith('#'); });
        const qsizetype lf = FBuffer.lastIndexOf('\n');
        FPromptTail = "\r\n" + FBuffer.mid(lf + 1);
        if (!Paging)
            Run(Cli::SkipPageDisplay);
    }

    // Sends a line and collects the answer until it ends in the prompt; the byte count.
    qsizetype Run(const QString &Line, bool AnyPrompt = false)
    {
        FChild.Write(Line.toUtf8() + '\r');
        if (AnyPrompt)
            ReadUntil([](const QByteArray &b) { return b.endsWith('#') && b.lastIndexOf('\n') > 0; });
        else
            ReadUntil([this](const QByteArray &b) { return b.endsWith(FPromptTail); });
        return FBuffer.size();
    }

private:
    template <typename Done>
    void ReadUntil(Done IsDone)
    {
        FBuffer.clear();
        char chunk[8192];
        while (!IsDone(FBuffer)) {
            const qsizetype n = FChild.Read(chunk, sizeof chunk);
            if (n <= 0)
                throw std::runtime_error("plink ended: " + FBuffer.right(400).toStdString());
            FBuffer.append(chunk, n);
            // The least paging needs: a blank when the output stops at a paging prompt.
            const qsizetype tail = qMax<qsizetype>(0, FBuffer.size() - 100);
            const qsizetype more = FBuffer.indexOf("--More--", tail);
            if (more >= 0 && FBuffer.indexOf('\n', more) < 0 && FBuffer.size() - more > 60) {
                FBuffer.truncate(more);
                FChild.Write(" ");
            }
        }
    }

    TChildProcess FChild;
    QByteArray FBuffer;
    QByteArray FPromptTail;
};

// One simulated stack with a ~1 MB configuration and the connections the benchmarks use.
struct TBenchEnv {
    TSimSwitch Sim;
    std::unique_ptr<TPlinkSession> Session;       // skip-page-display
    std::unique_ptr<TPlinkSession> PagedSession;  // paging on again
    std::unique_ptr<TPlinkSession> ConfigSession; // inside "interface ethernet 1/1/1"
    std::unique_ptr<TRawPlink> Raw;
    std::unique_ptr<TRawPlink> RawPaged;
    std::unique_ptr<TRawPlink> RawConfig;

    static TSimOptions Options(const QString &ConfigText)
    {
        TSimOptions o;
        o.ConfigText = ConfigText;
        o.Password = u"Bench-Pw1"_s;
        o.StartPrivileged = true;
        return o;
    }

    // Scale 2 of the generator gives about 1.2 MB of "show running-config" output.
    TBenchEnv() : Sim(Options(KelmarBench::GenerateRunningConfig(KelmarBench::ScaledShape(2))))
    {
        QString error;
        if (!Sim.Start(&error, 120000))
            throw std::runtime_error("sim: " + error.toStdString());
        const TSshParams p = ParamsFor(Sim);
        Session = std::make_unique<TPlinkSession>(p, TLogProc());
        Session->Open();
        PagedSession = std::make_unique<TPlinkSession>(p, TLogProc());
        PagedSession->Open();
        PagedSession->Execute(u"page-display"_s, Cli::ShowRunningConfigTimeoutMs);
        ConfigSession = std::make_unique<TPlinkSession>(p, TLogProc());
        ConfigSession->Open();
        ConfigSession->Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs);
        ConfigSession->Execute(BenchInterface, Cli::ConfigCommandTimeoutMs);
        Raw = std::make_unique<TRawPlink>(p, false);
        RawPaged = std::make_unique<TRawPlink>(p, true);
        RawConfig = std::make_unique<TRawPlink>(p, false);
        RawConfig->Run(Cli::ConfigureTerminal, true);
        RawConfig->Run(BenchInterface, true);
    }
};

std::unique_ptr<TBenchEnv> GEnv;

TBenchEnv &Env()
{
    if (!GEnv)
        GEnv = std::make_unique<TBenchEnv>();
    return *GEnv;
}

void ShowRunningConfig(benchmark::State &state, bool paged)
{
    TPlinkSession &session = paged ? *Env().PagedSession : *Env().Session;
    qsizetype chars = 0;
    for (auto _ : state) {
        const QString out = session.Execute(Cli::ShowRunningConfig, Cli::ShowRunningConfigTimeoutMs);
        chars = out.size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(state.iterations() * chars);
    state.counters["MB"] = double(chars) / 1e6;
}

void BM_ExecuteShowRunningConfig(benchmark::State &state) { ShowRunningConfig(state, false); }
void BM_ExecuteShowRunningConfigPaged(benchmark::State &state) { ShowRunningConfig(state, true); }

void RawShowRunningConfig(benchmark::State &state, bool paged)
{
    TRawPlink &raw = paged ? *Env().RawPaged : *Env().Raw;
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = raw.Run(Cli::ShowRunningConfig);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_RawShowRunningConfig(benchmark::State &state) { RawShowRunningConfig(state, false); }
void BM_RawShowRunningConfigPaged(benchmark::State &state) { RawShowRunningConfig(state, true); }

QString PortNameLine(int i) { return u"port-name Bench %1"_s.arg(i); }

void BM_ExecuteConfigLines(benchmark::State &state)
{
    TPlinkSession &session = *Env().ConfigSession;
    for (auto _ : state)
        for (int i = 0; i < ConfigLines; ++i)
            benchmark::DoNotOptimize(session.Execute(PortNameLine(i), Cli::ConfigCommandTimeoutMs));
    state.counters["cmds/s"] = benchmark::Counter(double(state.iterations()) * ConfigLines, benchmark::Counter::kIsRate);
}

void BM_RawConfigLines(benchmark::State &state)
{
    TRawPlink &raw = *Env().RawConfig;
    for (auto _ : state)
        for (int i = 0; i < ConfigLines; ++i)
            benchmark::DoNotOptimize(raw.Run(PortNameLine(i), true));
    state.counters["cmds/s"] = benchmark::Counter(double(state.iterations()) * ConfigLines, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_RawShowRunningConfig)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ExecuteShowRunningConfig)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawShowRunningConfigPaged)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ExecuteShowRunningConfigPaged)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RawConfigLines)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ExecuteConfigLines)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 1;
    try {
        rc = KelmarBench::RunWithRatios(
            argc, argv,
            {{"BM_ExecuteShowRunningConfig/min_time:3.000/real_time", "BM_RawShowRunningConfig/min_time:3.000/real_time"},
             {"BM_ExecuteShowRunningConfigPaged/min_time:3.000/real_time",
              "BM_RawShowRunningConfigPaged/min_time:3.000/real_time"},
             {"BM_ExecuteShowRunningConfigPaged/min_time:3.000/real_time",
              "BM_RawShowRunningConfig/min_time:3.000/real_time"},
             {"BM_ExecuteConfigLines/min_time:3.000/real_time", "BM_RawConfigLines/min_time:3.000/real_time"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_ssh: %s\n", e.what());
    }
    GEnv.reset();
    return rc;
}
