// Key logins without a switch: the checks of key files, the one-time conversion of OpenSSH
// keys with the real puttygen (keys made by ssh-keygen in a temporary folder), the refusal of
// passphrase-protected keys, plink's login options and the log line that names the login.
#include "ssh/plinksession.h"
#include "ssh/sshkeys.h"
#include "simssh.h"
#include "testkeys.h"
#include "testregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString Passphrase = u"Geheime Phrase 1"_s;

QString PassphraseMessage(const QString &Path)
{
    return u"Der SSH-Schlüssel \"%1\" ist mit einer Passphrase geschützt. TALMERO gibt keine Passphrasen ein: "
           u"Bitte den Schlüssel in den SSH-Agenten laden (ssh-add, unter Windows Pageant), in den Einstellungen "
           u"\"SSH-Agent verwenden\" einschalten und das Feld \"Schlüsseldatei\" leer lassen."_s.arg(Path);
}

// The public key of a key file as puttygen prints it (OpenSSH one-line form).
QString PublicKeyOf(const QString &KeyFile)
{
    QString output;
    if (!RunTool(TestPuttygenPath(), {KeyFile, u"-L"_s}, &output))
        return u"<puttygen failed: "_s + output + u'>';
    return output.trimmed();
}

} // namespace

class TestSshKeys : public QObject {
    Q_OBJECT
    TTempFolder FKeys;

    QString Key(const QString &Name) const { return FKeys.FilePath(Name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!SshKeygenPath().isEmpty(), "ssh-keygen (openssh-client) is needed");
        QVERIFY2(!TestPuttygenPath().isEmpty(), "puttygen (putty-tools) is needed");
        QVERIFY(MakeOpenSshKey(Key(u"plain"_s)));
        QVERIFY(MakeOpenSshKey(Key(u"protected"_s), Passphrase));
        QVERIFY(MakePuttyKey(Key(u"plain"_s), Key(u"plain.ppk"_s)));
        QVERIFY(MakePuttyKey(Key(u"plain"_s), Key(u"protected.ppk"_s), Passphrase));
        QVERIFY(!FKeys.WriteFile(u"empty"_s, QString()).isEmpty());
        QVERIFY(!FKeys.WriteFile(u"junk"_s, u"kein Schlüssel\n"_s).isEmpty());
        QVERIFY(QDir().mkpath(Key(u"folder"_s)));
    }

    // What is seen without converting: missing, unreadable, protected PuTTY key, public half.
    void keyFileProblem_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // "%1" = the file's path
        QTest::newRow("PuTTY key") << u"plain.ppk"_s << QString();
        QTest::newRow("OpenSSH key (checked when converted)") << u"plain"_s << QString();
        QTest::newRow("protected PuTTY key") << u"protected.ppk"_s << PassphraseMessage(u"%1"_s);
        QTest::newRow("public half")
            << u"plain.pub"_s
            << u"Die Datei \"%1\" enthält nur den öffentlichen Schlüssel. Bitte die private Schlüsseldatei angeben "
               u"(ohne \".pub\")."_s;
        QTest::newRow("missing") << u"nirgends.ppk"_s << u"Die SSH-Schlüsseldatei \"%1\" gibt es nicht."_s;
        QTest::newRow("folder") << u"folder"_s << u"Die SSH-Schlüsseldatei \"%1\" kann nicht gelesen werden."_s;
        QTest::newRow("empty file")
            << u"empty"_s << u"Die Datei \"%1\" ist keine private SSH-Schlüsseldatei (PuTTY .ppk oder OpenSSH)."_s;
    }
    void keyFileProblem()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QString path = Key(file);
        QCOMPARE(KeyFileProblem(path), message.isEmpty() ? QString() : message.arg(QDir::toNativeSeparators(path)));
    }

    // The file plink gets: a PuTTY key itself, an OpenSSH key a private copy converted by the
    // real puttygen that holds the same key; every refusal names the file and what to do.
    void plinkKeyFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withPuttygen");
        QTest::addColumn<QString>("message"); // empty: usable; "%1" = the file's path
        QTest::newRow("PuTTY key, used as it is") << u"plain.ppk"_s << false << QString();
        QTest::newRow("OpenSSH key, converted") << u"plain"_s << true << QString();
        QTest::newRow("protected OpenSSH key") << u"protected"_s << true << PassphraseMessage(u"%1"_s);
        QTest::newRow("protected PuTTY key") << u"protected.ppk"_s << true << PassphraseMessage(u"%1"_s);
        QTest::newRow("OpenSSH key without puttygen")
            << u"plain"_s << false
            << u"Der SSH-Schlüssel \"%1\" ist kein PuTTY-Schlüssel (.ppk). Zum Umwandeln wird puttygen gebraucht, das "
               u"nicht installiert ist (unter Linux Paket \"putty-tools\"). Bitte puttygen installieren oder den "
               u"Schlüssel mit PuTTYgen als .ppk-Datei speichern."_s;
        QTest::newRow("not a key")
            << u"junk"_s << true << u"Die Datei \"%1\" ist keine private SSH-Schlüsseldatei (PuTTY .ppk oder OpenSSH)."_s;
    }
    void plinkKeyFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, withPuttygen);
        QFETCH(QString, message);
        TTempFolder cache;
        const QString cacheDir = cache.FilePath(u"keys"_s);
        const QString source = Key(file);
        QString result;
        const TCaught c = CatchSsh([&] { result = PlinkKeyFile(source, cacheDir, withPuttygen ? TestPuttygenPath() : QString()); });
        if (!message.isEmpty()) {
            QVERIFY(c.Raised);
            QCOMPARE(c.Message, message.arg(QDir::toNativeSeparators(source)));
            QVERIFY(QDir(cacheDir).entryList(QDir::Files).isEmpty()); // no copy, no leftover
            return;
        }
        QVERIFY2(!c.Raised, qPrintable(c.Message));
        if (IsPuttyKeyFile(source)) {
            QCOMPARE(result, source);
            QVERIFY(!QFileInfo::exists(cacheDir));
            return;
        }
        QCOMPARE(QFileInfo(result).absolutePath(), QFileInfo(cacheDir).absoluteFilePath());
        QVERIFY(IsPuttyKeyFile(result));
        QCOMPARE(PublicKeyOf(result), PublicKeyOf(source));
        QCOMPARE(QFileInfo(result).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QDir(cacheDir).entryList(QDir::Files), QStringList{QFileInfo(result).fileName()});
    }

    // Converted once: the copy is used again until the key file is newer than it.
    void convertedOnce()
    {
        TTempFolder work;
        const QString source = work.FilePath(u"id_ed25519"_s);
        QVERIFY(QFile::copy(Key(u"plain"_s), source));
        const QString cacheDir = work.FilePath(u"keys"_s);
        const QString first = PlinkKeyFile(source, cacheDir, TestPuttygenPath());
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        {
            QFile copy(first);
            QVERIFY(copy.open(QIODevice::ReadWrite) && copy.setFileTime(past, QFileDevice::FileModificationTime));
            QFile key(source);
            QVERIFY(key.open(QIODevice::ReadWrite) && key.setFileTime(past.addSecs(-60), QFileDevice::FileModificationTime));
        }
        QCOMPARE(PlinkKeyFile(source, cacheDir, TestPuttygenPath()), first);
        QCOMPARE(QFileInfo(first).lastModified(), past); // not written again
        // A new key in the same place: converted anew.
        QVERIFY(QFile::remove(source) && QFile::copy(Key(u"protected"_s), source));
        const TCaught c = CatchSsh([&] { PlinkKeyFile(source, cacheDir, TestPuttygenPath()); });
        QCOMPARE(c.Message, PassphraseMessage(QDir::toNativeSeparators(source)));
    }

    void expandKeyPath()
    {
        QCOMPARE(ExpandKeyPath(u"~/.ssh/sw.ppk"_s), QDir::homePath() + u"/.ssh/sw.ppk"_s);
        QCOMPARE(ExpandKeyPath(u"~"_s), QDir::homePath());
        QCOMPARE(ExpandKeyPath(u"/k/~/a.ppk"_s), u"/k/~/a.ppk"_s);
        QCOMPARE(ExpandKeyPath(u"~other/a.ppk"_s), u"~other/a.ppk"_s);
    }

    // plink's login options: the key with -i, and -noagent unless the agent may be used.
    void loginArguments_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("password, agent off") << QString() << false << QStringList{u"-noagent"_s};
        QTest::newRow("password, agent on") << QString() << true << QStringList{};
        QTest::newRow("key, agent off") << u"/k/a b.ppk"_s << false << QStringList{u"-i"_s, u"/k/a b.ppk"_s, u"-noagent"_s};
        QTest::newRow("key, agent on") << u"/k/a.ppk"_s << true << QStringList{u"-i"_s, u"/k/a.ppk"_s};
    }
    void loginArguments()
    {
        QFETCH(QString, key);
        QFETCH(bool, agent);
        TSshParams p;
        p.KeyFile = key;
        p.UseAgent = agent;
        QTEST(LoginArguments(p, key), "args");
    }

    // The log names where the login comes from and how it logs in, never a secret.
    void loginLogLine_data()
    {
        QTest::addColumn<bool>("site");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("line");
        QTest::newRow("own password") << false << QString() << u"Pw-1"_s << false << u"Login: Passwort"_s;
        QTest::newRow("site password") << true << QString() << u"Pw-1"_s << false << u"Login: Standort, Passwort"_s;
        QTest::newRow("own key, password kept for enable")
            << false << u"/k/nord.ppk"_s << u"Pw-1"_s << false << u"Login: Schlüssel /k/nord.ppk"_s;
        QTest::newRow("site key, agent allowed")
            << true << u"~/.ssh/sw.ppk"_s << QString() << true << u"Login: Standort, Schlüssel ~/.ssh/sw.ppk + SSH-Agent"_s;
        QTest::newRow("agent only") << false << QString() << QString() << true << u"Login: SSH-Agent"_s;
        QTest::newRow("nothing") << false << QString() << QString() << false << u"Login: ohne Passwort und Schlüssel"_s;
    }
    void loginLogLine()
    {
        QFETCH(bool, site);
        QFETCH(QString, key);
        QFETCH(QString, password);
        QFETCH(bool, agent);
        TSshParams p;
        p.SiteLogin = site;
        p.KeyFile = key;
        p.Password = password;
        p.EnablePassword = u"En-2"_s;
        p.UseAgent = agent;
        const QString line = LoginLogLine(p);
        QTEST(line, "line");
        QVERIFY(!line.contains(u"Pw-1"_s) && !line.contains(u"En-2"_s));
    }

    void refusedKeyIsNamed()
    {
        TSshParams p;
        p.Host = u"127.0.0.1"_s;
        p.KeyFile = u"/k/nord.ppk"_s;
        const TCaught c = CatchSsh([&] {
            TPlinkSession::RaiseExitError(u"Using username \"admin\".\nServer refused our key\nFATAL ERROR: Cannot "
                                          u"answer interactive prompts in batch mode\n"_s,
                                          p);
        });
        QCOMPARE(c.Message, u"Anmeldung fehlgeschlagen: Der Switch nimmt den SSH-Schlüssel \"/k/nord.ppk\" nicht an "
                            u"(Benutzer und den auf dem Switch hinterlegten Schlüssel prüfen)."_s);
    }

    void keyFilePathChecked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal"); // a part of the message; empty: taken
        const QString badCharacters =
            u"Ungültige SSH-Schlüsseldatei: Anführungszeichen und Steuerzeichen sind im Pfad nicht erlaubt."_s;
        QTest::newRow("plain path") << u"/home/a b/Schlüssel.ppk"_s << QString();
        QTest::newRow("home") << u"~/keys/standort.ppk"_s << QString();
        QTest::newRow("quote") << u"/k/\"x.ppk"_s << badCharacters;
        QTest::newRow("line break") << u"/k/x.ppk\n-o"_s << badCharacters;
        // A relative path would resolve against the folder of whoever runs the program.
        QTest::newRow("relative") << u"keys/standort.ppk"_s << u"„keys/standort.ppk“ ist als relativer Pfad"_s;
        QTest::newRow("in the current folder") << u"standort.ppk"_s << u"„standort.ppk“ ist als relativer Pfad"_s;
    }
    void keyFilePathChecked()
    {
        QFETCH(QString, key);
        QFETCH(QString, refusal);
        TSshParams p;
        p.Host = u"10.0.0.1"_s;
        p.User = u"admin"_s;
        p.KeyFile = key;
        const TCaught c = CatchSsh([&] { CheckSshParams(p); });
        QCOMPARE(c.Raised, !refusal.isEmpty());
        if (c.Raised)
            QVERIFY2(c.Message.contains(refusal), qPrintable(c.Message));
    }
};

TALMERO_TEST(TestSshKeys)
#include "tst_sshkeys.moc"
