// What the two plink-session e2e classes share: the simulated stack they talk to, its
// login password and the way they open a session.
#pragma once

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

} // namespace PlinkE2E

// Opens the session; a failure shows the session's own message.
#define OPEN_SESSION(session)                                                                      \
    do {                                                                                           \
        const KelmarTest::TCaught opened_ = KelmarTest::CatchSsh([&] { (session).Open(); });       \
        QVERIFY2(!opened_.Raised, qPrintable(opened_.Message));                                    \
    } while (false)
