// The plink session end to end: real plink, real SSH, the simulated stack on 127.0.0.1.
// Commands, pages, host keys, time-outs, dropped connections and the password's way to
// plink (logging in: tst_plinklogin_e2e.cpp).
#include "core/switchcli.h"
#include "loopbacksockets.h"
#include "plinke2ekit.h"
#include "simssh.h"
#include "ssh/plinksession.h"
#include "ssh/stackread.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>


using namespace Kelmar;
using namespace KelmarTest;
using namespace PlinkE2E;
using namespace Qt::StringLiterals;

namespace {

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

class TestPlinkSessionE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{BaseOptions};

private Q_SLOTS:
    void initTestCase()
    {
        TALMERO_REQUIRE_PLINK_AND_SIM();
    }

    // Paged output arrives as one result, identical to the unpaged one, also when the
    // paging prompt comes in two pieces (cut at every position of the prompt in turn).
    void pagesAssembled_data()
    {
        QTest::addColumn<int>("pageLines");
        QTest::addColumn<bool>("paging");
        QTest::addColumn<bool>("split");
        QTest::newRow("unpaged") << 0 << false << false;
        QTest::newRow("pages of 5 lines") << 5 << true << false;
        QTest::newRow("pages of 17 lines") << 17 << true << false;
        QTest::newRow("prompt cut at every position") << 1 << true << true;
    }
    void pagesAssembled()
    {
        QFETCH(int, pageLines);
        QFETCH(bool, paging);
        QFETCH(bool, split);
        USE_SHARED_SIM(sim, FSim);
        if (pageLines > 0)
            QVERIFY(sim.SetFault(u"page-lines"_s, QString::number(pageLines)));
        QVERIFY(sim.SetFault(u"split-more"_s, split ? u"1"_s : u"0"_s));
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        if (paging) // paging is on again only for this test; the program never asks for it
            session.Execute(u"page-display"_s, Cli::ShowRunningConfigTimeoutMs);
        QString expected = sim.DumpConfig();
        while (expected.endsWith(u'\n'))
            expected.chop(1);
        // The prompt has 66 characters: two one-line-paged outputs cut it at each of its positions.
        const int rounds = split ? 2 : 1;
        QVERIFY(!split || rounds * expected.count(u'\n') >= 66);
        QString out;
        for (int round = 0; round < rounds; ++round) {
            out = session.Execute(Cli::ShowRunningConfig, Cli::ShowRunningConfigTimeoutMs);
            QVERIFY(!out.contains(u"--More--"_s));
            QVERIFY(!out.contains(u"Control-c"_s));
            QVERIFY(!out.contains(u'\r'));
            QCOMPARE(out, expected);
        }
        QVERIFY(out.count(u'\n') + 1 > 2 * pageLines); // at least three pages when paged
        // The prompt is still recognised after the pages.
        QCOMPARE(session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs), QString());
        QCOMPARE(session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs), QString());
    }

    // Echo and prompt only give an empty result, in every configuration mode.
    void echoAndPromptOnly()
    {
        USE_SHARED_SIM(sim, FSim);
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

    // One sim serves the class: "reset" brings back its start however a test left it.
    void simResetRestoresTheStart()
    {
        USE_SHARED_SIM(sim, FSim);
        const QString startConfig = sim.DumpConfig();
        const QString startKey = sim.Fingerprint();
        QVERIFY(startConfig.contains(u"hostname"_s) || startConfig.contains(u"vlan"_s));
        {
            TPlinkSession session(ParamsFor(sim), {});
            OPEN_SESSION(session);
            session.Execute(Cli::WriteMemory, Cli::WriteMemoryTimeoutMs);
        }
        QVERIFY(sim.ConfigLine(u"vlan 3999 name Rest by port"_s));
        QVERIFY(sim.ConfigLine(Cli::End));
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, u"1"_s));
        QVERIFY(sim.SetOption(u"start-privileged"_s, u"0"_s));
        QVERIFY(!sim.RotateHostKey().isEmpty());
        QVERIFY(sim.Writes() == 1 && !sim.DumpLog().isEmpty() && sim.DumpConfig() != startConfig);

        QVERIFY(sim.Reset());
        QCOMPARE(sim.Fingerprint(), startKey);
        QCOMPARE(sim.DumpConfig(), startConfig);
        QCOMPARE(sim.Writes(), 0);
        QCOMPARE(sim.DumpLog(), QStringList());
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session); // the old key again, no drop, privileged at once
        QCOMPARE(sim.DumpLog(), QStringList{Cli::SkipPageDisplay});
    }

    void probeHostKey()
    {
        USE_SHARED_SIM(sim, FSim);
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
        USE_SHARED_SIM(sim, FSim);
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
        USE_SHARED_SIM(sim, FSim);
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


    void timeoutShowsLastOutput()
    {
        USE_SHARED_SIM(sim, FSim);
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        // A stalled stack for a new session (the open one is unaffected): the configuration
        // stops after its first 300 bytes and nothing more comes until the session types
        // again, however slow the machine is. The wait is only for those bytes to arrive.
        QVERIFY(sim.SetFault(u"hold-output"_s, u"300"_s));
        TPlinkSession slow(ParamsFor(sim), {});
        OPEN_SESSION(slow);
        const QString prefix = u"Zeitüberschreitung beim Warten auf den Switch. Letzte Ausgabe:\r\n"_s;
        const TCaught c = CatchSsh([&] { slow.Execute(Cli::ShowRunningConfig, 3000); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QVERIFY2(c.Message.startsWith(prefix), qPrintable(c.Message));
        const QString tail = c.Message.mid(prefix.size());
        QVERIFY(!tail.isEmpty() && tail.size() <= 400);
        // Exactly what came: the echo and the first 300 bytes the switch wrote (CR LF line ends).
        QString config = sim.DumpConfig();
        const QByteArray written = config.replace(u'\n', u"\r\n"_s).toUtf8().left(300);
        const QString received = Cli::ShowRunningConfig + u'\n' + QString::fromUtf8(written).remove(u'\r');
        QCOMPARE(tail, received.right(400));
        // The first session is unaffected.
        QCOMPARE(session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs), QString());
        QCOMPARE(session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs), QString());
    }

    // A timed-out command ends the connection: the rest of its output, should it still come,
    // never becomes the answer of the next command, and each later command fails with its own
    // log line. The stack stalls after the first bytes of the output.
    void timeoutEndsSession()
    {
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetFault(u"hold-output"_s, u"300"_s));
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
        const TDeviceTexts texts =
            QueryDeviceTables(session, TSshTimeouts{}, [&log](const QString &line) { log << line; });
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
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, u"2"_s)); // "skip-page-display", then the next line
        TPlinkSession session(ParamsFor(sim), {});
        OPEN_SESSION(session);
        const TCaught c = CatchSsh([&] { session.Execute(Cli::ShowArp, Cli::ShowArpTimeoutMs); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QVERIFY2(c.Message.startsWith(u"Verbindung beendet: "_s), qPrintable(c.Message));
        QVERIFY2(c.Message.size() > u"Verbindung beendet: "_s.size(), "plink's own text is kept");
    }

    // A switch that writes without end and never prompts: past the bound the session ends with
    // its message, long before the time-out, and takes no further command.
    void floodEndsSession()
    {
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetFault(u"flood-output"_s, u"1"_s));
        QStringList log;
        TPlinkSession session(ParamsFor(sim), [&log](const QString &Line) { log << Line; });
        OPEN_SESSION(session);
        session.SetOutputLimit(2 * 1024 * 1024);
        const TCaught c = CatchSsh([&] { session.Execute(Cli::ShowRunningConfig, Cli::ShowRunningConfigTimeoutMs); });
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, u"Der Switch sendet mehr als 2 MB Ausgabe, ohne dass ein Prompt folgt – Verbindung beendet."_s);
        QCOMPARE(log.last(), u"Verbindung getrennt: zu viel Ausgabe ohne Prompt."_s);
        QCOMPARE(session.ProcessId(), qint64(-1));
        const TCaught again = CatchSsh([&] { session.Execute(Cli::ShowArp, Cli::ShowArpTimeoutMs); });
        QVERIFY(again.Raised);
        QCOMPARE(TPlinkSession::DefaultOutputLimit, qsizetype(64) * 1024 * 1024);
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
        USE_SHARED_SIM(sim, FSim);
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, dropFirst ? u"2"_s : u"0"_s));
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
        if (!dropFirst) {
            const QStringList received = sim.DumpLog();
            QVERIFY(!received.isEmpty());
            QCOMPARE(received.last(), Cli::Exit);
        }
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
            const int fd = KelmarTest::OpenTcpSocket();
            QVERIFY(fd >= 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
            KelmarTest::CloseSocket(fd);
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
        const int fd = KelmarTest::OpenTcpSocket();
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
        p.Timeouts.LoginMs = 1000; // the host never says a word: a short wait proves the same
        TCaught c;
        if (listening) {
            TPlinkSession session(p, {});
            c = CatchSsh([&] { session.Open(); });
            session.Close();
        }
        KelmarTest::CloseSocket(fd);
        QVERIFY(listening);
        QVERIFY(c.Raised && !c.HostKeyError);
        QCOMPARE(c.Message, u"Zeitüberschreitung beim Warten auf den Switch (keine Ausgabe)."_s);
    }

    // The password reaches plink through a pipe: no command line and no log line holds it.
    void passwordNeverOnCommandLine()
    {
        USE_SHARED_SIM(sim, FSim);
        const TSshParams p = ParamsFor(sim);
        QCOMPARE(p.Password, LoginPassword());
        QStringList log;
        TPlinkSession session(p, [&log](const QString &line) { log << line; });
        OPEN_SESSION(session);
        const qint64 plinkPid = session.ProcessId();
        QVERIFY(plinkPid > 0);

        const QByteArray secret = p.Password.toUtf8();
        const QMap<qint64, QByteArray> lines = AllCommandLines();
        QVERIFY(lines.contains(plinkPid));
        QVERIFY2(lines[plinkPid].contains("-pwfile /dev/fd/"), lines[plinkPid].constData());
        // The scan reads the simulated stack's command line too, which gets its password
        // through a private file as well.
        QVERIFY2(lines.value(sim.ProcessId()).contains("--password-file"), lines.value(sim.ProcessId()).constData());
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            QVERIFY2(!it.value().contains(secret), it.value().constData());

        QVERIFY(log.size() >= 2);
        QCOMPARE(log.first(), u"Login: Passwort"_s);
        // The log shows the hand-over that plink really got: the same pipe name, no secret.
        static const QRegularExpression pwfile(u"-pwfile (/dev/fd/\\d+)"_s);
        const QRegularExpressionMatch handOver = pwfile.match(QString::fromUtf8(lines[plinkPid]));
        QVERIFY(handOver.hasMatch());
        QCOMPARE(log.at(1), u"> \"%1\" -ssh -batch -t -P %2 -l \"admin\" -hostkey \"%3\" -noagent -pwfile \"%4\" 127.0.0.1"_s
                                  .arg(p.PlinkPath)
                                  .arg(p.Port)
                                  .arg(p.HostKey, handOver.captured(1)));
        for (const QString &line : log)
            QVERIFY(!line.contains(p.Password));
    }
};

TALMERO_TEST(TestPlinkSessionE2E)
#include "tst_plinksession_e2e.moc"
