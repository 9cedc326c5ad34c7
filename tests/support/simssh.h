// What SSH tests and benchmarks share on top of the simulated stack: session parameters
// that reach a running sim, and the failure a call raised.
#pragma once

#include "simswitch.h"
#include "ssh/plinksession.h"

#include <QFile>
#include <QRandomGenerator>

#include <functional>
#include <memory>

namespace KelmarTest {

// Login settle of test sessions: the sim sends nothing after its prompt, so a short quiet
// time is enough. Tests of banners in bursts use the program's own (TSshParams{}.SettleMs).
constexpr int TestSettleMs = 50;

// A password no other run on this machine uses (for scans of every process's command line).
inline QString RandomPassword(const QString &Prefix)
{
    return Prefix + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Parameters of a session with the running sim: its port, user, passwords and host key.
inline Kelmar::TSshParams ParamsFor(const TSimSwitch &Sim)
{
    Kelmar::TSshParams p;
    p.PlinkPath = Kelmar::DefaultPlinkPath();
    p.Host = QStringLiteral("127.0.0.1");
    p.Port = Sim.Port();
    p.User = Sim.Options().User;
    p.Password = Sim.Options().Password;
    p.EnablePassword = Sim.Options().EnablePassword;
    p.HostKey = Sim.Fingerprint();
    p.SettleMs = TestSettleMs;
    return p;
}

// The same with the program's own login settle: for what measures or proves the login as
// the program does it (banners in bursts, benchmarks of a whole read or apply).
inline Kelmar::TSshParams ProgramParamsFor(const TSimSwitch &Sim)
{
    Kelmar::TSshParams p = ParamsFor(Sim);
    p.SettleMs = Kelmar::TSshParams{}.SettleMs;
    return p;
}

// One sim for a whole test class: started on first use, reset to its start on every later
// one (and started again should a test have stopped it).
class TSharedSim {
public:
    explicit TSharedSim(std::function<TSimOptions()> MakeOptions) : FMakeOptions(std::move(MakeOptions)) {}

    TSimSwitch *Fresh(QString *Error)
    {
        if (FSim && FSim->IsRunning() && FSim->Reset())
            return FSim.get();
        FSim = std::make_unique<TSimSwitch>(FMakeOptions());
        if (FSim->Start(Error))
            return FSim.get();
        *Error += QStringLiteral(" / ") + FSim->ErrorOutput();
        FSim.reset();
        return nullptr;
    }
    void Stop() { FSim.reset(); }

private:
    std::function<TSimOptions()> FMakeOptions;
    std::unique_ptr<TSimSwitch> FSim;
};

// What a failed call raised.
struct TCaught {
    bool Raised = false;
    bool HostKeyError = false;
    QString Message;
    QString Fingerprint;
    bool Changed = false;
    QString Expected;
};

inline TCaught CatchSsh(const std::function<void()> &Call)
{
    TCaught c;
    try {
        Call();
    } catch (const Kelmar::EHostKeyUnknown &e) {
        c = {true, true, e.Message(), e.Fingerprint, e.Changed, e.Expected};
    } catch (const Kelmar::ESshError &e) {
        c.Raised = true;
        c.Message = e.Message();
    }
    return c;
}

} // namespace KelmarTest

// The macros below are for test files, which include <QTest> themselves; benchmarks use only
// the functions above and link no QtTest.

// Starts a sim named `sim` in the calling test function; a failed start fails the test.
#define START_SIM(sim, options)                                                                    \
    KelmarTest::TSimSwitch sim(options);                                                           \
    do {                                                                                           \
        QString simError_;                                                                         \
        QVERIFY2(sim.Start(&simError_), qPrintable(simError_));                                    \
    } while (false)

// The class's shared sim, reset to its start, as `sim` in the calling test function.
#define USE_SHARED_SIM(sim, shared)                                                                \
    KelmarTest::TSimSwitch *sim##Shared_ = nullptr;                                                \
    do {                                                                                           \
        QString simError_;                                                                         \
        sim##Shared_ = (shared).Fresh(&simError_);                                                 \
        QVERIFY2(sim##Shared_, qPrintable(simError_));                                             \
    } while (false);                                                                               \
    KelmarTest::TSimSwitch &sim = *sim##Shared_

// End-to-end tests need the real plink and the simulator script.
#define TALMERO_REQUIRE_PLINK_AND_SIM()                                                             \
    do {                                                                                           \
        QVERIFY2(QFile::exists(Kelmar::DefaultPlinkPath()), "plink (putty-tools) is needed");     \
        QVERIFY2(QFile::exists(KelmarTest::TSimSwitch::ScriptPath()),                              \
                 qPrintable(KelmarTest::TSimSwitch::ScriptPath()));                                \
    } while (false)
