// Logging in end to end: real plink, real SSH, the simulated stack on 127.0.0.1; SSH and
// in-band passwords, "enable", banners in bursts and refused logins.
#include "core/switchcli.h"
#include "plinke2ekit.h"
#include "ssh/plinksession.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace PlinkE2E;
using namespace Qt::StringLiterals;

// Runs logins of the real plink against a simulated switch and checks how each one ends. The data
// functions supply the rows, and each test sets the shared simulator's options and faults before
// it opens a session, because the login itself is what they shape. Successful logins are judged
// from both ends: the prompt and log lines of the session, and the lines the simulator received.
// Refused ones are judged by the exact message of the error that opening raises.
class TestPlinkLoginE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{BaseOptions};

private Q_SLOTS:
    // Qt Test calls this once before the first test function; a skip or failure here keeps all the
    // others from running.
    void initTestCase()
    {
        TALMERO_REQUIRE_PLINK_AND_SIM();
    }

    // SSH password or in-band questions after a banner; ">" leads to "enable".
    void login_data()
    {
        // Each row streams its values in the order of these columns, and login() fetches them by
        // the same names and types.
        QTest::addColumn<bool>("privileged");
        QTest::addColumn<bool>("inband");
        QTest::addColumn<QString>("simEnablePassword");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QString>("bannerLine");
        // Stands where the simulator logs a password, so a row shows that a password was sent at
        // that point, but not which one.
        const QString masked = u"********"_s;
        QTest::newRow("ssh password, privileged at once")
            << true << false << QString() << QStringList{Cli::SkipPageDisplay} << QString();
        QTest::newRow("user mode, enable password")
            << false << false << u"Enable-Pw2"_s << QStringList{Cli::Enable, masked, Cli::SkipPageDisplay} << QString();
        QTest::newRow("user mode, login password for enable")
            << false << false << QString() << QStringList{Cli::Enable, masked, Cli::SkipPageDisplay} << QString();
        // The banner's first burst ends in a line of "#": the Settle rule must not take it for a prompt.
        QTest::newRow("in-band questions after banner, privileged")
            << true << true << QString() << QStringList{u"admin"_s, masked, Cli::SkipPageDisplay} << QString();
        // The longest exchange: user name, login password, "enable", enable password, then the
        // paging command. The two masked entries are therefore two different questions.
        QTest::newRow("in-band questions after banner, then enable")
            << false << true << u"Enable-Pw2"_s
            << QStringList{u"admin"_s, masked, Cli::Enable, masked, Cli::SkipPageDisplay} << QString();
        // The banner pauses after a line the login's prompt pattern takes for a prompt; the
        // early settle must wait for the rest, as it does for "#####", whether the prompt or
        // the in-band questions follow.
        const QString lookalike = u"Zugang nur für Berechtigte >"_s;
        QTest::newRow("banner pauses after a prompt-like line, ssh password")
            << false << false << QString() << QStringList{Cli::Enable, masked, Cli::SkipPageDisplay} << lookalike;
        QTest::newRow("banner pauses after a prompt-like line, in-band")
            << true << true << QString() << QStringList{u"admin"_s, masked, Cli::SkipPageDisplay} << lookalike;
        QTest::newRow("banner pauses after a line of #, ssh password")
            << true << false << QString() << QStringList{Cli::SkipPageDisplay} << u"#######################"_s;
    }
    // Runs once per row. All four simulator settings are written each time, also the switched-off
    // ones, so no row depends on what an earlier one chose.
    void login()
    {
        QFETCH(bool, privileged);
        QFETCH(bool, inband);
        QFETCH(QString, simEnablePassword);
        QFETCH(QStringList, received);
        QFETCH(QString, bannerLine);
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetOption(u"start-privileged"_s, privileged ? u"1"_s : u"0"_s));
        QVERIFY(sim.SetFault(u"banner-line"_s, bannerLine));
        QVERIFY(sim.SetOption(u"inband-login"_s, inband ? u"1"_s : u"0"_s));
        QVERIFY(sim.SetOption(u"enable-password"_s, simEnablePassword));

        // Declared before the session because the session's callback writes to it by reference; it
        // is thus destroyed after the session.
        QStringList log;
        // The banner rows need the program's settle; the others log in just the same with a short one.
        const TSshParams params = inband || !bannerLine.isEmpty() ? ProgramParamsFor(sim) : ParamsFor(sim);
        TPlinkSession session(params, [&log](const QString &line) { log << line; });
        OPEN_SESSION(session);
        // The "#" is also expected in rows that start in user mode, so it proves that "enable"
        // took effect.
        QCOMPARE(session.Prompt(), Hostname + u'#');
        // Compared before any further command is sent, since "configure terminal" would add to the
        // received lines.
        QCOMPARE(sim.DumpLog(), received);
        // Checked first so that the indexes below exist. The middle line, at index 1, is not
        // compared here.
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0), u"Login: Passwort"_s);
        QCOMPARE(log.at(2), u"Verbunden, Prompt: "_s + Hostname + u'#');
        // The session works after login.
        QCOMPARE(session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs), QString());
        // Leaves the configuration mode entered above; an empty result means that the switch
        // answered with no text of its own.
        QCOMPARE(session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs), QString());
    }

    // The login password stays valid and only the enable passwords differ, so the failure must
    // come from the "enable" step.
    void enableRefused()
    {
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetOption(u"start-privileged"_s, u"0"_s));
        QVERIFY(sim.SetOption(u"enable-password"_s, u"Enable-Right"_s));
        TSshParams p = ParamsFor(sim);
        p.EnablePassword = u"Enable-Wrong"_s;
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        // A host key error is ruled out as well, because it would mean the session never got as
        // far as the password.
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, u"Enable fehlgeschlagen - Enable-Passwort prüfen."_s);
    }

    void loginRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("failPassword");
        QTest::addColumn<bool>("inband");
        QTest::addColumn<QString>("message");
        // Wrong password, unknown user and a refused correct password share one message, so the
        // user cannot tell which of them applied.
        const QString denied = u"Anmeldung fehlgeschlagen (Benutzer/Passwort prüfen)."_s;
        QTest::newRow("wrong password") << u"admin"_s << u"Wrong-Pw"_s << false << false << denied;
        QTest::newRow("wrong user") << u"nobody"_s << LoginPassword() << false << false << denied;
        // User and password are the right ones here; only the simulator's fault causes the
        // refusal.
        QTest::newRow("every password refused") << u"admin"_s << LoginPassword() << true << false << denied;
        // The in-band refusal has its own message, which names the CLI.
        QTest::newRow("in-band questions repeated")
            << u"admin"_s << u"Wrong-Pw"_s << false << true << u"Anmeldung am CLI fehlgeschlagen."_s;
    }
    void loginRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, failPassword);
        QFETCH(bool, inband);
        QFETCH(QString, message);
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetFault(u"fail-password"_s, failPassword ? u"1"_s : u"0"_s));
        QVERIFY(sim.SetOption(u"inband-login"_s, inband ? u"1"_s : u"0"_s));
        // Start from working parameters and replace only user and password, so that the stored
        // host key still matches and the login is what fails.
        TSshParams p = inband ? ProgramParamsFor(sim) : ParamsFor(sim);
        p.User = user;
        p.Password = password;
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, message);
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
TALMERO_TEST(TestPlinkLoginE2E)
#include "tst_plinklogin_e2e.moc"
