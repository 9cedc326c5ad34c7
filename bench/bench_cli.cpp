// "talmero-cli read" of the generated 8-unit stack (4000 VLANs, status, MAC/ARP/LLDP tables)
// over real plink, the whole program run as a process, against the window's read of the same
// stack in the same run: "Vom Switch lesen" clicked in the main window (offscreen) over the
// same site folder and settings, until the window is idle again (read, stored, shown, saved).
// Also printed: the read alone (ReadStack, the reading stored, the site saved), the part both
// share. All with the program's own login settle.
// And "talmero-cli read --all-stacks" of a site of 20 simulated stacks with 4 sessions at once
// against one stack after the other (--sessions 1), in the same run; the goal is 0.30x or less.
#include "benchdata.h"
#include "benchratio.h"
#include "plan/stackroundtrip.h"
#include "settings/appsettings.h"
#include "sites/datetime.h"
#include "sites/sitefile.h"
#include "ssh/stackread.h"
#include "ui/main/formmain.h"

#include "tests/support/scripteduser.h"

#include "tests/support/simssh.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QProcess>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

struct TBenchEnv {
    TTempFolder Files;
    std::unique_ptr<TSimSwitch> Sim;
    QString SiteFile;
    std::unique_ptr<TSite> Site;
    KelmarTest::TScriptedUser User;
    std::unique_ptr<TFormMain> Window;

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

        // A site folder with the stack, its password stored as the window stores it.
        const QString sites = Files.FilePath(u"Standorte"_s);
        QDir().mkpath(sites);
        Site = std::make_unique<TSite>();
        Site->Name = u"Bench"_s;
        TSiteStack *stack = Site->AddStack(u"Gross"_s);
        stack->Host = u"127.0.0.1"_s;
        stack->User = Sim->Options().User;
        stack->SshPort = Sim->Port();
        stack->HostKey = Sim->Fingerprint();
        stack->HostKeyHost = stack->Host;
        SiteFile = SiteFileName(sites, Site->Name, QString());
        Site->SaveToFile(SiteFile);
        TSettingsFile settings(Files.FilePath(u"settings.ini"_s), DefaultPlinkPath(), sites);
        settings.Load(skDark, 1, 1);
        settings.Settings().SitesDir = sites;
        settings.SetPassword(stack->Id, o.Password);
        if (!settings.Save({}))
            throw std::runtime_error("settings not written");
        Window = std::make_unique<TFormMain>(User, QStringList{}, Files.FilePath(u"settings.ini"_s));
    }
};

std::unique_ptr<TBenchEnv> GEnv;

// A site folder of its own with 20 stacks, every password stored as the window stores it. The
// stacks are served by 5 sim processes of 4 stacks each, neighbours in the site on different
// processes: real stacks do not share one interpreter, so sessions side by side should not
// either.
constexpr int ManyStacks = 20;
constexpr int ManySims = 5;

struct TManyEnv {
    TTempFolder Files;
    std::vector<std::unique_ptr<TSimSwitch>> Sims;

    TManyEnv()
    {
        TSimOptions o;
        o.ConfigFile = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/running-config.txt");
        o.Password = u"Bench-Pw2"_s;
        o.StartPrivileged = true;
        o.Stacks = ManyStacks / ManySims;
        for (int i = 0; i < ManySims; ++i) {
            Sims.push_back(std::make_unique<TSimSwitch>(o));
            QString error;
            if (!Sims.back()->Start(&error, 120000) || Sims.back()->Ports().size() != o.Stacks)
                throw std::runtime_error("sim: " + error.toStdString());
        }
        const QString sites = Files.FilePath(u"Standorte"_s);
        QDir().mkpath(sites);
        TSite site;
        site.Name = u"Zwanzig"_s;
        TSettingsFile settings(Files.FilePath(u"settings.ini"_s), DefaultPlinkPath(), sites);
        settings.Load(skDark, 1, 1);
        settings.Settings().SitesDir = sites;
        for (int i = 0; i < ManyStacks; ++i) {
            const TSimSwitch &sim = *Sims[size_t(i % ManySims)];
            TSiteStack *stack = site.AddStack(u"Stack %1"_s.arg(i + 1));
            stack->Host = u"127.0.0.1"_s;
            stack->User = o.User;
            stack->SshPort = sim.Ports().at(i / ManySims);
            stack->HostKey = sim.Fingerprint();
            stack->HostKeyHost = stack->Host;
            settings.SetPassword(stack->Id, o.Password);
        }
        site.SaveToFile(SiteFileName(sites, site.Name, QString()));
        if (!settings.Save({}))
            throw std::runtime_error("settings not written");
    }
};

std::unique_ptr<TManyEnv> GMany;

TBenchEnv &Env()
{
    if (!GEnv)
        GEnv = std::make_unique<TBenchEnv>();
    return *GEnv;
}

// The window's "Vom Switch lesen", click to idle.
void BM_WindowRead(benchmark::State &state)
{
    TBenchEnv &env = Env();
    TFormMain &w = *env.Window;
    for (auto _ : state) {
        w.btnReadSwitch->click();
        if (!w.Busy())
            throw std::runtime_error("the window did not start reading");
        while (w.Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // What the window stored names the switch (the read alone stores no source).
    if (!TSite::LoadFromFile(env.SiteFile)->Stacks.front()->ConfigSource.startsWith(u"Switch "_s))
        throw std::runtime_error("the window did not store a reading");
}

// The read alone: the conversation, the reading stored, the site saved.
void BM_ReadAndStore(benchmark::State &state)
{
    TBenchEnv &env = Env();
    const TSshParams p = ProgramParamsFor(*env.Sim);
    TSiteStack &stack = *env.Site->Stacks.front();
    for (auto _ : state) {
        const TStackRead result = ReadStack(p, {});
        TStackRoundTrip::StoreRead(stack, p.Host, result);
        env.Site->SaveToFile(env.SiteFile);
    }
}

// The command line program, start to end.
void BM_CliRead(benchmark::State &state)
{
    TBenchEnv &env = Env();
    QProcessEnvironment processEnv = QProcessEnvironment::systemEnvironment();
    processEnv.insert(u"TALMERO_CONFIG_DIR"_s, env.Files.Path());
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(processEnv);
        p.start(QStringLiteral(TALMERO_CLI_PROGRAM), {u"read"_s, u"--site"_s, u"Bench"_s, u"--stack"_s, u"Gross"_s});
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            throw std::runtime_error("talmero-cli read: " + p.readAllStandardError().toStdString());
    }
}

// "talmero-cli read --all-stacks" of the 20 stacks with state.range(0) sessions at once.
void BM_CliReadAll(benchmark::State &state)
{
    if (!GMany)
        GMany = std::make_unique<TManyEnv>();
    QProcessEnvironment processEnv = QProcessEnvironment::systemEnvironment();
    processEnv.insert(u"TALMERO_CONFIG_DIR"_s, GMany->Files.Path());
    const QStringList args{u"read"_s, u"--site"_s, u"Zwanzig"_s, u"--all-stacks"_s, u"--sessions"_s,
                           QString::number(state.range(0))};
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(processEnv);
        p.start(QStringLiteral(TALMERO_CLI_PROGRAM), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            throw std::runtime_error("talmero-cli read --all-stacks: " + p.readAllStandardError().toStdString());
    }
    state.counters["stacks"] = ManyStacks;
}

BENCHMARK(BM_CliReadAll)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndStore)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_WindowRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_CliRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rc = 1;
    try {
        rc = KelmarBench::RunWithRatios(
            argc, argv, {{"BM_CliRead/min_time:5.000/real_time", "BM_WindowRead/min_time:5.000/real_time"},
                                {"BM_CliRead/min_time:5.000/real_time", "BM_ReadAndStore/min_time:5.000/real_time"},
                                {"BM_CliReadAll/4/iterations:3/real_time", "BM_CliReadAll/1/iterations:3/real_time"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_cli: %s\n", e.what());
    }
    GEnv.reset();
    GMany.reset();
    return rc;
}
