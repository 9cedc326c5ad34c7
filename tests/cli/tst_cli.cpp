// talmero-cli end to end: the real program as a process over a site folder in a temporary
// folder, against simulated stacks over real plink. Bad input is refused with its exit code
// and changes nothing; the whole path read → plan → preview → apply → drift leaves the switch
// with the planned values and the backup in the site; a switch changed after the preview is
// refused untouched; a switch error keeps the plans and names the backup; a run over all
// stacks skips the one without a password; the password shows nowhere.
#include "clikit.h"
#include "core/portkeys.h"
#include "testregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestCliE2E : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    // Refused before anything is read or written: the exit code, the German message, and the
    // folder unchanged.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("stdinText");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{} << QByteArray() << 64 << u"Kein Befehl"_s;
        QTest::newRow("unknown command") << QStringList{u"deploy"_s} << QByteArray() << 64 << u"Unbekannter Befehl"_s;
        QTest::newRow("unknown option") << QStringList{u"sites"_s, u"--fast"_s} << QByteArray() << 64
                                        << u"Unbekannte Option"_s;
        QTest::newRow("apply without --yes")
            << QStringList{u"apply"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s} << QByteArray() << 64
            << u"--yes"_s;
        QTest::newRow("show without stack") << QStringList{u"show"_s, u"--site"_s, u"Labor"_s} << QByteArray() << 64
                                            << u"--stack"_s;
        QTest::newRow("password on the command line")
            << QStringList{u"read"_s, u"--site"_s, u"Labor"_s, u"--password"_s, u"Geheim-7"_s} << QByteArray() << 64
            << u"nie auf der Befehlszeile"_s;
        QTest::newRow("sessions out of range")
            << QStringList{u"read"_s, u"--site"_s, u"Labor"_s, u"--sessions"_s, u"17"_s} << QByteArray() << 64
            << u"--sessions braucht eine Zahl von 1 bis 16"_s;
        QTest::newRow("sessions not a number")
            << QStringList{u"read"_s, u"--site"_s, u"Labor"_s, u"--sessions"_s, u"viele"_s} << QByteArray() << 64
            << u"--sessions braucht eine Zahl"_s;
        QTest::newRow("unknown site") << QStringList{u"show"_s, u"--site"_s, u"Mars"_s, u"--stack"_s, u"Core"_s}
                                      << QByteArray() << 1 << u"Standort \"Mars\" nicht gefunden"_s;
        QTest::newRow("unknown stack") << QStringList{u"preview"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Rand"_s}
                                       << QByteArray() << 1 << u"Stack \"Rand\" gibt es"_s;
        QTest::newRow("malformed CSV names its row")
            << QStringList{u"plan"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--ports"_s, u"@bad.csv"_s}
            << QByteArray() << 1 << u"Zeile 3"_s;
        QTest::newRow("password with a line break")
            << QStringList{u"read"_s, u"--site"_s, u"Labor"_s, u"--password-stdin"_s} << QByteArray("Geh\reim-7\n")
            << 64 << u"Passwort"_s;
        QTest::newRow("three lines on stdin")
            << QStringList{u"read"_s, u"--site"_s, u"Labor"_s, u"--password-stdin"_s}
            << QByteArray("Geheim-7\nEnable-7\nRest\n") << 64 << u"Zeilenumbruch"_s;
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, stdinText);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        TSiteStack *stack = site.AddStack(u"Core"_s);
        stack->Host = u"127.0.0.1"_s;
        stack->SshPort = 1; // nothing listens: a read that starts would fail with exit 2
        stack->ConfigText = ReadText(ConfigFile);
        stack->ConfigTime = 46000.5;
        kit.SaveSite(site);
        const QString csv = kit.Folder.WriteFile(u"bad.csv"_s, u"port;untagged;tagged;name\n1/1/2;10;;\n1/1/3;5000;;\n"_s);
        for (QString &a : args)
            if (a == u"@bad.csv"_s)
                a = csv;
        const QMap<QString, QByteArray> before = kit.Files();

        const TRun r = kit.Run(args, stdinText);
        QVERIFY2(r.Exit == exitCode, qPrintable(u"%1: %2"_s.arg(r.Exit).arg(r.Err)));
        QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
        QCOMPARE(kit.Files(), before);
        QVERIFY(!r.Err.contains(u"Geheim-7"_s) && !r.Out.contains(u"Geheim-7"_s));
    }

    // The version needs no site folder; an empty site folder is said on stderr, with nothing
    // on stdout for a script to read.
    void versionAndEmptyFolder()
    {
        TCliKit kit;
        TRun r = kit.Run({u"--version"_s});
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, u"talmero-cli " TALMERO_VERSION "\n"_s);
        r = kit.Run({u"sites"_s});
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Out, QString());
        QVERIFY2(r.Err.contains(u"liegt kein Standort"_s) && r.Err.contains(kit.Sites), qPrintable(r.Err));
    }

    // read → plan (CSV) → preview → apply → drift: the switch holds the planned values, the
    // site the backup, drift finds nothing; the password travels only on stdin.
    void fullPath()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        TSiteStack *core = site.AddStack(u"Core"_s);
        PointAt(*core, sim);
        TSiteGroup *servers = site.AddGroup(u"Server"_s); // what the switch holds already
        servers->Untagged = 30;
        site.SetPortGroup(core->Id, ParsePort(u"1/1/37"_s), servers);
        kit.SaveSite(site);
        kit.Peers = {sim.ProcessId()};
        const QByteArray pw = password.toUtf8() + '\n';
        const QStringList at{u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s};

        TRun r = kit.Run(QStringList{u"read"_s} + at + QStringList{u"--password-stdin"_s, u"--verbose"_s}, pw,
                         password.toUtf8());
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"show running-config"_s), qPrintable(r.Err)); // the session log is there
        QVERIFY(r.SawPlink && !r.PasswordOnCommandLine);
        QVERIFY(!r.Err.contains(password) && !r.Out.contains(password));
        QVERIFY(!kit.LoadSite()->Stacks.front()->ConfigText.isEmpty());

        const QString csv = kit.Folder.WriteFile(
            u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/2;40;;Drucker 1\n1/1/20;30;;\n1/1/5;10;20,99;\n"_s);
        const QString vlans = kit.Folder.WriteFile(u"vlans.csv"_s, u"vlan;name\n40;Drucker\n"_s);
        r = kit.Run(QStringList{u"plan"_s} + at + QStringList{u"--ports"_s, csv, u"--vlans"_s, vlans});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));

        r = kit.Run(QStringList{u"preview"_s} + at + QStringList{u"--json"_s});
        QVERIFY2(r.Exit == 3, qPrintable(r.Err));
        const QJsonObject stackJson = r.Json().value(u"stacks"_s).toArray().at(0).toObject();
        QCOMPARE(stackJson.value(u"status"_s).toString(), u"changes"_s);
        const QStringList commands = [&] {
            QStringList l;
            for (const QJsonValue &v : stackJson.value(u"commands"_s).toArray())
                l << v.toString();
            return l;
        }();
        QVERIFY(commands.contains(u"vlan 40 name Drucker by port"_s));

        // The preview warns (VLAN 40 on no uplink): without --accept-warnings nothing is sent.
        QVERIFY(!stackJson.value(u"warnings"_s).toArray().isEmpty());
        QVERIFY(sim.ClearLog());
        r = kit.Run(QStringList{u"apply"_s, u"--yes"_s, u"--password-stdin"_s} + at, pw);
        QVERIFY2(r.Exit == 1 && r.Err.contains(u"--accept-warnings"_s), qPrintable(r.Err));
        QVERIFY(sim.DumpLog().isEmpty());

        r = kit.Run(QStringList{u"apply"_s} + at + QStringList{u"--yes"_s, u"--accept-warnings"_s, u"--write-memory"_s,
                                                               u"--password-stdin"_s, u"--json"_s},
                    pw, password.toUtf8());
        QVERIFY2(r.Exit == 0, qPrintable(r.Err + r.Out));
        QVERIFY(r.SawPlink && !r.PasswordOnCommandLine);
        QVERIFY(!r.Err.contains(password) && !r.Out.contains(password));
        QCOMPARE(sim.Writes(), 1);
        const QStringList received = sim.DumpLog();
        for (const QString &c : commands)
            QVERIFY2(received.contains(c), qPrintable(c)); // exactly the previewed lines went out
        const QString config = sim.DumpConfig();
        QVERIFY(config.contains(u"vlan 40 name Drucker by port\n untagged ethe 1/1/2"_s));
        QVERIFY(config.contains(u"interface ethernet 1/1/2\n port-name Drucker 1"_s));

        const auto stored = kit.LoadSite();
        const TSiteStack &s = *stored->Stacks.front();
        QCOMPARE(s.Backups.size(), 1);
        QVERIFY(s.PendingPorts.isEmpty() && s.PendingVlans.isEmpty());
        const QString backup = r.Json().value(u"stacks"_s).toArray().at(0).toObject().value(u"backup"_s).toString();
        QVERIFY2(QFile::exists(backup), qPrintable(backup));
        QCOMPARE(QFileInfo(backup).fileName(), s.Backups.front().File);

        r = kit.Run(QStringList{u"drift"_s} + at + QStringList{u"--json"_s, u"--password-stdin"_s}, pw,
                    password.toUtf8());
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(r.Json().value(u"stacks"_s).toArray().at(0).toObject().value(u"ports"_s).toArray().size(), 0);

        // A group's port moved behind the tool's back is drift, named with its group.
        QVERIFY(sim.ConfigLine(u"vlan 30"_s) && sim.ConfigLine(u"no untagged ethe 1/1/37"_s)
                && sim.ConfigLine(u"end"_s));
        r = kit.Run(QStringList{u"drift"_s} + at + QStringList{u"--json"_s, u"--password-stdin"_s}, pw);
        QVERIFY2(r.Exit == 3, qPrintable(r.Err));
        const QJsonArray drift = r.Json().value(u"stacks"_s).toArray().at(0).toObject().value(u"ports"_s).toArray();
        QCOMPARE(drift.size(), 1);
        QCOMPARE(drift.at(0).toObject().value(u"port"_s).toString(), u"1/1/37"_s);
        QCOMPARE(drift.at(0).toObject().value(u"reason"_s).toString(), u"group"_s);
        QCOMPARE(drift.at(0).toObject().value(u"untagged"_s).toInt(), 1);
        QCOMPARE(drift.at(0).toObject().value(u"plannedUntagged"_s).toInt(), 30);

        QCOMPARE(kit.FileHolding(password.toUtf8()), QString());
    }

    // The switch changed between preview and apply: refused, nothing sent, the plans kept.
    void stalePlanIsRefused()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        kit.SaveLaborOn(sim);
        const QByteArray pw = password.toUtf8() + '\n';
        const QStringList at{u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--password-stdin"_s};
        QCOMPARE(kit.Run(QStringList{u"read"_s} + at, pw).Exit, 0);
        const QString csv = kit.Folder.WriteFile(u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/2;30;;\n"_s);
        QCOMPARE(kit.Run({u"plan"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--ports"_s, csv}).Exit, 0);
        QCOMPARE(kit.Run({u"preview"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s}).Exit, 3);

        // A port the plan does not touch: the commands stay the same, the stored state does not.
        QVERIFY(sim.ConfigLine(u"interface ethernet 1/1/30"_s) && sim.ConfigLine(u"port-name Fremd"_s)
                && sim.ConfigLine(u"end"_s));
        const QString changed = sim.DumpConfig();
        QVERIFY(sim.ClearLog());
        const TRun r = kit.Run(QStringList{u"apply"_s, u"--yes"_s} + at, pw);
        QVERIFY2(r.Exit == 1, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"gespeicherten Stand"_s), qPrintable(r.Err));
        QCOMPARE(sim.DumpConfig(), changed);
        QVERIFY(!sim.DumpLog().contains(u"configure terminal"_s));
        QCOMPARE(kit.LoadSite()->Stacks.front()->PendingPorts.size(), 1);
    }

    // The switch refuses the third configuration line: exit 2, the backup named, plans kept.
    void switchErrorKeepsPlans()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        kit.SaveLaborOn(sim);
        const QByteArray pw = password.toUtf8() + '\n';
        const QStringList at{u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s};
        QCOMPARE(kit.Run(QStringList{u"read"_s, u"--password-stdin"_s} + at, pw).Exit, 0);
        const QString csv = kit.Folder.WriteFile(
            u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/2;40;;Drucker 1\n1/1/20;30;;\n1/1/3;30;;\n"_s);
        QCOMPARE(kit.Run(QStringList{u"plan"_s, u"--ports"_s, csv} + at).Exit, 0);
        QVERIFY(sim.SetFault(u"error-on-line"_s, u"3"_s));

        const TRun r =
            kit.Run(QStringList{u"apply"_s, u"--yes"_s, u"--accept-warnings"_s, u"--password-stdin"_s} + at, pw);
        QVERIFY2(r.Exit == 2, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"Backup: "_s + QDir::toNativeSeparators(kit.Folder.FilePath(u"backups"_s))),
                 qPrintable(r.Err));
        const auto stored = kit.LoadSite();
        QCOMPARE(stored->Stacks.front()->PendingPorts.size(), 3);
        QCOMPARE(stored->Stacks.front()->Backups.size(), 1);
        QCOMPARE(sim.Writes(), 0);
    }

    // Three stacks, one without a password: the others are read and applied with their stored
    // passwords, exit 1, the JSON names the skipped stack and why; its plan stays.
    void allStacksSkipOneNotReady()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(a, SimOptions(password));
        START_SIM(b, SimOptions(password));
        START_SIM(c, SimOptions(password));
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        PointAt(*site.AddStack(u"A"_s), a);
        PointAt(*site.AddStack(u"B"_s), b);
        PointAt(*site.AddStack(u"C"_s), c);
        // B holds a reading and a plan (from an earlier session) but no password.
        site.Stacks[1]->ConfigText = ReadText(ConfigFile);
        site.Stacks[1]->ConfigTime = 46000.5;
        site.Stacks[1]->PendingPorts = {TPendingPort{ParsePort(u"1/1/2"_s), true, 30, {}, false, {}}};
        kit.SaveSite(site);
        kit.StorePassword(site.Stacks[0]->Id, password);
        kit.StorePassword(site.Stacks[2]->Id, password);

        TRun r = kit.Run({u"read"_s, u"--site"_s, u"Labor"_s, u"--all-stacks"_s, u"--json"_s});
        QVERIFY2(r.Exit == 1, qPrintable(r.Err));
        const QJsonArray read = r.Json().value(u"stacks"_s).toArray();
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(0).toObject().value(u"status"_s).toString(), u"read"_s);
        QCOMPARE(read.at(1).toObject().value(u"status"_s).toString(), u"skipped"_s);
        QVERIFY(read.at(1).toObject().value(u"reason"_s).toString().contains(u"kein Passwort"_s));
        QCOMPARE(read.at(2).toObject().value(u"status"_s).toString(), u"read"_s);

        const QString csv = kit.Folder.WriteFile(u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/2;30;;\n"_s);
        for (const QString &name : {u"A"_s, u"C"_s})
            QCOMPARE(kit.Run({u"plan"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, name, u"--ports"_s, csv}).Exit, 0);
        r = kit.Run({u"apply"_s, u"--site"_s, u"Labor"_s, u"--all-stacks"_s, u"--yes"_s, u"--json"_s});
        QVERIFY2(r.Exit == 1, qPrintable(r.Err));
        const QJsonArray applied = r.Json().value(u"stacks"_s).toArray();
        QCOMPARE(applied.at(0).toObject().value(u"status"_s).toString(), u"applied"_s);
        QCOMPARE(applied.at(1).toObject().value(u"status"_s).toString(), u"skipped"_s);
        QCOMPARE(applied.at(1).toObject().value(u"name"_s).toString(), u"B"_s);
        QVERIFY(applied.at(1).toObject().value(u"reason"_s).toString().contains(u"kein Passwort"_s));
        QCOMPARE(kit.LoadSite()->Stacks[1]->PendingPorts.size(), 1);
        QCOMPARE(applied.at(2).toObject().value(u"status"_s).toString(), u"applied"_s);
        for (TSimSwitch *sim : {&a, &c})
            QVERIFY(sim->DumpConfig().contains(u"untagged ethe 1/1/2 ethe 1/1/37 to 1/1/40"_s)
                    || sim->DumpConfig().contains(u"untagged ethe 1/1/2 "_s));
        QVERIFY(!b.DumpConfig().contains(u"untagged ethe 1/1/2 "_s));
        QCOMPARE(kit.FileHolding(password.toUtf8()), QString());
    }

    // Five stacks read side by side or one after the other: one result per stack, its messages
    // and its entry in the order of the site, whatever order the sessions end in.
    void allStacksInSiteOrder_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::newRow("one after the other") << 1;
        QTest::newRow("three at once") << 3;
        QTest::newRow("more sessions than stacks") << 16;
    }
    void allStacksInSiteOrder()
    {
        QFETCH(int, sessions);
        const QString password = RandomPassword(u"Cli-"_s);
        TSimOptions o = SimOptions(password);
        o.Stacks = 5;
        START_SIM(sim, o);
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        QStringList names;
        for (const int port : sim.Ports()) {
            names << u"S%1"_s.arg(names.size() + 1);
            PointAt(*site.AddStack(names.last()), port, sim.Options().User, sim.Fingerprint());
        }
        QCOMPARE(names.size(), 5);
        kit.SaveSite(site);
        for (const auto &stack : site.Stacks)
            kit.StorePassword(stack->Id, password);

        const TRun r = kit.Run({u"read"_s, u"--site"_s, u"Labor"_s, u"--all-stacks"_s, u"--json"_s, u"--sessions"_s,
                                QString::number(sessions)});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        const QJsonArray stacks = r.Json().value(u"stacks"_s).toArray();
        QStringList order;
        for (const QJsonValue &v : stacks) {
            order << v.toObject().value(u"name"_s).toString();
            QCOMPARE(v.toObject().value(u"status"_s).toString(), u"read"_s);
        }
        QCOMPARE(order, names);
        qsizetype at = -1;
        for (const QString &name : names) {
            const qsizetype next = r.Err.indexOf(u"Stack \"%1\": "_s.arg(name));
            QVERIFY2(next > at, qPrintable(r.Err));
            at = next;
        }
        const auto stored = kit.LoadSite();
        for (const auto &stack : stored->Stacks)
            QVERIFY2(stack->ConfigSource.startsWith(u"Switch 127.0.0.1, "_s), qPrintable(stack->Name));
    }

    // A stack without a confirmed host key: refused with the fingerprint, nothing stored; with
    // --accept-host-key of that fingerprint read, and the key kept for the next run.
    void hostKeyConfirmedOnce()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        TSiteStack *stack = site.AddStack(u"Core"_s);
        PointAt(*stack, sim, false);
        kit.SaveSite(site);
        const QByteArray pw = password.toUtf8() + '\n';
        const QStringList read{u"read"_s, u"--site"_s, u"Labor"_s, u"--password-stdin"_s, u"--json"_s};

        TRun r = kit.Run(read, pw);
        QVERIFY2(r.Exit == 1, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(sim.Fingerprint()), qPrintable(r.Err));
        QCOMPARE(r.Json().value(u"stacks"_s).toArray().at(0).toObject().value(u"fingerprint"_s).toString(),
                 sim.Fingerprint());
        QVERIFY(kit.LoadSite()->Stacks.front()->ConfigText.isEmpty());

        r = kit.Run(read + QStringList{u"--accept-host-key"_s, sim.Fingerprint()}, pw);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(kit.LoadSite()->Stacks.front()->HostKey, sim.Fingerprint());
        QCOMPARE(kit.Run(read, pw).Exit, 0);
    }

    // The Ansible example over a site folder: passes while nothing differs, fails the host
    // once a plan is open (drift exit 3). Runs only where ansible-playbook is installed.
    void ansibleDriftPlaybook()
    {
        const QString playbook = QStandardPaths::findExecutable(u"ansible-playbook"_s);
        if (playbook.isEmpty())
            QSKIP("ansible-playbook (Debian ansible-core) is not installed");
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        kit.StorePassword(kit.SaveLaborOn(sim), password);

        const auto play = [&] {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"ANSIBLE_LOCAL_TEMP"_s, kit.Folder.FilePath(u"ansible-tmp"_s));
            env.insert(u"ANSIBLE_REMOTE_TEMP"_s, kit.Folder.FilePath(u"ansible-tmp"_s));
            env.insert(u"ANSIBLE_NOCOLOR"_s, u"1"_s);
            env.insert(u"ANSIBLE_PYTHON_INTERPRETER"_s, u"/usr/bin/python3"_s);
            env.insert(u"TALMERO_BACKUP_DIR"_s, kit.Folder.FilePath(u"backups"_s));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(playbook, {u"-i"_s, u"localhost,"_s, u"-c"_s, u"local"_s,
                               QStringLiteral(TALMERO_SOURCE_DIR "/examples/ansible/drift.yml"), u"-e"_s,
                               u"talmero_cli="_s + QStringLiteral(TALMERO_CLI_PROGRAM), u"-e"_s,
                               u"talmero_config_dir="_s + kit.Folder.Path()});
            if (!p.waitForFinished(300000)) {
                p.kill();
                p.waitForFinished();
            }
            return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                             QString::fromUtf8(p.readAll())};
        };
        auto [code, output] = play();
        QVERIFY2(code == 0 && output.contains(u"failed=0"_s), qPrintable(output));

        const QString csv = kit.Folder.WriteFile(u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/3;30;;\n"_s);
        QCOMPARE(kit.Run({u"plan"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--ports"_s, csv}).Exit, 0);
        std::tie(code, output) = play();
        QVERIFY2(code != 0 && output.contains(u"failed=1"_s) && output.contains(u"\"rc\": 3"_s), qPrintable(output));
    }

    // Offline over a stored reading: the site list, one stack's ports with plans and group
    // deviation, and the preview of all stacks (one never read and with nothing planned has
    // nothing to preview).
    void offlineCommands()
    {
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        TSiteStack *core = site.AddStack(u"Core"_s);
        core->Host = u"10.1.1.1"_s;
        core->SshPort = 2222;
        core->User = u"netops"_s;
        core->ConfigText = ReadText(ConfigFile);
        core->ConfigTime = 46000.5;
        core->PendingPorts = {TPendingPort{ParsePort(u"1/1/2"_s), true, 30, {}, true, u"Kasse"_s}};
        site.AddStack(u"Neu"_s)->Host = u"10.1.1.2"_s;
        TSiteGroup *servers = site.AddGroup(u"Server"_s); // 1/1/1 carries 10 and tagged 20
        servers->Untagged = 30;
        site.SetPortGroup(core->Id, ParsePort(u"1/1/1"_s), servers);
        kit.SaveSite(site);
        const QMap<QString, QByteArray> before = kit.Files();

        TRun r = kit.Run({u"sites"_s, u"--json"_s});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        const QJsonObject listed = r.Json().value(u"sites"_s).toArray().at(0).toObject();
        QCOMPARE(listed.value(u"name"_s).toString(), u"Labor"_s);
        const QJsonObject coreJson = listed.value(u"stacks"_s).toArray().at(0).toObject();
        QCOMPARE(coreJson.value(u"host"_s).toString(), u"10.1.1.1"_s);
        QCOMPARE(coreJson.value(u"port"_s).toInt(), 2222);
        QCOMPARE(coreJson.value(u"user"_s).toString(), u"netops"_s);
        QCOMPARE(coreJson.value(u"plannedChanges"_s).toInt(), 1);
        QVERIFY(listed.value(u"stacks"_s).toArray().at(1).toObject().value(u"lastRead"_s).isNull());

        r = kit.Run({u"show"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--json"_s});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QHash<QString, QJsonObject> ports;
        for (const QJsonValue &v : r.Json().value(u"ports"_s).toArray())
            ports.insert(v.toObject().value(u"port"_s).toString(), v.toObject());
        QVERIFY(ports.contains(u"lag1"_s));
        const QJsonObject p2 = ports.value(u"1/1/2"_s);
        QCOMPARE(p2.value(u"untagged"_s).toInt(), 10);
        QCOMPARE(p2.value(u"plannedUntagged"_s).toInt(), 30);
        QCOMPARE(p2.value(u"plannedName"_s).toString(), u"Kasse"_s);
        QVERIFY(p2.value(u"changed"_s).toBool());
        const QJsonObject p1 = ports.value(u"1/1/1"_s);
        QCOMPARE(p1.value(u"group"_s).toString(), u"Server"_s);
        QVERIFY(p1.value(u"deviates"_s).toBool());
        QCOMPARE(p1.value(u"plannedUntagged"_s).toInt(), 30);
        QVERIFY(!ports.value(u"1/1/3"_s).value(u"deviates"_s).toBool());

        r = kit.Run({u"preview"_s, u"--site"_s, u"Labor"_s, u"--all-stacks"_s, u"--json"_s});
        QVERIFY2(r.Exit == 3, qPrintable(r.Err));
        const QJsonArray previewed = r.Json().value(u"stacks"_s).toArray();
        QCOMPARE(previewed.at(0).toObject().value(u"status"_s).toString(), u"changes"_s);
        QVERIFY(previewed.at(0).toObject().value(u"commands"_s).toArray().contains(u"port-name Kasse"_s));
        QCOMPARE(previewed.at(1).toObject().value(u"status"_s).toString(), u"unchanged"_s);
        QCOMPARE(r.Json().value(u"exitCode"_s).toInt(), 3);
        QCOMPARE(kit.Files(), before); // nothing of this writes
    }

    // Names from a shared site file reach a script's tab-separated lines and the terminal:
    // each stack stays one line of exactly its fields, no escape sequence or bidi control
    // reaches the terminal, and the JSON keeps the names as they are.
    void hostileNamesInTextOutput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("tab") << u"Core\tapplied"_s;
        QTest::newRow("line break") << u"Core\nLabor\tFake\t10.9.9.9"_s;
        QTest::newRow("escape sequences") << u"Core\x1b]0;pwned\x07\x1b[2J"_s;
        QTest::newRow("C1 and bidi") << u"Core\u009b31m\u202eTXET"_s;
        QTest::newRow("carriage return") << u"Core\rFake"_s;
    }
    void hostileNamesInTextOutput()
    {
        QFETCH(QString, name);
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s + name;
        TSiteStack *core = site.AddStack(name);
        core->Host = u"10.1.1.1"_s;
        core->ConfigText = ReadText(ConfigFile);
        core->ConfigTime = 46000.5;
        core->PendingPorts = {TPendingPort{ParsePort(u"1/1/2"_s), true, 30, {}, true, u"Kasse"_s}};
        site.AddStack(u"Neu"_s)->Host = u"10.1.1.2"_s;
        kit.SaveSite(site);
        const auto clean = [](const QString &Text) {
            for (const QChar c : Text) {
                const char16_t u = c.unicode();
                if ((u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) ||
                    (u >= 0x2066 && u <= 0x2069))
                    return false;
            }
            return true;
        };

        TRun r = kit.Run({u"sites"_s});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QVERIFY2(clean(r.Out), qPrintable(r.Out));
        const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines)
            QCOMPARE(line.split(u'\t').size(), 7);
        QCOMPARE(lines.at(1).section(u'\t', 1, 1), u"Neu"_s);

        // The id names the site as well, whatever its name holds.
        r = kit.Run({u"preview"_s, u"--site"_s, site.Id, u"--all-stacks"_s});
        QVERIFY2(r.Exit == 3, qPrintable(r.Err));
        QVERIFY2(clean(r.Out) && clean(r.Err), qPrintable(r.Out + r.Err));
        QVERIFY2(r.Out.startsWith(u"# Stack "_s) && r.Out.count(u"# Stack "_s) == 1, qPrintable(r.Out));

        r = kit.Run({u"sites"_s, u"--json"_s});
        const QJsonObject listed = r.Json().value(u"sites"_s).toArray().at(0).toObject();
        QCOMPARE(listed.value(u"name"_s).toString(), site.Name);
        QCOMPARE(listed.value(u"stacks"_s).toArray().at(0).toObject().value(u"name"_s).toString(), name);
    }

    // Two sites of one name, two stacks of one name: a name refuses the choice and lists the
    // candidates with their ids; an id chooses.
    void ambiguousNames()
    {
        TCliKit kit;
        TSite first;
        first.Name = u"Labor"_s;
        TSiteStack *a = first.AddStack(u"Core"_s);
        a->Host = u"10.1.1.1"_s;
        a->ConfigText = ReadText(ConfigFile);
        a->ConfigTime = 46000.5;
        TSiteStack *b = first.AddStack(u"core"_s);
        b->Host = u"10.1.1.2"_s;
        b->ConfigText = a->ConfigText;
        b->ConfigTime = a->ConfigTime;
        kit.SaveSite(first);
        TSite second;
        second.Name = u"labor"_s;
        second.AddStack(u"Core"_s)->Host = u"10.2.2.2"_s;
        second.SaveToFile(QDir(kit.Sites).filePath(u"Labor Kopie.kmsite"_s));

        TRun r = kit.Run({u"show"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s});
        QCOMPARE(r.Exit, 1);
        QVERIFY2(r.Err.contains(u"Standort \"Labor\" ist mehrdeutig"_s) && r.Err.contains(first.Id) &&
                     r.Err.contains(second.Id),
                 qPrintable(r.Err));
        r = kit.Run({u"show"_s, u"--site"_s, first.Id, u"--stack"_s, u"Core"_s});
        QCOMPARE(r.Exit, 1);
        QVERIFY2(r.Err.contains(u"mehrdeutig"_s) && r.Err.contains(a->Id) && r.Err.contains(b->Id), qPrintable(r.Err));
        r = kit.Run({u"show"_s, u"--site"_s, first.Id, u"--stack"_s, b->Id, u"--json"_s});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(r.Json().value(u"stack"_s).toString(), u"core"_s);
    }

    // Standard input a terminal (util-linux "script" gives the program one) and no stored
    // password: the program asks without echo, reads, and shows the password nowhere.
    void terminalPrompt()
    {
        const QString scriptTool = QStandardPaths::findExecutable(u"script"_s);
        if (scriptTool.isEmpty())
            QSKIP("script (util-linux) is not installed");
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        kit.SaveLaborOn(sim);

        QProcess p;
        p.setProcessEnvironment(kit.Environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString command = QStringLiteral("'" TALMERO_CLI_PROGRAM "' read --site Labor --stack Core");
        p.start(scriptTool, {u"-qec"_s, command, u"/dev/null"_s});
        QVERIFY(p.waitForStarted());
        QByteArray seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += p.readAll()).contains("Passwort für admin@127.0.0.1"), 30000);
        p.write(password.toUtf8() + '\n');
        if (!p.waitForFinished(120000))
            p.kill();
        seen += p.readAll();
        QVERIFY2(p.exitCode() == 0, seen.constData());
        QVERIFY(!seen.contains(password.toUtf8()));
        QVERIFY(!kit.LoadSite()->Stacks.front()->ConfigText.isEmpty());
    }
};

TALMERO_TEST(TestCliE2E)
#include "tst_cli.moc"
