// Where configuration backups go, how they are named, and their bytes on disk.
#include "core/errors.h"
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

    void besideProgramWhenWritable()
    {
        TTempFolder program;
        QVERIFY(program.IsValid());
        const QString dir = BackupDirFor(program.Path());
        QCOMPARE(dir, QDir(program.Path()).filePath(u"backups"_s));
        QVERIFY(QFileInfo(dir).isDir());
        // The write test leaves nothing behind.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // "backups" cannot be created beside the program (a file of that name blocks it, which
    // holds even for a superuser): the user's application-data folder is used.
    void applicationDataWhenBlocked()
    {
        TTempFolder program;
        QVERIFY(!program.WriteFile(u"backups"_s, u"not a folder"_s).isEmpty());
        const QString expected =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(u"backups"_s);
        QCOMPARE(BackupDirFor(program.Path()), expected);
        QVERIFY(QFileInfo(program.FilePath(u"backups"_s)).isFile());
    }

    void redirectedByEnvironment()
    {
        TTempFolder temp;
        const QString target = temp.FilePath(u"elsewhere/backups"_s);
        {
            TEnvGuard env("KELMAR_BACKUP_DIR", QFile::encodeName(target + u"/"_s));
            QCOMPARE(BackupDirName(), QDir::cleanPath(target));
        }
        TEnvGuard env("KELMAR_BACKUP_DIR", QByteArray());
        QCOMPARE(BackupDirName(), BackupDirFor(QCoreApplication::applicationDirPath()));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
        QTest::newRow("address") << u"10.0.0.1"_s << t << u"10.0.0.1_20240305-070809.cfg"_s;
        QTest::newRow("host trimmed") << u"  sw-core-1 "_s << t << u"sw-core-1_20240305-070809.cfg"_s;
        QTest::newRow("late evening, 24-hour clock")
            << u"sw"_s << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)) << u"sw_20231231-235958.cfg"_s;
        // Characters Windows refuses in file names are replaced on every platform.
        QTest::newRow("IPv6 address") << u"fe80::1"_s << t << u"fe80__1_20240305-070809.cfg"_s;
        QTest::newRow("IPv6 with scope") << u" 2001:db8::5%eth0 "_s << t << u"2001_db8__5%eth0_20240305-070809.cfg"_s;
        QTest::newRow("separators and wildcards")
            << u"a/b\\c*d?e\"f<g>h|i"_s << t << u"a_b_c_d_e_f_g_h_i_20240305-070809.cfg"_s;
        QTest::newRow("control character") << u"sw\t1"_s << t << u"sw_1_20240305-070809.cfg"_s;
    }
    void fileName()
    {
        QFETCH(QString, host);
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(BackupFileName(u"/srv/backups"_s, host, time), u"/srv/backups/"_s + name);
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
        const QString file = BackupFileName(temp.FilePath(u"new/backups"_s), u"sw"_s, QDateTime::currentDateTime());
        WriteBackupFile(file, config); // the missing folders are created
        QCOMPARE(ReadBytes(file), Bom + bytes);
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600)); // only the user may read a whole configuration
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
            QVERIFY2(e.Message().startsWith(u"Datei \"%1\" kann nicht geschrieben werden: "_s.arg(file)),
                     qPrintable(e.Message()));
        }
        QVERIFY(!QFile::exists(file));
    }
};

KELMAR_TEST(TestBackupFolder)
#include "tst_backupfolder.moc"
