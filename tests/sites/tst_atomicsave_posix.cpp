// Saving replaces the site file in one step: a save broken off at any point, or a process
// killed while saving, leaves the old or the new complete file. Also the failure messages.
#include "core/errors.h"
#include "savesite.h"
#include "sites/sitefile.h"
#include "sites/sitetempfiles.h"
#include "testregistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

struct EBrokenOff {};

// The name of the site stored in File, "<missing>" or "<broken: message>".
QString StoredVersion(const QString &File)
{
    if (!QFile::exists(File))
        return u"<missing>"_s;
    try {
        const auto site = TSite::LoadFromFile(File);
        if (site->Stacks.size() != 1 || !site->Stacks.front()->ConfigText.endsWith(u'\n'))
            return u"<incomplete>"_s;
        return site->Name;
    } catch (const EKelmarError &e) {
        return u"<broken: "_s + e.Message() + u'>';
    }
}

struct HookGuard {
    ~HookGuard() { SetSaveStepHook({}); }
};

// The id of a process of this machine that has ended (and been reaped).
pid_t EndedProcess()
{
    char program[] = "/bin/true";
    char *argv[] = {program, nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

class TestAtomicSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brokenOffAtEveryStep_data()
    {
        QTest::addColumn<TSaveStep>("step");
        QTest::addColumn<QString>("stored");
        QTest::newRow("temp file opened") << TSaveStep::TempOpened << u"alt"_s;
        QTest::newRow("half written") << TSaveStep::TempHalf << u"alt"_s;
        QTest::newRow("written, not synced") << TSaveStep::TempWritten << u"alt"_s;
        QTest::newRow("synced, not replaced") << TSaveStep::TempSynced << u"alt"_s;
        QTest::newRow("replaced") << TSaveStep::Replaced << u"neu"_s;
    }
    void brokenOffAtEveryStep()
    {
        QFETCH(TSaveStep, step);
        QFETCH(QString, stored);
        HookGuard guard;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        MakeSite(u"alt"_s, 200000)->SaveToFile(file);
        auto next = MakeSite(u"neu"_s, 300000);
        SetSaveStepHook([step](TSaveStep reached, const QString &) {
            if (reached == step)
                throw EBrokenOff{};
        });
        QVERIFY_THROWS_EXCEPTION(EBrokenOff, next->SaveToFile(file));
        SetSaveStepHook({});
        QCOMPARE(StoredVersion(file), stored);
        QCOMPARE(next->FileName, QString());
        // The next save repairs everything left behind.
        next->SaveToFile(file);
        QCOMPARE(StoredVersion(file), u"neu"_s);
        QCOMPARE(SiteTempFiles(file), QStringList());
    }

    // A separate process saves and is killed (SIGKILL, no clean-up of any kind) at each step
    // of the save: the file holds the old or the new complete version, and the next save
    // repairs what the killed one left behind.
    void killedWhileSaving_data()
    {
        QTest::addColumn<TSaveStep>("step");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("tempLeft");
        QTest::newRow("temp file opened") << TSaveStep::TempOpened << u"v0"_s << true;
        QTest::newRow("half written") << TSaveStep::TempHalf << u"v0"_s << true;
        QTest::newRow("written, not synced") << TSaveStep::TempWritten << u"v0"_s << true;
        QTest::newRow("synced, not replaced") << TSaveStep::TempSynced << u"v0"_s << true;
        QTest::newRow("replaced") << TSaveStep::Replaced << u"a"_s << false;
    }
    void killedWhileSaving()
    {
        QFETCH(TSaveStep, step);
        QFETCH(QString, stored);
        QFETCH(bool, tempLeft);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        MakeSite(u"v0"_s, 300000)->SaveToFile(file);

        QByteArray program(TALMERO_SAVE_CHILD);
        QList<QByteArray> args{program, QFile::encodeName(file), "a", "400000", QByteArray::number(int(step))};
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        QCOMPARE(::posix_spawn(&child, program.constData(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 qPrintable(u"the saving child was not killed at the step; exit code %1"_s.arg(WEXITSTATUS(status))));

        QCOMPARE(StoredVersion(file), stored);
        QCOMPARE(!SiteTempFiles(file).isEmpty(), tempLeft);
        auto next = MakeSite(u"b"_s, 300000);
        next->SaveToFile(file);
        QCOMPARE(StoredVersion(file), u"b"_s);
        QCOMPARE(SiteTempFiles(file), QStringList()); // the killed process's file went at once
    }

    void targetCannotBeReplaced()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Büro.kmsite"_s);
        QVERIFY(QDir().mkpath(file + u"/inhalt"_s)); // a non-empty folder in the way
        auto site = MakeSite(u"x"_s, 100);
        try {
            site->SaveToFile(file);
            QFAIL("saved over a folder");
        } catch (const ESiteError &e) {
            QCOMPARE(e.Message(), u"Die Standort-Datei \"%1\" kann nicht ersetzt werden (geöffnet?)."_s.arg(file));
        }
        QCOMPARE(SiteTempFiles(file), QStringList()); // the temporary file that found no place is gone
        QCOMPARE(site->FileName, QString());
    }

    void renameFails()
    {
        HookGuard guard;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        MakeSite(u"alt"_s, 100)->SaveToFile(file);
        auto site = MakeSite(u"neu"_s, 100);
        site->FileName = u"vorher"_s;
        SetSaveStepHook([](TSaveStep reached, const QString &temp) {
            if (reached == TSaveStep::TempSynced)
                QFile::remove(temp);
        });
        try {
            site->SaveToFile(file);
            QFAIL("saved without a temporary file");
        } catch (const ESiteError &e) {
            QCOMPARE(e.Message(), u"Die Standort-Datei \"%1\" kann nicht geschrieben werden: %2"_s.arg(file, QString::fromLocal8Bit(strerror(ENOENT))));
        }
        QCOMPARE(site->FileName, u"vorher"_s);
        QCOMPARE(StoredVersion(file), u"alt"_s);
    }

    void temporaryFileCannotBeWritten()
    {
        QTemporaryDir dir;
        // A name that still fits the folder, while the longer temporary name does not.
        const QString file = dir.filePath(QString(240, u'x') + u".kmsite"_s);
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(SiteToJson(*MakeSite(u"alt"_s, 100), 0));
        }
        auto site = MakeSite(u"neu"_s, 100);
        QVERIFY_THROWS_EXCEPTION(EFileError, site->SaveToFile(file));
        QCOMPARE(StoredVersion(file), u"alt"_s);
        QCOMPARE(site->FileName, QString());
    }

    void staleTemporaryFileIsOverwritten()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"neu/tief/site.kmsite"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"neu/tief"_s)));
        QFile stale(file + u".tmp"_s); // the fixed name of older versions
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(5000000, 'x'));
        stale.close();
        auto site = MakeSite(u"neu"_s, 100);
        site->SaveToFile(file);
        QCOMPARE(site->FileName, file);
        QCOMPARE(StoredVersion(file), u"neu"_s);
        QVERIFY(!QFile::exists(file + u".tmp"_s));
        QVERIFY(QFileInfo(file).size() < 5000000);
    }

    // Leftovers of other processes are removed once nobody can still be writing them: at
    // once when the process was one of this machine's and has ended, else when stale; a
    // save of another program in progress keeps its file. Other sites' files stay. Files
    // of other machines are listed for the log. ("HERE": this machine; "ENDED": a process
    // of it that has ended; "INIT": one that runs.)
    void leftoversOfOtherSaves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("other machine, fresh") << u"site.kmsite.0000abcd-1-0123456789abcdef.tmp"_s << 5 << false << true;
        QTest::newRow("other machine, stale") << u"site.kmsite.0000abcd-1-0123456789abcdef.tmp"_s << 3600 << true << true;
        QTest::newRow("this machine, process ended, fresh")
            << u"site.kmsite.HERE-ENDED-0123456789abcdef.tmp"_s << 5 << true << false;
        QTest::newRow("this machine, process runs, fresh")
            << u"site.kmsite.HERE-INIT-0123456789abcdef.tmp"_s << 5 << false << false;
        QTest::newRow("this machine, process runs, stale")
            << u"site.kmsite.HERE-INIT-0123456789abcdef.tmp"_s << 3600 << true << false;
        QTest::newRow("old fixed name, fresh") << u"site.kmsite.tmp"_s << 5 << true << false;
        QTest::newRow("another site's, stale") << u"other.kmsite.0000abcd-1-0123456789abcdef.tmp"_s << 3600 << false << true;
        QTest::newRow("another site's, this machine, ended")
            << u"other.kmsite.HERE-ENDED-0123456789abcdef.tmp"_s << 5 << false << false;
        QTest::newRow("not a temporary name") << u"site.kmsite.0000abcd-1-xyz.tmp"_s << 3600 << false << false;
    }
    void leftoversOfOtherSaves()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        QFETCH(bool, foreign);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        // This machine's tag as the program's own temporary names carry it.
        const QString here = NewSiteTempName(file).mid(file.size() + 1).section(u'-', 0, 0);
        QVERIFY(here != u"0000abcd"_s);
        name.replace(u"HERE"_s, here).replace(u"INIT"_s, u"1"_s).replace(u"ENDED"_s, QString::number(EndedProcess()));
        const QString other = dir.filePath(name);
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
        QCOMPARE(ForeignSiteTemps(dir.path()).Files, foreign ? QStringList{other} : QStringList());
        MakeSite(u"neu"_s, 100)->SaveToFile(file);
        QCOMPARE(StoredVersion(file), u"neu"_s);
        QCOMPARE(QFile::exists(other), !removed);
    }

    // Two programs saving one shared site at the same time: every save completes, and the
    // file always holds one of the versions whole.
    void twoProgramsSaveOneSite()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        MakeSite(u"v0"_s, 1000)->SaveToFile(file);
        auto a = MakeSite(u"a"_s, 300000);
        auto b = MakeSite(u"b"_s, 300000);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int failed = 0;
            for (int i = 0; i < 30; ++i) {
                try {
                    b->SaveToFile(file);
                } catch (...) {
                    ++failed;
                }
            }
            _exit(failed);
        }
        int failed = 0;
        for (int i = 0; i < 30; ++i) {
            try {
                a->SaveToFile(file);
            } catch (const EKelmarError &e) {
                qWarning("%s", qPrintable(e.Message()));
                ++failed;
            }
            const QString version = StoredVersion(file);
            QVERIFY2(version == u"a" || version == u"b", qPrintable(version));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(failed, 0);
        QCOMPARE(SiteTempFiles(file), QStringList());
    }
};

TALMERO_TEST(TestAtomicSave)
#include "tst_atomicsave_posix.moc"
