// What SSH tests and benchmarks share on top of the simulated stack: session parameters
// that reach a running sim, and the failure a call raised.
#pragma once

#include "simswitch.h"
#include "ssh/plinksession.h"

#include <QFile>

#include <functional>

namespace KelmarTest {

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
    return p;
}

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

// End-to-end tests need the real plink and the simulator script.
#define KELMAR_REQUIRE_PLINK_AND_SIM()                                                             \
    do {                                                                                           \
        QVERIFY2(QFile::exists(Kelmar::DefaultPlinkPath()), "plink (putty-tools) is needed");     \
        QVERIFY2(QFile::exists(KelmarTest::TSimSwitch::ScriptPath()),                              \
                 qPrintable(KelmarTest::TSimSwitch::ScriptPath()));                                \
    } while (false)
