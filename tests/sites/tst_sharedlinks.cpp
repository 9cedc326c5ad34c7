// Symbolic links someone put into the shared site folder: the change record, its lock, its
// folder and the site file's lock refuse them with a message naming the link and leave
// what they point to untouched; the site file itself is replaced as before (the link goes,
// its target stays as it was).
#include "core/nofollowfile.h"
#include "sites/changerecord.h"
#include "sites/sitemerge.h"
#include "sites/sitemodel.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

QByteArray ReadAll(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString &FileName, const QByteArray &Data)
{
    QFile f(FileName);
    return f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size();
}

TChangeRecord Record()
{
    TChangeRecord r;
    r.Id = NewId();
    r.Time = EncodeDateTime(2026, 5, 1, 8, 0, 0, 0);
    r.StackName = u"Kern"_s;
    r.Commands = {u"vlan 10 by port"_s};
    r.Result = TChangeResult::Saved;
    return r;
}

} // namespace

class TestSharedLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Where the link sits: the record file (to a file of someone's, or to nowhere), its lock,
    // the record folder.
    void changeRecordRefusesLinks_data()
    {
        QTest::addColumn<QString>("link");   // relative to the site folder
        QTest::addColumn<bool>("toFolder");  // the link points to a folder (else to a file)
        QTest::addColumn<bool>("dangling");  // the target does not exist
        QTest::newRow("record file to a file") << u"Verlauf/site.kmhistory"_s << false << false;
        QTest::newRow("record file to nowhere") << u"Verlauf/site.kmhistory"_s << false << true;
        QTest::newRow("lock file to a file") << u"Verlauf/site.kmhistory.lock"_s << false << false;
        QTest::newRow("lock file to nowhere") << u"Verlauf/site.kmhistory.lock"_s << false << true;
        QTest::newRow("record folder") << u"Verlauf"_s << true << false;
    }
    void changeRecordRefusesLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, toFolder);
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        const QString sites = dir.filePath(u"Standorte"_s);
        const QString elsewhere = dir.filePath(u"anderswo"_s);
        QVERIFY(QDir().mkpath(sites + u"/Verlauf"_s) && QDir().mkpath(elsewhere));
        const QString target = toFolder ? elsewhere : QDir(elsewhere).filePath(u"ziel.txt"_s);
        const QByteArray before = "fremde Daten\n";
        if (!toFolder && !dangling)
            QVERIFY(WriteAll(target, before));
        const QString linkPath = QDir(sites).filePath(link);
        if (toFolder)
            QVERIFY(QDir(sites + u"/Verlauf"_s).removeRecursively());
        QVERIFY(QFile::link(target, linkPath));

        const QString record = ChangeRecordFileName(QDir(sites).filePath(u"Labor.kmsite"_s), u"site"_s);
        try {
            AppendChangeRecord(record, Record());
            QFAIL("appended through a link");
        } catch (const EFileError &e) {
            QVERIFY2(e.Message().contains(u"symbolische Verknüpfung"_s), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QDir::toNativeSeparators(linkPath)), qPrintable(e.Message()));
        }
        QVERIFY(IsSymbolicLink(linkPath)); // left as found
        if (toFolder)
            QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        else if (dangling)
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(ReadAll(target), before);
    }

    void linkedRecordNotRead()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"Verlauf"_s)));
        const QString record = ChangeRecordFileName(dir.filePath(u"Labor.kmsite"_s), u"site"_s);
        const QString target = dir.filePath(u"ziel.kmhistory"_s);
        AppendChangeRecord(target, Record());
        QVERIFY(QFile::link(target, record));
        QVERIFY_THROWS_EXCEPTION(EFileError, LoadChangeRecords(record));
        QCOMPARE(LoadChangeRecords(target).size(), 1);
    }

    // A named pipe in the record's place holds no append.
    void recordNoPlainFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"Verlauf"_s)));
        const QString record = ChangeRecordFileName(dir.filePath(u"Labor.kmsite"_s), u"site"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(EFileError, AppendChangeRecord(record, Record()));
    }

    void recordAppendsToPlainFile()
    {
        QTemporaryDir dir;
        const QString record = ChangeRecordFileName(dir.filePath(u"Labor.kmsite"_s), u"site"_s);
        AppendChangeRecord(record, Record());
        AppendChangeRecord(record, Record());
        QCOMPARE(LoadChangeRecords(record).size(), 2);
    }

    void siteLockRefusesLink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"ziel.txt"_s);
        QVERIFY(WriteAll(target, "fremd"));
        TSite site;
        site.Name = u"Labor"_s;
        site.FileName = dir.filePath(u"Labor.kmsite"_s);
        QVERIFY(QFile::link(target, site.FileName + u".lock"_s));
        try {
            SaveSiteChecked(site, {});
            QFAIL("saved under a linked lock");
        } catch (const ESiteError &e) {
            QVERIFY2(e.Message().contains(u"symbolische Verknüpfung"_s), qPrintable(e.Message()));
        }
        QCOMPARE(ReadAll(target), QByteArray("fremd"));
        QVERIFY(!QFileInfo::exists(site.FileName) || IsSymbolicLink(site.FileName));
    }

    // A folder in the lock's place is named at once, not waited for at every save.
    void siteLockThatIsAFolder()
    {
        QTemporaryDir dir;
        TSite site;
        site.Name = u"Labor"_s;
        site.FileName = dir.filePath(u"Labor.kmsite"_s);
        QVERIFY(QDir().mkpath(site.FileName + u".lock"_s));
        try {
            SaveSiteChecked(site, {});
            QFAIL("saved beside a folder in the lock's place");
        } catch (const ESiteError &e) {
            QVERIFY2(e.Message().contains(u"steht ein Ordner"_s), qPrintable(e.Message()));
        }
        QVERIFY(!QFileInfo::exists(site.FileName));
    }

    // The site file keeps its behaviour: a link in its place is replaced, the target stays.
    void siteFileLinkReplaced()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"ziel.kmsite"_s);
        QVERIFY(WriteAll(target, "fremd"));
        TSite site;
        site.Name = u"Labor"_s;
        site.FileName = dir.filePath(u"Labor.kmsite"_s);
        QVERIFY(QFile::link(target, site.FileName));
        SaveSiteChecked(site, {});
        QVERIFY(!IsSymbolicLink(site.FileName));
        QCOMPARE(ReadAll(target), QByteArray("fremd"));
        QCOMPARE(TSite::LoadFromFile(site.FileName)->Name, u"Labor"_s);
    }
};

TALMERO_TEST(TestSharedLinks)
#include "tst_sharedlinks.moc"
