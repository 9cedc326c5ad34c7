// The settings file the window owns: defaults, every key's round trip, the column rules,
// the start skin, the password maps and their persistence, legacy keys, failing saves.
#include "platformlines.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/secrets.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;
using KelmarTest::PlatformLines;

namespace {
// Passed in by the fixture as the built-in values, so a test can tell "the default was used" from
// "the file was read" on any machine, whatever is installed there.
const QString DefaultPlink = u"/opt/kelmar/plink"_s;
const QString DefaultSites = u"/home/user/Dokumente/Ruckus-Standorte"_s;

// Gives the raw bytes, so line ends and exact key text can be checked without going through
// TIniFile. A file that cannot be opened gives an empty array, the same as an empty file; the
// checks that a text is absent therefore come after a Save that was verified.
QByteArray FileBytes(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings folder that does not exist yet, inside a temporary folder.
struct TFixture {
    // Dir must stay declared before FileName: members are initialised in declaration order, and
    // FileName's initialiser calls Dir.filePath. The folder and all that the test wrote into it go
    // when the fixture is destroyed.
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(u"KelmarConfig/settings.ini"_s);

    // Each call builds a new object on the same path. Tests save with one and check with another,
    // so values still held in the first object's memory cannot make a check pass.
    TSettingsFile Open() const { return TSettingsFile(FileName, DefaultPlink, DefaultSites); }

    // Writes the text as the whole file; "@secret(key,value)" lines become sealed entries.
    void Write(const QString &Text, const QList<std::pair<QString, QString>> &Secrets = {}) const
    {
        // The KelmarConfig folder does not exist in a new fixture, so it is made before the file
        // is saved into it. On a second Write in the same test mkpath finds the folder and
        // succeeds as well.
        QVERIFY(QDir().mkpath(QFileInfo(FileName).absolutePath()));
        // The text is parsed in memory under the file's name, the secrets are added to that, and
        // one Save puts both on disk. The new content replaces the earlier file rather than being
        // merged with it.
        TIniFile ini = TIniFile::FromText(Text, FileName);
        for (const auto &[key, value] : Secrets)
            WriteSecret(ini, key, value);
        ini.Save();
    }
    // Reads the file again at each call, so it shows what is on disk now and not what a
    // TSettingsFile holds.
    TIniFile Ini() const { return TIniFile(FileName); }
};

// Restores an environment variable when the test ends.
struct TEnv {
    // Old and Had are taken in the initialiser list, before the constructor's body changes the
    // variable. Had is needed beside Old because qgetenv alone makes it easy to mix up an unset
    // variable with an empty one, and the destructor has to restore the right one of the two.
    QByteArray Name, Old;
    bool Had;
    TEnv(const char *name, const QByteArray &value) : Name(name), Old(qgetenv(name)), Had(qEnvironmentVariableIsSet(name))
    {
        // A null array removes the variable, while an empty but non-null one would set it to an
        // empty value. Tests pass QByteArray() to get the first.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TEnv()
    {
        if (Had)
            qputenv(Name.constData(), Old);
        else
            qunsetenv(Name.constData());
    }
};
} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner of the same name plus _data
// once per row of that partner. Most tests follow one path: write a file through TFixture, open
// it, Load, change something, Save, then check with a second TSettingsFile or with the raw INI.
// Each test, and each row, makes its own TFixture, so none depends on what another left on disk.
// Since the class is declared in a .cpp file, its moc output is included at the end.
class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutFile()
    {
        TFixture f;
        TSettingsFile settings = f.Open();
        QVERIFY(!settings.Exists());
        // Two sources for the skin: without a file StartSkin answers skDark by itself, while Load
        // takes over the skin it is handed, here skDarkBlue, into Settings().Skin. The two values
        // differ on purpose, so the checks can tell them apart.
        QCOMPARE(settings.StartSkin(), skDark);
        const TLoadedSettings loaded = settings.Load(skDarkBlue, 10, 5);
        QVERIFY(!loaded.FromFile);
        QVERIFY(loaded.WriteMemory);
        QCOMPARE(loaded.PortColumns, TTableColumns());
        QCOMPARE(loaded.VlanColumns, TTableColumns());
        QCOMPARE(settings.Settings().SshClient, DefaultPlink);
        QVERIFY(settings.Settings().SavePasswords);
        QCOMPARE(settings.Settings().Skin, skDarkBlue);
        QCOMPARE(settings.Settings().SitesDir, DefaultSites);
        QCOMPARE(settings.LastSiteId(), QString());
        QCOMPARE(settings.StoredSecret(u"pw_1"_s), QString());
        QVERIFY(!settings.Exists()); // loading never creates the file

        // With the file name alone the object falls back to the program's own sites folder instead
        // of the one the fixture passes in.
        const TSettingsFile standard(f.FileName);
        QCOMPARE(standard.Settings().SitesDir, DefaultSitesDir());
        QVERIFY(DefaultSitesDir().endsWith(u"/Ruckus-Standorte"_s));
    }

    void fileLocation()
    {
        QTemporaryDir dir;
        {
            // The redirect names the settings folder itself: settings.ini lies directly in cfg,
            // with no KelmarConfig level between them. The block ends the TEnv objects in reverse
            // order, which puts both variables back before the next case.
            TEnv redirect("TALMERO_CONFIG_DIR", QFile::encodeName(dir.filePath(u"cfg"_s)));
            QCOMPARE(SettingsFileName(), dir.filePath(u"cfg/settings.ini"_s));
            QCOMPARE(TSettingsFile().FileName(), dir.filePath(u"cfg/settings.ini"_s));
            // The older name is still read, but the new one wins.
            TEnv old("KELMAR_CONFIG_DIR", QFile::encodeName(dir.filePath(u"alt"_s)));
            QCOMPARE(SettingsFileName(), dir.filePath(u"cfg/settings.ini"_s));
        }
        {
            // The newer name has to be removed explicitly here. If it were set in the environment
            // the tests run in, it would win and the older name would not be looked at.
            TEnv redirect("TALMERO_CONFIG_DIR", QByteArray());
            TEnv old("KELMAR_CONFIG_DIR", QFile::encodeName(dir.filePath(u"alt"_s)));
            QCOMPARE(SettingsFileName(), dir.filePath(u"alt/settings.ini"_s));
        }
        // Both redirects are removed until the test ends, so the platform's own location is what
        // remains to be checked.
        TEnv noRedirect("TALMERO_CONFIG_DIR", QByteArray());
        TEnv noOldRedirect("KELMAR_CONFIG_DIR", QByteArray());
#ifdef Q_OS_WIN
        // The user's roaming application data.
        const QString roaming = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        // Without this check an empty APPDATA would turn the expected path into
        // "/KelmarConfig/settings.ini", and the comparison below would say nothing useful.
        QVERIFY(!roaming.isEmpty());
        QCOMPARE(SettingsFileName(), roaming + u"/KelmarConfig/settings.ini"_s);
#else
        // Unlike the two redirects, XDG_CONFIG_HOME names a parent folder: xdg gives
        // xdg/KelmarConfig/settings.ini.
        TEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"xdg"_s)));
        QCOMPARE(SettingsFileName(), dir.filePath(u"xdg/KelmarConfig/settings.ini"_s));
#endif
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("savePasswords");
        QTest::addColumn<TAppSkin>("skin");
        QTest::addColumn<bool>("writeMemory");
        // Passwords are kept and memory is written by default, so each row turns one of the two
        // off, and both skins differ from the start default skDark. A key that was not saved or
        // not read would show up as its default in one of the rows.
        QTest::newRow("passwords kept, orange") << true << skDarkOrange << false;
        QTest::newRow("passwords not kept, light") << false << skLight << true;
    }
    // Everything written by Save comes back by Load, StartSkin, LastSiteId/LastStackId and the secrets.
    void roundTrip()
    {
        QFETCH(bool, savePasswords);
        QFETCH(TAppSkin, skin);
        QFETCH(bool, writeMemory);
        TFixture f;
        TSettingsFile settings = f.Open();
        // Backslashes and blanks here, a UNC path below and the umlaut in the first password are
        // there because escaping or a wrong encoding would damage them on the way through the
        // file.
        settings.Settings().SshClient = u"C:\\Program Files\\PuTTY\\plink.exe"_s;
        settings.Settings().SavePasswords = savePasswords;
        settings.Settings().SitesDir = u"\\\\server\\Netz\\Standorte"_s;
        settings.SetPassword(u"stack-a"_s, u"pw-ä"_s);
        settings.SetEnablePassword(u"stack-a"_s, u"en-a"_s);
        settings.SetPassword(u"stack-b"_s, u"pw-b"_s);
        // The snapshot carries the window's state, which Save gets as an argument; the paths, the
        // password switch and the passwords are held by the settings object itself.
        TSettingsSnapshot snapshot;
        snapshot.WriteMemory = writeMemory;
        snapshot.SkinInForce = skin;
        snapshot.SiteId = u"site-1"_s;
        snapshot.StackId = u"stack-a"_s;
        // Hidden columns, sort column, descending. Index 9 is the highest that the 10 port columns
        // passed to Load below allow. The VLAN table sorts by column 0, which must not be taken
        // for "unsorted", as that is -1.
        snapshot.PortColumns = {{1, 4, 9}, 3, true};
        snapshot.VlanColumns = {{}, 0, false};
        QVERIFY(settings.Save(snapshot));

        TSettingsFile again = f.Open();
        // Asked before Load. Load is handed the same skin, so this is the check that shows the
        // skin came from the file.
        QCOMPARE(again.StartSkin(), skin);
        const TLoadedSettings loaded = again.Load(skin, 10, 4);
        QVERIFY(loaded.FromFile);
        QCOMPARE(loaded.WriteMemory, writeMemory);
        QCOMPARE(loaded.PortColumns, snapshot.PortColumns);
        QCOMPARE(loaded.VlanColumns, snapshot.VlanColumns);
        QCOMPARE(again.Settings().SshClient, u"C:\\Program Files\\PuTTY\\plink.exe"_s);
        QCOMPARE(again.Settings().SavePasswords, savePasswords);
        QCOMPARE(again.Settings().SitesDir, u"\\\\server\\Netz\\Standorte"_s);
        QCOMPARE(again.Settings().Skin, skin);
        QCOMPARE(again.LastSiteId(), u"site-1"_s);
        QCOMPARE(again.LastStackId(u"site-1"_s), u"stack-a"_s);
        // With saving off the new object finds nothing in the file and answers with an empty
        // string; the passwords typed into the first object do not reach it.
        QCOMPARE(again.LoginPasswordFor(u"stack-a"_s), savePasswords ? u"pw-ä"_s : QString());
        QCOMPARE(again.EnablePasswordFor(u"stack-a"_s), savePasswords ? u"en-a"_s : QString());
        QCOMPARE(again.LoginPasswordFor(u"stack-b"_s), savePasswords ? u"pw-b"_s : QString());
        // Three entries: login and enable password of stack-a, login password of stack-b. With
        // saving off none of them may be in the file.
        QCOMPARE(f.Ini().ReadSection(u"secrets"_s).size(), savePasswords ? 3 : 0);
    }

    // The file stays a plain INI a person can read: values verbatim, Booleans 1/0, no quoting.
    void plainText()
    {
        TFixture f;
        TSettingsFile settings = f.Open();
        settings.Settings().SshClient = u"C:\\Program Files\\PuTTY\\plink.exe"_s;
        settings.Settings().SitesDir = u"D:\\Netz Laufwerk\\Ruckus-Standorte"_s;
        TSettingsSnapshot snapshot;
        snapshot.WriteMemory = true;
        snapshot.SkinInForce = skDarkBlue;
        snapshot.SiteId = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
        snapshot.StackId = u"7c9e6679-7425-40de-944b-e07fc1f90ae7"_s;
        // The hidden columns are given as 7, 2 and expected in the file as "2,7": they are written
        // in ascending order. -1 stands for no sort column.
        snapshot.PortColumns = {{7, 2}, -1, false};
        snapshot.VlanColumns = {{}, 1, true};
        QVERIFY(settings.Save(snapshot));
        // Comparing the whole text pins the order of sections and keys and the blank line between
        // sections. It also shows what is left out: no useagent, uplinkmacs, parallel or backup
        // folder while these have their defaults, and no secrets section without a password. A new
        // key that is written unconditionally breaks this test.
        QCOMPARE(QString::fromUtf8(FileBytes(f.FileName)), PlatformLines(
                 u"[ssh]\n"
                 u"plink=C:\\Program Files\\PuTTY\\plink.exe\n"
                 u"savepasswords=1\n"
                 u"\n"
                 u"[sites]\n"
                 u"dir=D:\\Netz Laufwerk\\Ruckus-Standorte\n"
                 u"last=0f8fad5b-d9cb-469f-a165-70867728950e\n"
                 u"stack_0f8fad5b-d9cb-469f-a165-70867728950e=7c9e6679-7425-40de-944b-e07fc1f90ae7\n"
                 u"\n"
                 u"[options]\n"
                 u"writemem=1\n"
                 u"skin=Dunkel-Blau\n"
                 u"\n"
                 u"[columns]\n"
                 u"ports2_hidden=2,7\n"
                 u"ports2_sort=-1\n"
                 u"ports2_sortdesc=0\n"
                 u"vlans_hidden=\n"
                 u"vlans_sort=1\n"
                 u"vlans_sortdesc=1\n"_s));
        // Nothing but the settings file and the key file it may need: no temporary files.
        QStringList files = QDir(QFileInfo(f.FileName).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        // No password was set, so no key file was needed either. QDir::Hidden is in the filter so
        // that a leftover with a leading dot would be listed too.
        QCOMPARE(files, QStringList{u"settings.ini"_s});
    }

    void columnRules_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("columnCount");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("descending");
        // With 10 columns the valid indexes are 0 to 9. Of "2, x,7,99" the 2 and the 7 stay,
        // blanks around a number do no harm, x is not a number and 99 is out of range; the result
        // is 2, 7. A bad part is dropped by itself and does not spoil the list.
        QTest::newRow("bad parts ignored") << u"ports2_hidden= 2, x,7,99"_s << 10 << QList<int>{2, 7} << -1 << false;
        QTest::newRow("unsorted, repeated") << u"ports2_hidden=5,3,5"_s << 10 << QList<int>{3, 5} << -1 << false;
        // -1 is below the range, +4 is read as 4, and the empty part after the last comma is
        // skipped.
        QTest::newRow("negative and signed") << u"ports2_hidden=-1,+4,"_s << 10 << QList<int>{4} << -1 << false;
        // A table must keep at least one visible column. When the list names all of them, column 0
        // is taken out again: 0,1,2 of 3 columns gives 1, 2. The next row shows that order and
        // repeats do not matter to this.
        QTest::newRow("every column hidden") << u"ports2_hidden=0,1,2"_s << 3 << QList<int>{1, 2} << -1 << false;
        QTest::newRow("every column but in other order") << u"ports2_hidden=2,1,0,1"_s << 3 << QList<int>{1, 2} << -1 << false;
        QTest::newRow("sort in range, descending") << u"ports2_sort=9\nports2_sortdesc=1"_s << 10 << QList<int>{} << 9 << true;
        QTest::newRow("sort in range, any integer is true") << u"ports2_sort=0\nports2_sortdesc=-5"_s << 10 << QList<int>{} << 0 << true;
        QTest::newRow("direction not an integer") << u"ports2_sort=2\nports2_sortdesc=ja"_s << 10 << QList<int>{} << 2 << false;
        // The direction counts only together with a valid sort column. 12 is outside 0 to 9, so
        // the sort becomes -1 and the direction stays false although sortdesc is 1.
        QTest::newRow("sort out of range, direction not read") << u"ports2_sort=12\nports2_sortdesc=1"_s << 10 << QList<int>{} << -1 << false;
        QTest::newRow("sort equal to count") << u"ports2_sort=10\nports2_sortdesc=1"_s << 10 << QList<int>{} << -1 << false;
        QTest::newRow("sort not a number") << u"ports2_sort=abc\nports2_sortdesc=1"_s << 10 << QList<int>{} << -1 << false;
        QTest::newRow("unsorted with direction") << u"ports2_sort=-1\nports2_sortdesc=1"_s << 10 << QList<int>{} << -1 << false;
        QTest::newRow("other table's keys") << u"vlans_hidden=1\nvlans_sort=1"_s << 10 << QList<int>{} << -1 << false;
    }
    void columnRules()
    {
        QFETCH(QString, lines);
        QFETCH(int, columnCount);
        QFETCH(QList<int>, hidden);
        QFETCH(int, sort);
        QFETCH(bool, descending);
        TFixture f;
        f.Write(u"[columns]\n"_s + lines + u"\n"_s);
        TSettingsFile settings = f.Open();
        const TLoadedSettings loaded = settings.Load(skDark, columnCount, 4);
        QCOMPARE(loaded.PortColumns.Hidden, hidden);
        QCOMPARE(loaded.PortColumns.SortColumn, sort);
        QCOMPARE(loaded.PortColumns.SortDescending, descending);
        // The same text under the VLAN table's name gives the same layout for it.
        QString vlanLines = lines;
        // Swaps the two prefixes by way of "@", which occurs in none of the rows. Replacing
        // directly would first make both prefixes equal, and the second step would then turn all
        // keys into one table's. For the last row vlans_hidden=1 becomes ports2_hidden=1, so the
        // VLAN layout must stay at its defaults.
        vlanLines.replace(u"ports2_"_s, u"@"_s).replace(u"vlans_"_s, u"ports2_"_s).replace(u"@"_s, u"vlans_"_s);
        f.Write(u"[columns]\n"_s + vlanLines + u"\n"_s);
        // Load takes the port table's column count first and the VLAN table's second, so the row's
        // count moves to the other place. The same object is loaded again, which also shows that
        // Load reads the file anew.
        QCOMPARE(settings.Load(skDark, 4, columnCount).VlanColumns, loaded.PortColumns);
    }

    void options_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("savePasswords");
        QTest::addColumn<bool>("writeMemory");
        QTest::addColumn<QString>("plink");
        QTest::newRow("zeros") << u"[ssh]\nsavepasswords=0\n[options]\nwritemem=0\n"_s << false << false << DefaultPlink;
        // The rule for Booleans: 0 is false, any other integer is true, and text that is no
        // integer gives the key's default, as the next row shows.
        QTest::newRow("other integers") << u"[ssh]\nsavepasswords=5\n[options]\nwritemem=-1\n"_s << true << true << DefaultPlink;
        QTest::newRow("words give defaults") << u"[ssh]\nsavepasswords=nein\n[options]\nwritemem=aus\n"_s << true << true << DefaultPlink;
        QTest::newRow("empty file") << u""_s << true << true << DefaultPlink;
        // A key that is there with no value counts as set to the empty string; the default path is
        // used only when the key is missing.
        QTest::newRow("empty plink is a value") << u"[ssh]\nplink=\n"_s << true << true << u""_s;
    }
    void options()
    {
        QFETCH(QString, text);
        QFETCH(bool, savePasswords);
        QFETCH(bool, writeMemory);
        QFETCH(QString, plink);
        TFixture f;
        f.Write(text);
        TSettingsFile settings = f.Open();
        const TLoadedSettings loaded = settings.Load(skDark, 10, 4);
        // Holds for the empty file too: FromFile tells that a file was there and could be read,
        // not that it held any keys.
        QVERIFY(loaded.FromFile);
        QCOMPARE(settings.Settings().SavePasswords, savePasswords);
        QCOMPARE(loaded.WriteMemory, writeMemory);
        QCOMPARE(settings.Settings().SshClient, plink);
        QCOMPARE(settings.Settings().SitesDir, DefaultSites);
    }

    // "SSH-Agent verwenden": off unless the file says 1; written only while on, so a file of a
    // user who never turned it on stays as it was.
    void useAgent()
    {
        TFixture f;
        f.Write(u"[ssh]\nsavepasswords=1\n"_s);
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        QVERIFY(!settings.Settings().UseAgent);
        settings.Settings().UseAgent = true;
        QVERIFY(settings.Save({}));
        QCOMPARE(f.Ini().ReadString(u"ssh"_s, u"useagent"_s), u"1"_s);
        TSettingsFile again = f.Open();
        again.Load(skDark, 10, 4);
        QVERIFY(again.Settings().UseAgent);
        again.Settings().UseAgent = false;
        QVERIFY(again.Save({}));
        // Turning it off removes the key instead of writing useagent=0.
        QVERIFY(!f.Ini().ValueExists(u"ssh"_s, u"useagent"_s));
        f.Write(u"[ssh]\nuseagent=ja\n"_s);
        // This object still holds true from above, so the check shows that Load sets the value
        // back to off when the file's word is no integer, rather than leaving the old one in
        // place.
        settings.Load(skDark, 10, 4);
        QVERIFY(!settings.Settings().UseAgent);
    }

    // The backup folder the file names is read, and a save keeps it.
    void backupFolder()
    {
        TFixture f;
        f.Write(u"[backups]\ndir=/srv/sicherung\n[options]\nwritemem=0\n"_s);
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        QCOMPARE(settings.Settings().BackupDir, u"/srv/sicherung"_s);
        QVERIFY(settings.Save(TSettingsSnapshot{}));
        TSettingsFile again = f.Open();
        again.Load(skDark, 10, 4);
        QCOMPARE(again.Settings().BackupDir, u"/srv/sicherung"_s);
        // A second folder with a file that has no backups section: the backup folder is then
        // empty, with no default path put in its place.
        TFixture none;
        none.Write(u"[options]\nwritemem=0\n"_s);
        TSettingsFile without = none.Open();
        without.Load(skDark, 10, 4);
        QCOMPARE(without.Settings().BackupDir, QString());
    }

    // The uplink threshold: read when it is a positive integer, written only when it is not
    // the default (so files without it keep their form), deleted again when it returns to it.
    void uplinkMacCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("missing") << u"[options]\nwritemem=1\n"_s << DefaultUplinkMacCount;
        QTest::newRow("own value") << u"[options]\nuplinkmacs=50\n"_s << 50;
        // Zero is not clamped to the smallest valid threshold; like a word, it gives the default.
        QTest::newRow("zero") << u"[options]\nuplinkmacs=0\n"_s << DefaultUplinkMacCount;
        QTest::newRow("word") << u"[options]\nuplinkmacs=viele\n"_s << DefaultUplinkMacCount;
    }
    void uplinkMacCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        TFixture f;
        f.Write(text);
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        QCOMPARE(settings.Settings().UplinkMacCount, count);

        settings.Settings().UplinkMacCount = 35;
        QVERIFY(settings.Save(TSettingsSnapshot{}));
        // The line ends on both sides make sure that the key stands on a line of its own with
        // exactly this value; a plain search for "uplinkmacs=35" would also accept 350.
        // PlatformLines is needed because the bytes are read unconverted.
        QVERIFY(QString::fromUtf8(FileBytes(f.FileName)).contains(PlatformLines(u"\nuplinkmacs=35\n"_s)));
        TSettingsFile again = f.Open();
        again.Load(skDark, 10, 4);
        QCOMPARE(again.Settings().UplinkMacCount, 35);
        again.Settings().UplinkMacCount = DefaultUplinkMacCount;
        QVERIFY(again.Save(TSettingsSnapshot{}));
        QVERIFY(!QString::fromUtf8(FileBytes(f.FileName)).contains(u"uplinkmacs"_s));
    }

    // "Gleichzeitige Verbindungen": a number outside 1..16 is taken at the nearest limit, a
    // word or no key keeps the default; written only when not the default.
    void parallelSessions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sessions");
        QTest::newRow("missing") << u"[ssh]\nsavepasswords=1\n"_s << DefaultParallelSessions;
        QTest::newRow("own value") << u"[ssh]\nparallel=9\n"_s << 9;
        QTest::newRow("one after another") << u"[ssh]\nparallel=1\n"_s << 1;
        // Here a number out of range is clamped: 0 gives the minimum and 100 the maximum. Only
        // text that is no number falls back to the default.
        QTest::newRow("zero") << u"[ssh]\nparallel=0\n"_s << MinParallelSessions;
        QTest::newRow("too many") << u"[ssh]\nparallel=100\n"_s << MaxParallelSessions;
        QTest::newRow("word") << u"[ssh]\nparallel=viele\n"_s << DefaultParallelSessions;
    }
    void parallelSessions()
    {
        QFETCH(QString, text);
        QFETCH(int, sessions);
        TFixture f;
        f.Write(text);
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        QCOMPARE(settings.Settings().ParallelSessions, sessions);

        settings.Settings().ParallelSessions = 12;
        QVERIFY(settings.Save(TSettingsSnapshot{}));
        QVERIFY(QString::fromUtf8(FileBytes(f.FileName)).contains(PlatformLines(u"\nparallel=12\n"_s)));
        TSettingsFile again = f.Open();
        again.Load(skDark, 10, 4);
        QCOMPARE(again.Settings().ParallelSessions, 12);
        again.Settings().ParallelSessions = DefaultParallelSessions;
        QVERIFY(again.Save(TSettingsSnapshot{}));
        QVERIFY(!QString::fromUtf8(FileBytes(f.FileName)).contains(u"parallel"_s));
    }

    void startSkin_data()
    {
        QTest::addColumn<QString>("text"); // "<none>": no file
        QTest::addColumn<TAppSkin>("skin");
        QTest::newRow("no file") << u"<none>"_s << skDark;
        QTest::newRow("file without the key") << u"[options]\nwritemem=1\n"_s << skDark;
        QTest::newRow("orange") << u"[options]\nskin=Dunkel-Orange\n"_s << skDarkOrange;
        QTest::newRow("blanks and case") << u"[options]\nskin= dunkel-blau \n"_s << skDarkBlue;
        QTest::newRow("light") << u"[options]\nskin=Hell\n"_s << skLight;
        // A missing key and an unknown name have different results: without the key the start skin
        // is dark, but a name that is present and not recognised, even an empty one, gives the
        // light skin.
        QTest::newRow("unknown name") << u"[options]\nskin=Dark\n"_s << skLight;
        QTest::newRow("empty name") << u"[options]\nskin=\n"_s << skLight;
    }
    void startSkin()
    {
        QFETCH(QString, text);
        QFETCH(TAppSkin, skin);
        TFixture f;
        if (text != u"<none>"_s)
            f.Write(text);
        // StartSkin is asked on a newly opened object with no Load before it; it must be able to
        // read the skin by itself.
        QCOMPARE(f.Open().StartSkin(), skin);
    }

    // With SavePasswords off a save deletes the keys of every held password and no other key.
    void savePasswordsOffDeletesHeldKeys()
    {
        TFixture f;
        f.Write(u"[ssh]\nsavepasswords=1\n"_s, {{u"pw_A"_s, u"a"_s}, {u"en_A"_s, u"ea"_s}, {u"pw_B"_s, u"b"_s}, {u"en_C"_s, u"ec"_s}});
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        // Asking for A's passwords takes them from the file into the maps, which makes them held.
        // B and C are not asked for, and that alone decides which keys the save below removes.
        QCOMPARE(settings.LoginPasswordFor(u"A"_s), u"a"_s);
        QCOMPARE(settings.EnablePasswordFor(u"A"_s), u"ea"_s);
        settings.SetPassword(u"D"_s, u"typed"_s);
        settings.Settings().SavePasswords = false;
        QCOMPARE(settings.StoredSecret(u"pw_B"_s), QString()); // nothing is read while off
        QVERIFY(settings.Save({}));

        const TIniFile ini = f.Ini();
        // pw_A and en_A are gone and the typed password of D was not written, while pw_B and en_C
        // are still there and can still be read.
        QCOMPARE(ini.ReadSection(u"secrets"_s), (QStringList{u"pw_B"_s, u"en_C"_s}));
        QCOMPARE(ReadSecret(ini, u"pw_B"_s), u"b"_s);
        QCOMPARE(ReadSecret(ini, u"en_C"_s), u"ec"_s);
        QCOMPARE(ini.ReadString(u"ssh"_s, u"savepasswords"_s), u"0"_s);
    }

    // A password for this run only is held and handed out, never written, even after it is
    // typed again; a copy stored by an earlier run is deleted. Other passwords are written.
    void sessionPasswordNeverWritten()
    {
        TFixture f;
        f.Write(u"[ssh]\nsavepasswords=1\n"_s, {{u"pw_Demo"_s, u"old-run"_s}});
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        settings.SetSessionPassword(u"Demo"_s, u"this-run"_s);
        QCOMPARE(settings.LoginPasswordFor(u"Demo"_s), u"this-run"_s);
        // The ordinary setter replaces the value but must not lift the mark that
        // SetSessionPassword put on this stack; otherwise the next save would write it.
        settings.SetPassword(u"Demo"_s, u"typed-this-run"_s);
        settings.SetPassword(u"Own"_s, u"own"_s);
        QVERIFY(settings.Save({}));
        QCOMPARE(settings.LoginPasswordFor(u"Demo"_s), u"typed-this-run"_s);

        const TIniFile ini = f.Ini();
        QCOMPARE(ini.ReadSection(u"secrets"_s), QStringList{u"pw_Own"_s});
        QCOMPARE(ReadSecret(ini, u"pw_Own"_s), u"own"_s);
        QFile raw(f.FileName);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Searches the whole file, so a key naming this stack in any other section would be found
        // as well.
        QVERIFY(!raw.readAll().contains("Demo"));
    }

    // A stack removed from the site: its empty entries delete both stored passwords.
    void emptyPasswordDeletesKey()
    {
        TFixture f;
        f.Write(u""_s, {{u"pw_A"_s, u"a"_s}, {u"en_A"_s, u"ea"_s}, {u"pw_B"_s, u"b"_s}});
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        settings.SetPassword(u"B"_s, u"neu"_s);
        // Leaves empty entries for A in both maps. Save takes an empty held password as an order
        // to delete the key; merely dropping the entries would leave pw_A and en_A in the file.
        settings.ForgetStack(u"A"_s);
        QVERIFY(settings.Save({}));
        const TIniFile ini = f.Ini();
        QCOMPARE(ini.ReadSection(u"secrets"_s), QStringList{u"pw_B"_s});
        QCOMPARE(ReadSecret(ini, u"pw_B"_s), u"neu"_s);
    }

    void passwordMaps()
    {
        TFixture f;
        f.Write(u""_s, {{u"pw_A"_s, u"stored-a"_s}, {u"en_A"_s, u"stored-ea"_s}});
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);

        QCOMPARE(settings.LoginPasswordFor(u"A"_s), u"stored-a"_s);
        QCOMPARE(settings.Passwords().value(u"A"_s), u"stored-a"_s);
        // Nothing stored: an empty login password is not held, an empty enable password is.
        QCOMPARE(settings.LoginPasswordFor(u"B"_s), QString());
        // The difference matters for Save, which deletes the key of a held empty entry: asking for
        // a login password that is not stored leaves no such entry behind, asking for an enable
        // password does.
        QVERIFY(!settings.Passwords().contains(u"B"_s));
        QCOMPARE(settings.EnablePasswordFor(u"B"_s), QString());
        QVERIFY(settings.EnablePws().contains(u"B"_s));
        // Held entries win over the file, also an empty one.
        settings.SetPassword(u"A"_s, u"typed"_s);
        QCOMPARE(settings.LoginPasswordFor(u"A"_s), u"typed"_s);
        settings.SetEnablePassword(u"A"_s, QString());
        QCOMPARE(settings.EnablePasswordFor(u"A"_s), QString());
        // The empty held entry hides the stored password from EnablePasswordFor, but the file is
        // unchanged until a save, and StoredSecret reads the file past the maps.
        QCOMPARE(settings.StoredSecret(u"en_A"_s), u"stored-ea"_s);
    }

    // Without an open site (or selected stack) the keys keep what an earlier save wrote.
    void lastSiteAndStack()
    {
        TFixture f;
        f.Write(u"[sites]\nlast=S1\nstack_S1=K1\n"_s);
        TSettingsFile settings = f.Open();
        // An empty snapshot has neither site nor stack. Writing its empty ids would wipe S1 and
        // K1, so Save has to leave these keys alone.
        QVERIFY(settings.Save({}));
        QCOMPARE(settings.LastSiteId(), u"S1"_s);
        QCOMPARE(settings.LastStackId(u"S1"_s), u"K1"_s);

        TSettingsSnapshot snapshot;
        snapshot.SiteId = u"S2"_s;
        QVERIFY(settings.Save(snapshot));
        QCOMPARE(settings.LastSiteId(), u"S2"_s);
        QCOMPARE(settings.LastStackId(u"S1"_s), u"K1"_s);
        // A site saved without a selected stack gets no stack key, not an empty one. Each site has
        // its own key, so the K1 of S1 outlives the change to S2 and later the saving of K2.
        QVERIFY(!f.Ini().ValueExists(u"sites"_s, u"stack_S2"_s));

        snapshot.StackId = u"K2"_s;
        QVERIFY(settings.Save(snapshot));
        QCOMPARE(settings.LastStackId(u"S2"_s), u"K2"_s);
        QCOMPARE(settings.LastStackId(u"S1"_s), u"K1"_s);
    }

    // Saving never raises. A folder that cannot be made writes nothing; a key file that cannot
    // be made still saves the options written before the first password.
    void saveNeverRaises()
    {
        TFixture f;
        QVERIFY(QDir().mkpath(f.Dir.path()));
        QFile blocker(f.Dir.filePath(u"KelmarConfig"_s)); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TSettingsFile settings = f.Open();
        settings.SetPassword(u"A"_s, u"a"_s);
        // The failure is reported by the return value; the caller has to look at it, since no
        // exception tells of it.
        QVERIFY(!settings.Save({}));

#ifndef Q_OS_WIN // DPAPI needs no key file
        TFixture g;
        // A folder at the key file's path keeps the key from being created, so sealing the
        // password fails while the INI itself can still be written.
        QVERIFY(QDir().mkpath(g.Dir.filePath(u"KelmarConfig/settings.key"_s))); // a folder as key file
        TSettingsFile blocked = g.Open();
        blocked.SetPassword(u"A"_s, u"a"_s);
        blocked.Settings().SshClient = u"C:\\plink.exe"_s;
        // False although part of the settings reached the disk: the result tells whether
        // everything was saved, and the two checks below show which part was.
        QVERIFY(!blocked.Save({}));
        QCOMPARE(g.Ini().ReadString(u"ssh"_s, u"plink"_s), u"C:\\plink.exe"_s);
        QVERIFY(!g.Ini().ValueExists(u"secrets"_s, u"pw_A"_s));
#endif
    }

    // An unreadable settings file (here: a folder) at start leaves the defaults in force.
    void unreadableFileGivesDefaults()
    {
        TFixture f;
        // mkpath makes a folder named settings.ini, so the path exists but cannot be opened as a
        // file. Load must then report FromFile as false, and Save must fail without raising.
        QVERIFY(QDir().mkpath(f.FileName));
        TSettingsFile settings = f.Open();
        const TLoadedSettings loaded = settings.Load(skDark, 10, 4);
        QVERIFY(!loaded.FromFile);
        QCOMPARE(settings.Settings().SshClient, DefaultPlink);
        QCOMPARE(settings.StartSkin(), skDark);
        QVERIFY(!settings.Save({}));
    }

    void legacySwitch_data()
    {
        QTest::addColumn<QString>("ssh");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("hostKey");
        QTest::newRow("all keys") << u"host=10.0.0.1\nuser=admin\nport=2222\nhostkey=ssh-ed25519 255 SHA256:abc"_s
                                  << u"10.0.0.1"_s << u"admin"_s << 2222 << u"ssh-ed25519 255 SHA256:abc"_s;
        QTest::newRow("defaults") << u"host=sw1"_s << u"sw1"_s << u"super"_s << 22 << u""_s;
        // Ports are clamped to 1 to 65535: 70000 gives 65535 and 0 gives 1. Text that is no number
        // gives 22 instead.
        QTest::newRow("port too large") << u"port=70000"_s << u""_s << u"super"_s << 65535 << u""_s;
        QTest::newRow("port zero") << u"port=0"_s << u""_s << u"super"_s << 1 << u""_s;
        QTest::newRow("port not a number") << u"port=ssh"_s << u""_s << u"super"_s << 22 << u""_s;
    }
    void legacySwitch()
    {
        QFETCH(QString, ssh);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(int, port);
        QFETCH(QString, hostKey);
        TFixture f;
        f.Write(u"[ssh]\nplink=C:\\plink.exe\n"_s + ssh + u"\n"_s);
        TSettingsFile settings = f.Open();
        // True in the rows without a host as well: a port key alone is enough to count as an old
        // entry.
        QVERIFY(settings.HasLegacySwitch());
        const TLegacySwitch legacy = settings.ReadLegacySwitch();
        QCOMPARE(legacy.Host, host);
        QCOMPARE(legacy.User, user);
        QCOMPARE(legacy.Port, port);
        QCOMPARE(legacy.HostKey, hostKey);
        QVERIFY(settings.DeleteLegacySwitchKeys());
        QVERIFY(!settings.HasLegacySwitch());
        // plink shares the section with the old keys and is still in use, so the deletion goes key
        // by key and must not remove the section.
        QCOMPARE(f.Ini().ReadSection(u"ssh"_s), QStringList{u"plink"_s});
    }

    // The old passwords move to the new stack's keys and maps; the old keys go only after that.
    void legacyPasswords()
    {
        TFixture f;
        f.Write(u"[ssh]\nhost=sw1\n"_s, {{u"password"_s, u"alt"_s}, {u"enablepassword"_s, u"alt-en"_s}, {u"pw_X"_s, u"x"_s}});
        TSettingsFile settings = f.Open();
        settings.Load(skDark, 10, 4);
        QVERIFY(settings.MigrateLegacyPasswords(u"S"_s));
        QCOMPARE(settings.Passwords().value(u"S"_s), u"alt"_s);
        QCOMPARE(settings.EnablePws().value(u"S"_s), u"alt-en"_s);
        const TIniFile ini = f.Ini();
        // Both old keys are gone, the foreign pw_X is untouched and keeps its place, and the new
        // entries follow it. The order is part of the comparison.
        QCOMPARE(ini.ReadSection(u"secrets"_s), (QStringList{u"pw_X"_s, u"pw_S"_s, u"en_S"_s, u"bd_S_S"_s}));
        QCOMPARE(ReadSecret(ini, u"pw_S"_s), u"alt"_s);
        QCOMPARE(ReadSecret(ini, u"en_S"_s), u"alt-en"_s);
        // Moving the passwords leaves the old connection keys in place; these are removed in a
        // separate step by DeleteLegacySwitchKeys.
        QCOMPARE(ini.ReadString(u"ssh"_s, u"host"_s), u"sw1"_s);
    }

#ifndef _WIN32 // a key file exists only where there is no DPAPI
    // An old password that cannot be read here (its key file is gone) is neither copied nor
    // deleted; a readable one beside it still moves.
    void legacyPasswordKeptWhenUnreadable()
    {
        TFixture f;
        f.Write(u""_s, {{u"password"_s, u"alt"_s}});
        const QString keyFile = SecretKeyFileName(f.FileName);
        // With the key file moved away the next WriteSecret makes a new key. The file then holds
        // one entry sealed under the lost key and one under the new key, which is the mixed state
        // this test needs.
        QVERIFY(QFile::rename(keyFile, keyFile + u".away"_s));
        TIniFile ini = f.Ini();
        WriteSecret(ini, u"enablepassword"_s, u"alt-en"_s); // sealed under a new key
        ini.Save();
        TSettingsFile settings = f.Open();
        // False because one of the old passwords stayed behind, although the other one was moved.
        QVERIFY(!settings.MigrateLegacyPasswords(u"S"_s));
        QVERIFY(!settings.Passwords().contains(u"S"_s));
        QCOMPARE(settings.EnablePws().value(u"S"_s), u"alt-en"_s);
        // The unreadable entry keeps its old name and place, so it can be read again if the key
        // file comes back; enablepassword has become en_S.
        QCOMPARE(f.Ini().ReadSection(u"secrets"_s), (QStringList{u"password"_s, u"en_S"_s, u"bd_S_S"_s}));
    }
#endif
};

TALMERO_TEST(TestAppSettings)
#include "tst_appsettings.moc"
