// The plink session end to end: real plink, real SSH, the simulated stack on 127.0.0.1.
#include "core/switchcli.h"
#include "ssh/plinksession.h"
#include "ui/main/formmain.h"
#include "simssh.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString Hostname = u"ICX7450-STACK"_s;

TSimOptions BaseOptions()
{
    TSimOptions o;
    o.ConfigFile = QStringLiteral(KELMAR_TEST_DATA "/small-config.txt");
    o.Password = u"Login-Pw1"_s;
    o.StartPrivileged = true;
    return o;
}

// Every process's command line, NUL separators as blanks, by process id.
QMap<qint64, QByteArray> AllCommandLines()
{
    QMap<qint64, QByteArray> result;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile f(u"/proc/%1/cmdline"_s.arg(entry));
        if (f.open(QIODevice::ReadOnly))
            result.insert(pid, f.readAll().replace('\0', ' '));
    }
    return result;
}

} // namespace

// Opens the session; a failure shows the session's own message.
#define OPEN_SESSION(session)                                                                      \
    do {                                                                                           \
        const TCaught opened_ = CatchSsh([&] { (session).Open(); });                               \
        QVERIFY2(!opened_.Raised, qPrintable(opened_.Message));                                    \
    } while (false)

class TestPlinkSessionE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        KELMAR_REQUIRE_PLINK_AND_SIM();
    }

    // SSH password or in-band questions after a banner; ">" leads to "enable".
    void login_data()
    {
        QTest::addColumn<bool>("privileged");
        QTest::addColumn<bool>("inband");
        QTest::addColumn<QString>("simEnablePassword");
        QTest::addColumn<QStringList>("received");
        const QString masked = u"********"_s;
        QTest::newRow("ssh password, privileged at once")
            << true << false << QString() << QStringList{Cli::SkipPageDisplay};
        QTest::newRow("user mode, enable password")
            << false << false << u"Enable-Pw2"_s << QStringList{Cli::Enable, masked, Cli::SkipPageDisplay};
        QTest::newRow("user mode, login password for enable")
            << false << false << QString() << QStringList{Cli::Enable, masked, Cli::SkipPageDisplay};
        // The banner's first burst ends in a line of "#": the Settle rule must not take it for a prompt.
        QTest::newRow("in-band questions after banner, privileged")
            << true << true << QString() << QStringList{u"admin"_s, masked, Cli::SkipPageDisplay};
        QTest::newRow("in-band questions after banner, then enable")
            << false << true << u"Enable-Pw2"_s
            << QStringList{u"admin"_s, masked, Cli::Enable, masked, Cli::SkipPageDisplay};
    }
    void login()
    {
        QFETCH(bool, privileged);
        QFETCH(bool, inband);
        QFETCH(QString, simEnablePassword);
        QFETCH(QStringList, received);
        TSimOptions o = BaseOptions();
        o.StartPrivileged = privileged;
        o.InbandLogin = inband;
        o.EnablePassword = simEnablePassword;
        START_SIM(sim, o);

        QStringList log;
        TPlinkSession session(ParamsFor(sim), [&log](const QString &line) { log << line; });
        OPEN_SESSION(session);
        QCOMPARE(session.Prompt(), Hostname + u'#');
        QCOMPARE(sim.DumpLog(), received);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.last(), u"Verbunden, Prompt: "_s + Hostname + u'#');
        // The session works after login.
        QCOMPARE(session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs), QString());
        QCOMPARE(session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs), QString());
    }

    void enableRefused()
    {
        TSimOptions o = BaseOptions();
        o.StartPrivileged = false;
        o.EnablePassword = u"Enable-Right"_s;
        START_SIM(sim, o);
        TSshParams p = ParamsFor(sim);
        p.EnablePassword = u"Enable-Wrong"_s;
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, u"Enable fehlgeschlagen - Enable-Passwort prüfen."_s);
    }

    // Paged output arrives as one result, identical to the unpaged one.
    void pagesAssembled_data()
    {
        QTest::addColumn<int>("pageLines");
        QTest::addColumn<bool>("paging");
        QTest::newRow("unpaged") << 0 << false;
        QTest::newRow("pages of 5 lines") << 5 << true;
        QTest::newRow("pages of 17 lines") << 17 << true;
    }
    void pagesAssembled()
    {
        QFETCH(int, pageLines);
        QFETCH(bool, paging);
        TSimOptions o = BaseOptions();
        o.PageLines = pageLines;
        START_SIM(sim, o);
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        if (paging) // paging is on again only for this test; the program never asks for it
            session.Execute(u"page-display"_s, Cli::ShowRunningConfigTimeoutMs);
        const QString out = session.Execute(Cli::ShowRunningConfig, Cli::ShowRunningConfigTimeoutMs);
        QString expected = sim.DumpConfig();
        while (expected.endsWith(u'\n'))
            expected.chop(1);
        QVERIFY(!out.contains(u"--More--"_s));
        QVERIFY(!out.contains(u'\r'));
        QCOMPARE(out, expected);
        QVERIFY(out.count(u'\n') + 1 > 2 * pageLines); // at least three pages when paged
        // The prompt is still recognised after the pages.
        QCOMPARE(session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs), QString());
        QCOMPARE(session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs), QString());
    }

    // Echo and prompt only give an empty result, in every configuration mode.
    void echoAndPromptOnly()
    {
        START_SIM(sim, BaseOptions());
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        const QStringList lines{Cli::ConfigureTerminal, u"vlan 77 name Test77 by port"_s,
                                u"untagged ethe 1/1/20"_s, u"exit"_s, u"interface ethernet 1/1/20"_s,
                                u"port-name Drucker 3"_s, Cli::End};
        for (const QString &line : lines)
            QCOMPARE(session.Execute(line, Cli::ConfigCommandTimeoutMs), QString());
        const QString config = sim.DumpConfig();
        QVERIFY2(config.contains(u"vlan 77 name Test77 by port"_s), qPrintable(config));
        QVERIFY2(config.contains(u"port-name Drucker 3"_s), qPrintable(config));
        // A command with output keeps it, without echo and prompt.
        const QString answer = session.Execute(u"show nonsense"_s, Cli::ConfigCommandTimeoutMs);
        QVERIFY2(answer.startsWith(u"Invalid input -> "_s), qPrintable(answer));
        QVERIFY(!answer.contains(Hostname));
    }

    void probeHostKey()
    {
        START_SIM(sim, BaseOptions());
        const TSshParams p = ParamsFor(sim);
        QCOMPARE(ProbeHostKey(p), sim.Fingerprint());
        const QString rotated = sim.RotateHostKey();
        QVERIFY(rotated.startsWith(u"SHA256:"_s) && rotated != p.HostKey);
        QCOMPARE(ProbeHostKey(p), rotated);
        sim.Stop();
        QCOMPARE(ProbeHostKey(p), QString()); // nobody listens any more
    }

    void unknownHostKey()
    {
        START_SIM(sim, BaseOptions());
        TSshParams p = ParamsFor(sim);
        p.HostKey.clear();
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        QVERIFY(c.HostKeyError);
        QCOMPARE(c.Message, u"Der SSH-Hostkey des Switches ist unbekannt."_s);
        QCOMPARE(c.Changed, false);
        QCOMPARE(c.Fingerprint, sim.Fingerprint());
        QCOMPARE(c.Expected, QString());
        QVERIFY(sim.DumpLog().isEmpty()); // never logged in
    }

    void changedHostKey()
    {
        START_SIM(sim, BaseOptions());
        const TSshParams p = ParamsFor(sim);
        const QString stored = p.HostKey;
        const QString offered = sim.RotateHostKey();
        QVERIFY(!offered.isEmpty() && offered != stored);
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        QVERIFY(c.HostKeyError);
        QCOMPARE(c.Message, u"Der Switch meldet einen anderen SSH-Hostkey als für diesen Stack hinterlegt."_s);
        QCOMPARE(c.Changed, true);
        QCOMPARE(c.Expected, stored);
        QCOMPARE(c.Fingerprint, offered);
        QVERIFY(sim.DumpLog().isEmpty());
    }

    void loginRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("failPassword");
        QTest::addColumn<bool>("inband");
        QTest::addColumn<QString>("message");
        const QString denied = u"Anmeldung fehlgeschlagen (Benutzer/Passwort prüfen)."_s;
        QTest::newRow("wrong password") << u"admin"_s << u"Wrong-Pw"_s << false << false << denied;
        QTest::newRow("wrong user") << u"nobody"_s << u"Login-Pw1"_s << false << false << denied;
        QTest::newRow("every password refused") << u"admin"_s << u"Login-Pw1"_s << true << false << denied;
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
        TSimOptions o = BaseOptions();
        o.FailPassword = failPassword;
        o.InbandLogin = inband;
        START_SIM(sim, o);
        TSshParams p = ParamsFor(sim);
        p.User = user;
        p.Password = password;
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, message);
    }

    void timeoutShowsLastOutput()
    {
        TSimOptions o = BaseOptions();
        START_SIM(sim, o);
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        // A slow stack for a new session (the open one keeps its pace): the configuration
        // trickles in 256-byte pieces.
        QVERIFY(sim.SetFault(u"slow-ms"_s, u"150"_s));
        TPlinkSession slow(ParamsFor(sim), {});
        OPEN_SESSION(slow);
        const QString prefix = u"Zeitüberschreitung beim Warten auf den Switch. Letzte Ausgabe:\r\n"_s;
        const TCaught c = CatchSsh([&] { slow.Execute(Cli::ShowRunningConfig, 400); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QVERIFY2(c.Message.startsWith(prefix), qPrintable(c.Message));
        const QString tail = c.Message.mid(prefix.size());
        QVERIFY(!tail.isEmpty() && tail.size() <= 400);
        const QString received = Cli::ShowRunningConfig + u'\n' + sim.DumpConfig();
        QVERIFY2(received.contains(tail), qPrintable(tail));
        // The first session is unaffected.
        QCOMPARE(session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs), QString());
        QCOMPARE(session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs), QString());
    }

    // A timed-out command ends the connection: the late rest of its output never becomes
    // the answer of the next command, and each later command fails with its own log line.
    void timeoutEndsSession()
    {
        TSimOptions o = BaseOptions();
        o.SlowMs = 150;
        START_SIM(sim, o);
        QStringList log;
        TPlinkSession session(ParamsFor(sim), [&log](const QString &line) { log << line; });
        OPEN_SESSION(session);
        const qint64 plinkPid = session.ProcessId();
        QVERIFY(plinkPid > 0);
        const TCaught c = CatchSsh([&] { session.Execute(Cli::ShowRunningConfig, 400); });
        QVERIFY2(c.Message.startsWith(u"Zeitüberschreitung beim Warten auf den Switch."_s), qPrintable(c.Message));
        QCOMPARE(session.ProcessId(), qint64(-1));
        QVERIFY(!QFile::exists(u"/proc/%1"_s.arg(plinkPid)));
        QVERIFY(log.contains(u"Verbindung nach Zeitüberschreitung getrennt."_s));

        log.clear();
        const int sentBefore = session.LinesSent();
        const TDeviceTexts texts = TFormMain::QueryDeviceTables(session, [&log](const QString &line) { log << line; });
        QCOMPARE(session.LinesSent(), sentBefore); // nothing was sent on the ended connection
        QVERIFY2(texts.Mac.isEmpty() && texts.Arp.isEmpty() && texts.Lldp.isEmpty(),
                 qPrintable(texts.Mac + texts.Arp + texts.Lldp));
        for (const QString &command : {Cli::ShowMacAddress, Cli::ShowArp, Cli::ShowLldpNeighborsDetail}) {
            const QString failed = u"\"%1\" fehlgeschlagen: Die Verbindung zum Switch wurde nach einer "
                                   u"Zeitüberschreitung getrennt; \"%1\" wurde nicht ausgeführt."_s.arg(command);
            QVERIFY2(log.contains(failed), qPrintable(log.join(u'\n')));
        }
        QCOMPARE(CatchSsh([&] { session.Execute(Cli::ShowArp, Cli::ShowArpTimeoutMs); }).Message,
                 u"Die Verbindung zum Switch wurde nach einer Zeitüberschreitung getrennt; \"show arp\" wurde "
                 u"nicht ausgeführt."_s);
    }

    void droppedConnection()
    {
        TSimOptions o = BaseOptions();
        o.DropAfterLines = 2; // "skip-page-display", then the next line
        START_SIM(sim, o);
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        const TCaught c = CatchSsh([&] { session.Execute(Cli::ShowArp, Cli::ShowArpTimeoutMs); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QVERIFY2(c.Message.startsWith(u"Verbindung beendet: "_s), qPrintable(c.Message));
        QVERIFY2(c.Message.size() > u"Verbindung beendet: "_s.size(), "plink's own text is kept");
    }

    // "exit" is sent three times only while plink still runs.
    void closeSendsExitOnlyWhileRunning_data()
    {
        QTest::addColumn<bool>("dropFirst");
        QTest::addColumn<int>("exitLines");
        QTest::newRow("plink running") << false << Cli::ExitRepeats;
        QTest::newRow("plink already ended") << true << 0;
    }
    void closeSendsExitOnlyWhileRunning()
    {
        QFETCH(bool, dropFirst);
        QFETCH(int, exitLines);
        TSimOptions o = BaseOptions();
        o.DropAfterLines = dropFirst ? 2 : 0;
        START_SIM(sim, o);
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        if (dropFirst) {
            const TCaught c = CatchSsh([&] { session.Execute(Cli::ShowArp, Cli::ShowArpTimeoutMs); });
            QVERIFY2(c.Message.startsWith(u"Verbindung beendet: "_s), qPrintable(c.Message));
        }
        const int before = session.LinesSent();
        session.Close();
        QCOMPARE(session.LinesSent() - before, exitLines);
        QCOMPARE(session.ProcessId(), qint64(-1));
        session.Close(); // a second Close does nothing
        QCOMPARE(session.LinesSent() - before, exitLines);
        if (!dropFirst)
            QCOMPARE(sim.DumpLog().last(), Cli::Exit);
    }

    // Values that would make a broken or unsafe command line never start a process.
    void refusedBeforeStart_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString hostMsg = u"Ungültige Switch-Adresse (Host): erlaubt sind nur Buchstaben, Ziffern, "
                                u"\".\", \"-\", \"_\" und \":\", und sie darf nicht mit \"-\" beginnen."_s;
        const QString userMsg = u"Ungültiger Benutzername: Anführungszeichen und Steuerzeichen sind nicht erlaubt."_s;
        const QString keyMsg = u"Ungültiger SSH-Hostkey: Anführungszeichen und Steuerzeichen sind nicht erlaubt."_s;
        QTest::newRow("host with blank") << u"host"_s << u"10.0.0.1 -v"_s << hostMsg;
        QTest::newRow("host with slash") << u"host"_s << u"10.0.0.1/24"_s << hostMsg;
        QTest::newRow("host with backslash") << u"host"_s << u"sw\\1"_s << hostMsg;
        QTest::newRow("host begins with -") << u"host"_s << u"-proxycmd"_s << hostMsg;
        QTest::newRow("host empty") << u"host"_s << QString() << hostMsg;
        QTest::newRow("user with quote") << u"user"_s << u"ad\"min"_s << userMsg;
        QTest::newRow("user with line break") << u"user"_s << u"admin\nx"_s << userMsg;
        QTest::newRow("host key with quote") << u"hostkey"_s << u"SHA256:abc\""_s << keyMsg;
        QTest::newRow("host key with line break") << u"hostkey"_s << u"SHA256:abc\r\n"_s << keyMsg;
        QTest::newRow("password with quote")
            << u"password"_s << u"pa\"ss"_s << u"Passwörter mit Anführungszeichen (\") werden nicht unterstützt"_s;
        const QString pwMsg = u"Das Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche "
                              u"Passwörter werden nicht unterstützt."_s;
        const QString enMsg = u"Das Enable-Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. "
                              u"Solche Passwörter werden nicht unterstützt."_s;
        QTest::newRow("password with line feed") << u"password"_s << u"pw\nconfigure terminal"_s << pwMsg;
        QTest::newRow("password with carriage return") << u"password"_s << u"pw\rno vlan 10"_s << pwMsg;
        QTest::newRow("password with tab") << u"password"_s << u"pw\tx"_s << pwMsg;
        QTest::newRow("password with delete") << u"password"_s << u"pw\x7f"_s << pwMsg;
        QTest::newRow("enable password with line feed") << u"enable"_s << u"en\nwrite memory"_s << enMsg;
        QTest::newRow("enable password with escape") << u"enable"_s << u"en\x1b[A"_s << enMsg;
        // Control row: valid values do reach the stand-in program, so the marker can tell.
        QTest::newRow("valid values start it") << u"none"_s << QString() << QString();
    }
    void refusedBeforeStart()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TTempFolder temp;
        QVERIFY(temp.IsValid());
        // A stand-in for plink that only leaves a marker when it is started.
        const QString marker = temp.FilePath(u"started"_s);
        const QString program = temp.WriteFile(u"plink"_s, u"#!/bin/sh\ntouch \"%1\"\nexit 1\n"_s.arg(marker));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        TSshParams p;
        p.PlinkPath = program;
        p.Host = u"127.0.0.1"_s;
        p.Port = 22;
        p.User = u"admin"_s;
        p.Password = u"secret"_s;
        p.HostKey = u"SHA256:7pT0r0bNCD5wZzEW0P0lS6Bxw7IX4zBqgCPjXK6AUcI"_s;
        if (field == u"host"_s)
            p.Host = value;
        else if (field == u"user"_s)
            p.User = value;
        else if (field == u"hostkey"_s)
            p.HostKey = value;
        else if (field == u"password"_s)
            p.Password = value;
        else if (field == u"enable"_s)
            p.EnablePassword = value;

        QStringList log;
        TPlinkSession session(p, [&log](const QString &line) { log << line; });
        const TCaught opened = CatchSsh([&] { session.Open(); });
        QVERIFY(opened.Raised);
        if (message.isEmpty()) {
            QVERIFY(QFile::exists(marker));
            QVERIFY(QFile::remove(marker));
            QVERIFY(CatchSsh([&] { ProbeHostKey(p); }).Raised == false);
            QVERIFY(QFile::exists(marker));
            return;
        }
        QCOMPARE(opened.Message, message);
        QVERIFY(log.isEmpty());
        const TCaught probed = CatchSsh([&] { ProbeHostKey(p); });
        QCOMPARE(probed.Message, message);
        QVERIFY(!QFile::exists(marker));
    }

    void missingPlink()
    {
        TSshParams p;
        p.PlinkPath = u"/nonexistent/plink"_s;
        p.Host = u"127.0.0.1"_s;
        p.User = u"admin"_s;
        TPlinkSession session(p, {});
        QCOMPARE(CatchSsh([&] { session.Open(); }).Message, u"plink.exe nicht gefunden: \"/nonexistent/plink\""_s);
    }

    // Real plink against a loopback port where nothing listens: the German message names the
    // address and port, plink's own text follows it.
    void refusedConnectionInGerman()
    {
        // A port the system just handed out and that is closed again: connecting is refused.
        int port = 0;
        {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
            ::close(fd);
            QVERIFY(bound);
            port = ntohs(addr.sin_port);
        }
        TSshParams p;
        p.PlinkPath = DefaultPlinkPath();
        p.Host = u"127.0.0.1"_s;
        p.Port = port;
        p.User = u"admin"_s;
        p.Password = u"x"_s;
        p.HostKey = u"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s;
        TPlinkSession session(p, {});
        const TCaught c = CatchSsh([&] { session.Open(); });
        QVERIFY(c.Raised && !c.HostKeyError);
        const QString expected = u"Verbindung abgelehnt: 127.0.0.1 (SSH-Port %1) nimmt keine SSH-Verbindung an "
                                 u"(Adresse und SSH-Port prüfen).\r\nplink: "_s.arg(port);
        QVERIFY2(c.Message.startsWith(expected), qPrintable(c.Message));
        QVERIFY2(c.Message.contains(u"Connection refused"_s), qPrintable(c.Message));
        session.Close();
    }

    // A host that accepts the connection and never says a word: the login times out, and the
    // message says so without an empty "Letzte Ausgabe:".
    void silentHostTimesOutWithoutOutput()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        const bool listening = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::listen(fd, 4) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
        TSshParams p;
        p.PlinkPath = DefaultPlinkPath();
        p.Host = u"127.0.0.1"_s;
        p.Port = ntohs(addr.sin_port);
        p.User = u"admin"_s;
        p.Password = u"x"_s;
        p.HostKey = u"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s;
        TCaught c;
        if (listening) {
            TPlinkSession session(p, {});
            c = CatchSsh([&] { session.Open(); });
            session.Close();
        }
        ::close(fd);
        QVERIFY(listening);
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, u"Zeitüberschreitung beim Warten auf den Switch (keine Ausgabe)."_s);
    }

    // The password reaches plink through a pipe: no command line and no log line holds it.
    void passwordNeverOnCommandLine()
    {
        TSimOptions o = BaseOptions();
        o.Password = u"Pw-7Qx93-zzK"_s;
        START_SIM(sim, o);
        const TSshParams p = ParamsFor(sim);
        QStringList log;
        TPlinkSession session(p, [&log](const QString &line) { log << line; });
        OPEN_SESSION(session);
        const qint64 plinkPid = session.ProcessId();
        QVERIFY(plinkPid > 0);

        const QByteArray secret = p.Password.toUtf8();
        const QMap<qint64, QByteArray> lines = AllCommandLines();
        QVERIFY(lines.contains(plinkPid));
        QVERIFY2(lines[plinkPid].contains("-pwfile /dev/fd/"), lines[plinkPid].constData());
        // The simulated stack is given the password on its own command line, which shows
        // that the scan would find it.
        QVERIFY(lines.value(sim.ProcessId()).contains(secret));
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            if (it.key() != sim.ProcessId())
                QVERIFY2(!it.value().contains(secret), it.value().constData());

        QCOMPARE(log.first(), u"> \"%1\" -ssh -batch -t -P %2 -l \"admin\" -hostkey \"%3\" -pw ***** 127.0.0.1"_s
                                  .arg(p.PlinkPath)
                                  .arg(p.Port)
                                  .arg(p.HostKey));
        for (const QString &line : log)
            QVERIFY(!line.contains(p.Password));
    }
};

KELMAR_TEST(TestPlinkSessionE2E)
#include "tst_plinksession_e2e.moc"
