// What the e2e classes that drive plink sessions directly share: the simulated stacks they
// talk to (the small one, and the demo stack with its device tables), the login password,
// the way they open a session, and how many lines a session sends while it opens.
#pragma once

#include "core/textcodec.h"
#include "simssh.h"

#include <QTest>

namespace PlinkE2E {

using namespace Qt::StringLiterals;

inline const QString Hostname = u"ICX7450-STACK"_s;

// New for every run, so a scan of all command lines cannot meet another run's sim.
inline const QString &LoginPassword()
{
    static const QString password = KelmarTest::RandomPassword(u"Pw-"_s);
    return password;
}

inline KelmarTest::TSimOptions BaseOptions()
{
    KelmarTest::TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/small-config.txt");
    o.Password = LoginPassword();
    o.StartPrivileged = true;
    return o;
}

// The configuration the apply and many-stack tests start from, with user "super".
inline KelmarTest::TSimOptions ApplyConfigOptions(const QString &Password)
{
    KelmarTest::TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
    o.User = u"super"_s;
    o.Password = Password;
    return o;
}

inline const QString DemoDir = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/");

inline QString DemoText(const QString &Name)
{
    return Kelmar::ReadTextFile(DemoDir + Name);
}

// The demo stack with its MAC, ARP and LLDP tables, privileged at once.
inline KelmarTest::TSimOptions DemoOptions(const QString &Password)
{
    KelmarTest::TSimOptions o;
    o.ConfigFile = DemoDir + u"running-config.txt"_s;
    o.MacFile = DemoDir + u"mac.txt"_s;
    o.ArpFile = DemoDir + u"arp.txt"_s;
    o.LldpFile = DemoDir + u"lldp.txt"_s;
    o.Password = Password;
    o.StartPrivileged = true;
    return o;
}

// The lines a freshly opened session sends before its first command, learnt from the sim;
// -1 with *Error filled when the session cannot be opened.
inline int LinesOfOpen(KelmarTest::TSimSwitch &Sim, QString *Error)
{
    Sim.ClearLog();
    Kelmar::TPlinkSession session(KelmarTest::ParamsFor(Sim), {});
    const KelmarTest::TCaught c = KelmarTest::CatchSsh([&] { session.Open(); });
    if (c.Raised) {
        *Error = c.Message;
        return -1;
    }
    return int(Sim.DumpLog().size());
}

} // namespace PlinkE2E

// Opens the session; a failure shows the session's own message.
#define OPEN_SESSION(session)                                                                      \
    do {                                                                                           \
        const KelmarTest::TCaught opened_ = KelmarTest::CatchSsh([&] { (session).Open(); });       \
        QVERIFY2(!opened_.Raised, qPrintable(opened_.Message));                                    \
    } while (false)
