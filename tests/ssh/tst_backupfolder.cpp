// Where configuration backups go, how they are named, and their bytes on disk.
#include "core/errors.h"
#include "pathprobe.h"
#include "ssh/applytoswitch.h"
#include "simswitch.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// Sets or clears an environment variable for one scope.
class TEnvGuard {
public:
    TEnvGuard(const char *Name, const QByteArray &Value)
        : FName(Name), FHad(qEnvironmentVariableIsSet(Name)), FOld(qgetenv(Name))
    {
        if (Value.isNull())
            qunsetenv(Name);
        else
            qputenv(Name, Value);
    }
    ~TEnvGuard()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char *FName;
    bool FHad;
    QByteArray FOld;
};

QByteArray ReadBytes(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBackupFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Backups belong to the user: the user's data folder, or the folder the settings name,
    // never the program's folder (a build tree, or a system folder the package leaves behind).
    void userDataFolder()
    {
        TEnvGuard env("TALMERO_BACKUP_DIR", QByteArray());
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(BackupDirName(), QDir(appData).filePath(u"backups"_s));
        QCOMPARE(BackupDirName(u"  /srv/sicherung/ "_s), u"/srv/sicherung"_s);
        QVERIFY(!BackupDirName().startsWith(QCoreApplication::applicationDirPath() + u'/'));
    }

    void redirectedByEnvironment()
    {
        TTempFolder temp;
        const QString target = temp.FilePath(u"elsewhere/backups"_s);
        {
            TEnvGuard env("TALMERO_BACKUP_DIR", QFile::encodeName(target + u"/"_s));
            QCOMPARE(BackupDirName(), QDir::cleanPath(target));
            QCOMPARE(BackupDirName(u"/srv/sicherung"_s), QDir::cleanPath(target)); // the variable wins
        }
        // Without the variable, a program standing in a folder of its own: the user's data
        // folder (here redirected), nothing created beside the program.
        TTempFolder program;
        TTempFolder data;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"TALMERO_BACKUP_DIR"_s);
#ifdef Q_OS_WIN
        // The user's roaming application data (a known folder that no variable redirects).
        const QString userData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        QVERIFY(!userData.isEmpty());
#else
        environment.insert(u"XDG_DATA_HOME"_s, data.Path());
        const QString userData = data.Path();
#endif
        QString error;
        const QMap<QString, QString> probed = RunPathProbe(program, environment, &error);
        QVERIFY2(probed.contains(u"backups"_s), qPrintable(error));
        const QString folder = probed.value(u"backups"_s);
        QVERIFY2(folder.startsWith(userData + u'/') && folder.endsWith(u"/backups"_s), qPrintable(folder));
        QVERIFY(!QFileInfo::exists(program.FilePath(u"backups"_s)));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
        QTest::newRow("address") << u"10.0.0.1"_s << 22 << t << u"10.0.0.1_22_20240305-070809.cfg"_s;
        // Two stacks behind one address differ in their SSH port.
        QTest::newRow("second stack behind the address") << u"10.0.0.1"_s << 2222 << t
                                                         << u"10.0.0.1_2222_20240305-070809.cfg"_s;
        QTest::newRow("host trimmed") << u"  sw-core-1 "_s << 22 << t << u"sw-core-1_22_20240305-070809.cfg"_s;
        QTest::newRow("late evening, 24-hour clock")
            << u"sw"_s << 22 << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)) << u"sw_22_20231231-235958.cfg"_s;
        // Characters Windows refuses in file names are replaced on every platform.
        QTest::newRow("IPv6 address") << u"fe80::1"_s << 22 << t << u"fe80__1_22_20240305-070809.cfg"_s;
        QTest::newRow("IPv6 with scope") << u" 2001:db8::5%eth0 "_s << 22 << t
                                         << u"2001_db8__5%eth0_22_20240305-070809.cfg"_s;
        QTest::newRow("separators and wildcards")
            << u"a/b\\c*d?e\"f<g>h|i"_s << 22 << t << u"a_b_c_d_e_f_g_h_i_22_20240305-070809.cfg"_s;
        QTest::newRow("control character") << u"sw\t1"_s << 22 << t << u"sw_1_22_20240305-070809.cfg"_s;
    }
    void fileName()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(BackupFileName(u"/srv/backups"_s, host, port, time), u"/srv/backups/"_s + name);
    }

    // A backup never replaces another: the same name in the same second gets a number, an
    // existing file keeps its bytes, and no temporary file is left.
    void neverReplaces()
    {
        TTempFolder temp;
        const QString file = BackupFileName(temp.FilePath(u"b"_s), u"10.0.0.1"_s, 22, QDateTime::currentDateTime());
        QCOMPARE(WriteNewBackupFile(file, u"erster"_s), file);
        const QString second = WriteNewBackupFile(file, u"zweiter"_s);
        QCOMPARE(second, file.chopped(4) + u"-2.cfg"_s);
        QCOMPARE(WriteNewBackupFile(file, u"dritter"_s), file.chopped(4) + u"-3.cfg"_s);
        QCOMPARE(ReadBytes(file), Bom + "erster");
        QCOMPARE(ReadBytes(second), Bom + "zweiter");
        QCOMPARE(QDir(temp.FilePath(u"b"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
#ifndef Q_OS_WIN // on Windows the file has the rights of the user's folder it lies in
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(second).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
#endif
    }

    // UTF-8 with a byte-order mark and CR LF line ends, whatever line ends came in.
    void fileContent_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("line feeds") << u"ver 08.0.95\n!\nend"_s << QByteArray("ver 08.0.95\r\n!\r\nend");
        QTest::newRow("already CR LF") << u"vlan 1\r\n!\r\n"_s << QByteArray("vlan 1\r\n!\r\n");
        QTest::newRow("non-ASCII names") << u" port-name Büro 1\n"_s << QByteArray(" port-name B\xC3\xBCro 1\r\n");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void fileContent()
    {
        QFETCH(QString, config);
        QFETCH(QByteArray, bytes);
        TTempFolder temp;
        const QString file = BackupFileName(temp.FilePath(u"new/backups"_s), u"sw"_s, 22, QDateTime::currentDateTime());
        WriteBackupFile(file, config); // the missing folders are created
        QCOMPARE(ReadBytes(file), Bom + bytes);
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
#ifndef Q_OS_WIN // on Windows the file has the rights of the user's folder it lies in
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600)); // only the user may read a whole configuration
#endif
    }

    void unwritableFolderRaises()
    {
        TTempFolder temp;
        QVERIFY(!temp.WriteFile(u"blocked"_s, u"x"_s).isEmpty());
        const QString file = temp.FilePath(u"blocked/sw_20240305-070809.cfg"_s);
        try {
            WriteBackupFile(file, u"vlan 1"_s);
            QFAIL("no error raised");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().startsWith(u"Datei \"%1\" kann nicht geschrieben werden: "_s.arg(QDir::toNativeSeparators(file))),
                     qPrintable(e.Message()));
        }
        QVERIFY(!QFile::exists(file));
    }
};

TALMERO_TEST(TestBackupFolder)
#include "tst_backupfolder.moc"
