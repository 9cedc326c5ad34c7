// Building blocks of the plink session that need no switch: output cleaning, last line,
// prompt pattern, echo/prompt stripping, parameter checks, failure classification, plink path.
#include "pathprobe.h"
#include "ssh/plinksession.h"
#include "simssh.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

// Qt Test runs each slot whose name has a _data twin once per row of that twin, and the test slot
// fetches the columns by name, so a column's name and type must agree in both. The text checks
// hand a row straight to a static function of TPlinkSession and compare the result exactly. Errors
// are caught by CatchSsh, whose TCaught result is then compared field by field with the row. The
// path check instead sets up a temporary folder and an environment, lets RunPathProbe start a copy
// of the probe there, and compares the path it printed. Rows share no state, as each run builds
// its own parameters, session or folder.
class TestPlinkSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanOutput_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("clean");
        // Only the carriage returns go, the line feeds stay as the line ends that the line-based
        // functions look for.
        QTest::newRow("line ends") << u"a\r\nb\r\n"_s << u"a\nb\n"_s;
        // The leading carriage return and the erase sequence leave no trace, so the first line
        // after a paging stop looks like the others.
        QTest::newRow("erase line after paging") << u"\r\x1b[Kvlan 10\r\n"_s << u"vlan 10\n"_s;
        // Sequences with several parameters (1;32) and with a question mark (?25h) are removed
        // whole. The blank between the last two is text and stays.
        QTest::newRow("colour and cursor") << u"\x1b[1;32mOK\x1b[0m \x1b[?25h"_s << u"OK "_s;
        // The backspace is dropped, not carried out: the b before it survives, so the result is
        // "abcd" and not "acd". The _s literal takes its length from the source text, so the NUL
        // and the d after it are really part of the input.
        QTest::newRow("NUL and backspace") << u"ab\bc\0d"_s << u"abcd"_s;
        // An escape that no bracket follows is not taken for a sequence, so a piece that is cut
        // right after the escape keeps it.
        QTest::newRow("lone escape stays") << u"a\x1b"_s << u"a\x1b"_s;
        QTest::newRow("umlaut kept") << u"port-name Büro\r\n"_s << u"port-name Büro\n"_s;
    }
    void cleanOutput()
    {
        QFETCH(QString, piece);
        QFETCH(QString, clean);
        // The comparison covers the whole string, so a leftover control character fails the row
        // even if it would not show on a screen.
        QCOMPARE(TPlinkSession::CleanOutput(piece), clean);
    }

    void lastLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("prompt after output") << u"show x\nresult\nICX7450#"_s << u"ICX7450#"_s;
        // Blanks and line feeds at the end have to go before the line is picked. Picked first, the
        // line after the last line feed would be empty and the prompt would be missed.
        QTest::newRow("trailing blank and line feed") << u"banner\nICX7450> \n"_s << u"ICX7450>"_s;
        // With no line feed the whole text is the line, and the blanks before it are cut as well
        // as the one after it.
        QTest::newRow("no line feed") << u"  SW(config-vlan-10)# "_s << u"SW(config-vlan-10)#"_s;
        // Trimming reaches beyond blanks: the tab and the character 0x01 behind the prompt are
        // both removed.
        QTest::newRow("control characters at end") << u"x\nSW#\t\x01"_s << u"SW#"_s;
        QTest::newRow("empty") << QString() << QString();
        // Nothing is left after trimming. QCOMPARE takes a null and an empty QString as equal, so
        // either result passes.
        QTest::newRow("only line feeds") << u"\n\n"_s << QString();
    }
    void lastLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(TPlinkSession::LastLine(text), line);
    }

    // The early login settle trusts only a line of the switch's prompt shape.
    void switchPromptLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("privileged") << u"ICX7450-STACK#"_s << true;
        QTest::newRow("user mode") << u"ICX7450-STACK>"_s << true;
        // The prefix and the closing > are both accepted in other rows. What sets this line apart
        // is the blank inside the name, which also marks ordinary sentences.
        QTest::newRow("ssh prefix") << u"SSH@ICX7150-C12 Router>"_s << false;
        // Dot, underscore and digits are allowed in the name after the SSH@ prefix.
        QTest::newRow("ssh prefix, name") << u"SSH@core.sw_1#"_s << true;
        // The mode in parentheses may hold hyphens and slashes, as interface numbers such as 1/1/5
        // need them.
        QTest::newRow("config mode") << u"SW(config-if-e1000-1/1/5)#"_s << true;
        // A closing # is not enough: a line made up of nothing else has no host name before the
        // mark.
        QTest::newRow("banner of #") << u"########################"_s << false;
        QTest::newRow("sentence ending in >") << u"Zugang nur für Berechtigte >"_s << false;
        QTest::newRow("arrow") << u"--->"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void switchPromptLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, prompt);
        QCOMPARE(TPlinkSession::IsSwitchPromptLine(line), prompt);
    }

    void promptPattern_data()
    {
        // The prompt is the one the pattern is built from, the tail is the end of the received
        // text in which it is looked for.
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("matches");
        const QString p = u"ICX7450-STACK#"_s;
        QTest::newRow("privileged") << p << u"out\nICX7450-STACK#"_s << true;
        QTest::newRow("with blank") << p << u"out\nICX7450-STACK# "_s << true;
        QTest::newRow("config mode") << p << u"\nICX7450-STACK(config)#"_s << true;
        QTest::newRow("vlan mode") << p << u"\nICX7450-STACK(config-vlan-10)#"_s << true;
        QTest::newRow("interface mode") << p << u"\nICX7450-STACK(config-if-e1000-1/1/5)#"_s << true;
        // The pattern covers the closing mark of both levels: built from a prompt with #, it also
        // finds the one with >.
        QTest::newRow("user mode") << p << u"\nICX7450-STACK>"_s << true;
        QTest::newRow("other host") << p << u"\nOTHER#"_s << false;
        // The host name has to start right after the line feed, so a longer name that merely ends
        // in it is another host.
        QTest::newRow("prefix only") << p << u"\nX-ICX7450-STACK#"_s << false;
        // The same text matches once a line feed stands before it, so the pattern includes that
        // line feed. A caller searching text that starts with the prompt has to supply one.
        QTest::newRow("not at line start") << p << u"ICX7450-STACK#"_s << false;
        // A prompt counts only at the end of the text. With output behind it the command is not
        // taken as finished.
        QTest::newRow("more output follows") << p << u"\nICX7450-STACK#\nmore"_s << false;
        // Metacharacters in the host name are taken literally.
        QTest::newRow("dot literal") << u"sw.1+a#"_s << u"\nsw.1+a#"_s << true;
        // Unescaped, the dot would match the x in swx1. The + needs escaping too, or the row
        // before this one would not match.
        QTest::newRow("dot is no wildcard") << u"sw.1+a#"_s << u"\nswx1+a#"_s << false;
        // A prompt taken in a configuration mode still covers every mode.
        QTest::newRow("built from config prompt") << u"SW(config)# "_s << u"\nSW(config-vlan-20)#"_s << true;
        // The mode in parentheses is cut off before the pattern is built: "SW(config)#" is reduced
        // to the name SW, after which a mode may follow or be absent.
        QTest::newRow("built from config prompt, plain") << u"SW(config)#"_s << u"\nSW#"_s << true;
    }
    void promptPattern()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, tail);
        QFETCH(bool, matches);
        const QRegularExpression re(TPlinkSession::PromptPatternFor(prompt));
        // An invalid expression matches nothing, so without this check the rows that expect false
        // would pass with a broken pattern.
        QVERIFY(re.isValid());
        QCOMPARE(re.match(tail).hasMatch(), matches);
    }

    void stripEchoAndPrompt_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("result");
        QTest::newRow("output between") << u"show arp\nline 1\nline 2\nSW#"_s << u"line 1\nline 2"_s;
        // The only line feed ends the echo and also starts the prompt line, so nothing lies
        // between them.
        QTest::newRow("echo and prompt only") << u"end\nSW#"_s << QString();
        QTest::newRow("no line feed") << u"SW#"_s << QString();
        // Just one line is cut at each end: after the echo "\nx\n\nSW#" is left, and without the
        // prompt line "\nx\n". Empty lines of the output itself survive.
        QTest::newRow("empty lines kept") << u"cmd\n\nx\n\nSW#"_s << u"\nx\n"_s;
    }
    void stripEchoAndPrompt()
    {
        QFETCH(QString, out);
        QFETCH(QString, result);
        QCOMPARE(TPlinkSession::StripEchoAndPrompt(out), result);
    }

    void checkParams_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hostKey");
        QTest::addColumn<QString>("field"); // empty = accepted
        QTest::newRow("ipv4") << u"10.1.2.3"_s << u"admin"_s << u"pw"_s << QString() << QString();
        // Blanks are accepted in the user name and the password, and so are ! and $. Only the host
        // is held to a narrow set of characters here.
        QTest::newRow("name") << u"sw-core_1.example.local"_s << u"adm in"_s << u"p w!$"_s
                              << u"SHA256:abc+/="_s << QString();
        // Colons are allowed in the host for IPv6. An empty password is accepted too, which leaves
        // room for logins with a key.
        QTest::newRow("ipv6") << u"fe80::1"_s << u"admin"_s << QString() << QString() << QString();
        QTest::newRow("umlaut in host") << u"büro-sw"_s << u"admin"_s << u"pw"_s << QString() << u"host"_s;
        QTest::newRow("tab in host") << u"sw\t1"_s << u"admin"_s << u"pw"_s << QString() << u"host"_s;
        QTest::newRow("semicolon in host") << u"sw;ls"_s << u"admin"_s << u"pw"_s << QString() << u"host"_s;
        QTest::newRow("tab in user") << u"sw"_s << u"ad\tmin"_s << u"pw"_s << QString() << u"user"_s;
        // The literal keeps the NUL, so the check sees the full string and not just the part
        // before it.
        QTest::newRow("NUL in host key") << u"sw"_s << u"admin"_s << u"pw"_s << u"SHA256:a\0b"_s << u"hostkey"_s;
        // The password is checked first, as it comes first on the command line's rules.
        QTest::newRow("quote in password and bad host") << u"-x"_s << u"admin"_s << u"\""_s << QString()
                                                        << u"password"_s;
    }
    void checkParams()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, hostKey);
        QFETCH(QString, field);
        TSshParams p;
        p.Host = host;
        p.User = user;
        p.Password = password;
        p.HostKey = hostKey;
        const TCaught c = CatchSsh([&] { CheckSshParams(p); });
        // The error has to appear exactly when the row names a field. A mismatch ends the slot
        // here, before the message is looked at.
        QCOMPARE(c.Raised, !field.isEmpty());
        // Maps the field name of a row to the start of its message. A new field name needs an
        // entry: value() returns an empty string for an unknown key, and every message starts with
        // that.
        const QMap<QString, QString> start{{u"host"_s, u"Ungültige Switch-Adresse (Host)"_s},
                                           {u"user"_s, u"Ungültiger Benutzername"_s},
                                           {u"hostkey"_s, u"Ungültiger SSH-Hostkey"_s},
                                           {u"password"_s, u"Passwörter mit Anführungszeichen"_s}};
        if (c.Raised)
            QVERIFY2(c.Message.startsWith(start.value(field)), qPrintable(c.Message));
    }

    // plink's last words after it ended, in the order the classification tests them.
    void raiseExitError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hostKeyError");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("fingerprint");
        const QString fp = u"SHA256:Yuio0gNLN8GdDEVB8Pwxs9LMNujq587OT9DBF6AtSpc"_s;
        const QString unknown = u"Der SSH-Hostkey des Switches ist unbekannt."_s;
        const QString other = u"Der Switch meldet einen anderen SSH-Hostkey als für diesen Stack hinterlegt."_s;
        const QString warning = u"WARNUNG: Der SSH-Hostkey des Switches hat sich geändert! Verbindung abgebrochen."_s;
        const QString denied = u"Anmeldung fehlgeschlagen (Benutzer/Passwort prüfen)."_s;
        // plink 0.78 with -batch and no cached key:
        const QString notCached = u"The host key is not cached for this server:\n  127.0.0.1 (port 53199)\n"
                                  u"You have no guarantee that the server is the computer you\nthink it is.\n"
                                  u"The server's ssh-ed25519 key fingerprint is:\n  ssh-ed25519 255 "_s
            + fp + u"\nConnection abandoned.\nFATAL ERROR: Cannot confirm a host key in batch mode\n"_s;
        // The one row with the changed flag set. The new fingerprint would have to come from a
        // second run of plink, and the path given in raiseExitError does not exist, so it stays
        // empty.
        QTest::newRow("manually configured key (probe fails: empty fingerprint)")
            << u"FATAL ERROR: Host key not in manually configured list\n"_s << other << true << true << QString();
        QTest::newRow("not cached") << notCached << unknown << true << false << fp;
        // The phrases are found regardless of case, and the fingerprint is picked out of the text
        // wherever it stands.
        QTest::newRow("not in the cache, upper case")
            << u"HOST KEY NOT IN THE CACHE "_s + fp << unknown << true << false << fp;
        QTest::newRow("not cached without fingerprint") << u"key not cached"_s << unknown << true << false << QString();
        // The warning texts end the connection without either flag and without a fingerprint,
        // unlike the unknown key above, so a caller can tell the two apart by the flags.
        QTest::newRow("does not match") << u"host key does not match"_s << warning << false << false << QString();
        QTest::newRow("security breach") << u"POTENTIAL SECURITY BREACH!"_s << warning << false << false << QString();
        QTest::newRow("identification changed") << u"REMOTE HOST IDENTIFICATION HAS CHANGED"_s << warning << false
                                                << false << QString();
        QTest::newRow("access denied (plink 0.78)")
            << u"Using username \"admin\".\nAccess denied\nFATAL ERROR: Configured password was not accepted\n"_s
            << denied << false << false << QString();
        QTest::newRow("authentication failed") << u"Authentication failed."_s << denied << false << false << QString();
        QTest::newRow("permission denied") << u"Permission denied (publickey)."_s << denied << false << false
                                           << QString();
        // A key text that also mentions denial: the host key rule comes first.
        QTest::newRow("order: cache before denial") << u"not in the cache; access denied"_s << unknown << true
                                                    << false << QString();
        // Key logins (plink 0.78, -batch): a refused key, and no method left to try.
        QTest::newRow("agent key refused")
            << u"Using username \"admin\".\nServer refused our key\nFATAL ERROR: Cannot answer interactive prompts "
               u"in batch mode\n"_s
            << u"Anmeldung fehlgeschlagen: Der Switch nimmt den Schlüssel aus dem SSH-Agenten nicht an (Benutzer und "
               u"den auf dem Switch hinterlegten Schlüssel prüfen)."_s
            << false << false << QString();
        // Both key login texts end in the same fatal error. Only the line "Server refused our key"
        // tells them apart, so it has to be tested before the batch mode line.
        QTest::newRow("neither password nor key")
            << u"Using username \"admin\".\nFATAL ERROR: Cannot answer interactive prompts in batch mode\n"_s
            << u"Anmeldung fehlgeschlagen: Der Switch verlangt eine Anmeldung, für die weder ein Passwort noch ein "
               u"passender SSH-Schlüssel vorliegt (Login des Stacks bzw. des Standorts prüfen)."_s
            << false << false << QString();
        // Blanks and line feeds at the end of plink's text are trimmed before it is put into the
        // message.
        QTest::newRow("no matching") << u"Couldn't agree a key exchange algorithm (no matching ciphers)  \n"_s
                                     << u"Keine gemeinsamen SSH-Verfahren mit dem Switch: Couldn't agree a key "
                                        u"exchange algorithm (no matching ciphers)"_s
                                     << false << false << QString();
        QTest::newRow("anything else")
            << u"\nFATAL ERROR: Remote side unexpectedly closed network connection\n"_s
            << u"Verbindung beendet: FATAL ERROR: Remote side unexpectedly closed network connection"_s << false
            << false << QString();
        // A silent end still raises an error. The message then stops after the colon and the
        // blank.
        QTest::newRow("empty") << QString() << u"Verbindung beendet: "_s << false << false << QString();
        // Common network failures: a German message naming address and SSH port, plink's words below.
        QTest::newRow("connection refused")
            << u"FATAL ERROR: Connection refused\n"_s
            << u"Verbindung abgelehnt: 127.0.0.1 (SSH-Port 22) nimmt keine SSH-Verbindung an (Adresse und SSH-Port "
               u"prüfen).\r\nplink: FATAL ERROR: Connection refused"_s
            << false << false << QString();
        QTest::newRow("host not found")
            << u"FATAL ERROR: Host does not exist\n"_s
            << u"Switch-Adresse nicht gefunden: \"127.0.0.1\" ist kein bekannter Hostname.\r\nplink: FATAL ERROR: "
               u"Host does not exist"_s
            << false << false << QString();
        // Another wording for the same failure gives the same German message. Only the quoted
        // plink line below it differs.
        QTest::newRow("name lookup failed")
            << u"FATAL ERROR: Name or service not known"_s
            << u"Switch-Adresse nicht gefunden: \"127.0.0.1\" ist kein bekannter Hostname.\r\nplink: FATAL ERROR: "
               u"Name or service not known"_s
            << false << false << QString();
        QTest::newRow("network unreachable")
            << u"FATAL ERROR: Network error: Network is unreachable"_s
            << u"Netzwerk nicht erreichbar: kein Weg zu 127.0.0.1 (SSH-Port 22).\r\nplink: FATAL ERROR: Network "
               u"error: Network is unreachable"_s
            << false << false << QString();
        QTest::newRow("no route")
            << u"FATAL ERROR: No route to host"_s
            << u"Netzwerk nicht erreichbar: kein Weg zu 127.0.0.1 (SSH-Port 22).\r\nplink: FATAL ERROR: No route to "
               u"host"_s
            << false << false << QString();
        QTest::newRow("connect timed out")
            << u"FATAL ERROR: Network error: Connection timed out"_s
            << u"Zeitüberschreitung beim Verbindungsaufbau: 127.0.0.1 (SSH-Port 22) antwortet nicht.\r\nplink: "
               u"FATAL ERROR: Network error: Connection timed out"_s
            << false << false << QString();
        // The input has 503 characters, 500 x and END. The last 400 of them are 397 x and END, so
        // the cut drops the beginning and keeps the words plink wrote last.
        QTest::newRow("only the last 400 characters")
            << QString(500, u'x') + u"END"_s << u"Verbindung beendet: "_s + QString(397, u'x') + u"END"_s << false
            << false << QString();
    }
    void raiseExitError()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, hostKeyError);
        QFETCH(bool, changed);
        QFETCH(QString, fingerprint);
        // The port is not set here, so the 22 in the expected messages is the default of
        // TSshParams. Changing that default changes these rows.
        TSshParams p;
        p.PlinkPath = u"/nonexistent/plink"_s; // the probe of a changed key cannot run here
        p.Host = u"127.0.0.1"_s;
        p.HostKey = u"SHA256:stored"_s;
        const TCaught c = CatchSsh([&] { TPlinkSession::RaiseExitError(text, p); });
        QVERIFY(c.Raised);
        QCOMPARE(c.Message, message);
        QCOMPARE(c.HostKeyError, hostKeyError);
        QCOMPARE(c.Changed, changed);
        QCOMPARE(c.Fingerprint, fingerprint);
        // A stored key is set for each row, yet it is reported as the expected one only for a
        // changed key. An unknown key has to leave the field empty.
        QCOMPARE(c.Expected, changed ? p.HostKey : QString());
    }

    // A session that was never opened reports an ended connection instead of waiting.
    void executeWithoutOpen()
    {
        TPlinkSession session(TSshParams{}, {});
        const TCaught c = CatchSsh([&] { session.Execute(u"show arp"_s, 60000); });
        // This is the same message that an empty plink text gives in raiseExitError.
        QCOMPARE(c.Message, u"Verbindung beendet: "_s);
        // The command counts as sent although there was no connection to take it.
        QCOMPARE(session.LinesSent(), 1);
        session.Close();
        // Closing a session that was never opened adds no line of its own to the count.
        QCOMPARE(session.LinesSent(), 1);
    }

    void defaultPlinkPath_data()
    {
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<bool>("pathSearched");
        QTest::addColumn<bool>("inPuttyFolder"); // PuTTY's installation folder (Windows)
        QTest::newRow("beside the program") << true << true << false;
        QTest::newRow("on PATH") << false << true << false;
        // With no plink to be found the answer is still the path beside the program, although no
        // file is there.
        QTest::newRow("nowhere") << false << false << false;
#ifdef Q_OS_WIN
        // PATH is searched in this row as well and holds a plink, so the row also proves that
        // PuTTY's folder comes before PATH.
        QTest::newRow("PuTTY's folder") << false << true << true;
        QTest::newRow("beside before PuTTY's folder") << true << true << true;
#endif
    }
    // The program that asks stands in a temporary folder of its own (a copy of a small probe
    // program), so the "plink" beside it never goes beside the test programs.
    void defaultPlinkPath()
    {
        QFETCH(bool, besideProgram);
        QFETCH(bool, pathSearched);
        QFETCH(bool, inPuttyFolder);
#ifdef Q_OS_WIN
        const QString plinkName = u"plink.exe"_s;
#else
        const QString plinkName = u"plink"_s;
#endif
        TTempFolder folder;
        QVERIFY(folder.IsValid());
        const QString beside = folder.FilePath(plinkName);
        // An empty file will do, since the probe only prints the path and does not start plink.
        if (besideProgram)
            QVERIFY(!folder.WriteFile(plinkName, QString()).isEmpty());
        // Searched with the test's own PATH, which stays unchanged. A plink has to be installed
        // for each row, even those that do not expect this path.
        const QString onPath = QStandardPaths::findExecutable(u"plink"_s);
        QVERIFY2(!onPath.isEmpty(), "plink (putty-tools) is needed");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!pathSearched)
#ifdef Q_OS_WIN
            env.insert(u"PATH"_s, QLibraryInfo::path(QLibraryInfo::BinariesPath)); // Qt's DLLs only
#else
            // The probe is started by its full path, so it runs without a usable PATH.
            env.insert(u"PATH"_s, u"/nonexistent"_s);
#endif
        QString installed;
#ifdef Q_OS_WIN
        // The program files point at the test's folder, with or without PuTTY in it.
        if (inPuttyFolder) {
            QVERIFY(QDir().mkpath(folder.FilePath(u"programs/PuTTY"_s)));
            installed = folder.WriteFile(u"programs/PuTTY/plink.exe"_s, QString());
            QVERIFY(!installed.isEmpty());
        }
        // All three variables are redirected in each row, so a PuTTY really installed on the
        // machine cannot turn up in the rows that expect none.
        for (const QString &root : {u"ProgramFiles"_s, u"ProgramW6432"_s, u"ProgramFiles(x86)"_s})
            env.insert(root, folder.FilePath(u"programs"_s));
#endif
        QString error;
        // The probe is copied into the same folder that may already hold the plink file, which
        // makes that file the one beside the program.
        const QMap<QString, QString> probed = RunPathProbe(folder, env, &error);
        QVERIFY2(probed.contains(u"plink"_s), qPrintable(error));
        // Follows the order of the search: beside the program, PuTTY's folder, PATH, and at last
        // the path beside the program again. For "on PATH" the first three conditions fall through
        // to onPath, for "nowhere" the third one gives beside.
        const QString expected = besideProgram ? beside : inPuttyFolder ? installed : !pathSearched ? beside : onPath;
        // Both sides are brought to forward slashes, as on Windows the same path may be written
        // with either kind.
        QCOMPARE(QDir::fromNativeSeparators(probed.value(u"plink"_s)), QDir::fromNativeSeparators(expected));
    }
};

TALMERO_TEST(TestPlinkSession)
#include "tst_plinksession.moc"
