// Saving replaces the site file in one step: a save broken off at any point, or a process
// killed while saving, leaves the old or the new complete file. Also the failure messages.
#include "core/errors.h"
#include "sites/sitefile.h"
#include "sites/sitetempfiles.h"
#include "testregistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Each test builds sites with MakeSite, saves them into a fresh QTemporaryDir, disturbs a save and
// then reads the file back. StoredVersion turns whatever is on disk into one string, so a single
// comparison tells the old version, the new one and damage apart. Disturbances come from a step
// hook that throws or deletes the temporary file, from SIGKILL on a forked child, from obstacles
// in the folder and from a second process saving the same file. The hook is shared state within
// the process, so it has to be emptied before a save that should run undisturbed.
struct EBrokenOff {};

// A site whose configuration text is large enough that writing it takes a while; Tag tells versions apart.
std::unique_ptr<TSite> MakeSite(const QString &Tag, qsizetype TextSize)
{
    auto site = std::make_unique<TSite>();
    site->Name = Tag;
    TSiteStack *s = site->AddStack(u"Kern"_s);
    QString text;
    text.reserve(TextSize);
    // Whole entries are appended until the size is reached, so the text may overshoot TextSize but
    // ends with a line break whenever TextSize is above zero. StoredVersion relies on that ending.
    while (text.size() < TextSize)
        text += u"vlan %1 name Büro-%2 by port\n untagged ethe 1/1/1 to 1/1/24\n"_s.arg(text.size() % 4000).arg(Tag);
    s->ConfigText = text;
    return site;
}

// The name of the site stored in File, "<missing>" or "<broken: message>".
QString StoredVersion(const QString &File)
{
    if (!QFile::exists(File))
        return u"<missing>"_s;
    try {
        const auto site = TSite::LoadFromFile(File);
        // A file can parse and still lack content, so this also asks for the single stack of
        // MakeSite and the closing line break of its text. A text cut inside an entry gives
        // "<incomplete>" instead of the site's name.
        if (site->Stacks.size() != 1 || !site->Stacks.front()->ConfigText.endsWith(u'\n'))
            return u"<incomplete>"_s;
        return site->Name;
    } catch (const EKelmarError &e) {
        return u"<broken: "_s + e.Message() + u'>';
    }
}

// A failed QVERIFY or QCOMPARE returns from the test function early. Clearing the hook in the
// destructor keeps it from acting on the saves of later tests.
struct HookGuard {
    ~HookGuard() { SetSaveStepHook({}); }
};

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
        // Here the exception comes after the exchange, so the new version is expected on disk
        // although SaveToFile threw.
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
        // EBrokenOff is separate from the program's own exceptions, and the check below demands
        // that it passes through SaveToFile unchanged.
        SetSaveStepHook([step](TSaveStep reached, const QString &) {
            if (reached == step)
                throw EBrokenOff{};
        });
        QVERIFY_THROWS_EXCEPTION(EBrokenOff, next->SaveToFile(file));
        // Without this the repairing save further down would be broken off at the same step again.
        SetSaveStepHook({});
        QCOMPARE(StoredVersion(file), stored);
        // The site takes over the file name only when a save runs to its end. This holds for the
        // "replaced" row too, where the file is already new.
        QCOMPARE(next->FileName, QString());
        // The next save repairs everything left behind.
        next->SaveToFile(file);
        QCOMPARE(StoredVersion(file), u"neu"_s);
        QCOMPARE(SiteTempFiles(file), QStringList());
    }

    void killedWhileSaving()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        auto first = MakeSite(u"v0"_s, 1500000);
        first->SaveToFile(file);
        // Built before forking: the child only saves.
        auto a = MakeSite(u"a"_s, 1500000);
        auto b = MakeSite(u"b"_s, 1700000);
        // The fixed seed repeats the same series of delays in every run, but which step a kill
        // hits still depends on the speed of the machine.
        QRandomGenerator rng(4711);
        int tempLeft = 0;
        QStringList seen;
        for (int round = 0; round < 40; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            // The child must never return from this function: it would run the rest of the tests a
            // second time, and its copy of dir would delete the folder the parent is using. So it
            // leaves only by the signal or by _exit, which skips destructors.
            if (child == 0) {
                // Saves one version after another until it is killed.
                for (int i = 0;; ++i) {
                    try {
                        (i % 2 ? b : a)->SaveToFile(file);
                    } catch (...) {
                        _exit(3);
                    }
                }
            }
            // The delay lies between 0 and 299999 microseconds, so a kill can come before the
            // first save is done or several saves later.
            QThread::usleep(rng.bounded(300000));
            QCOMPARE(::kill(child, SIGKILL), 0);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            // A child that left with _exit(3) after a failed save is still there to be signalled
            // until it is reaped, so kill succeeds for it as well. Only the wait status shows that
            // the save had failed.
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the saving child ended on its own");
            if (!SiteTempFiles(file).isEmpty())
                ++tempLeft;
            const QString version = StoredVersion(file);
            // The file is not reset between rounds. "v0" is accepted because early kills may come
            // before any child has replaced it.
            QVERIFY2(version == u"v0" || version == u"a" || version == u"b", qPrintable(version));
            seen << version;
        }
        qInfo("killed 40 saves; %d left a .tmp file behind; stored versions: %s", tempLeft,
              qPrintable(seen.join(u' ')));
        // Some kills must have hit a save in the middle, or the test proved nothing.
        QVERIFY(tempLeft > 0);
        QVERIFY(seen.contains(u"a"_s) || seen.contains(u"b"_s));
    }

    void targetCannotBeReplaced()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Büro.kmsite"_s);
        QVERIFY(QDir().mkpath(file + u"/inhalt"_s)); // a non-empty folder in the way
        auto site = MakeSite(u"x"_s, 100);
        // QFAIL returns from the function rather than reaching the handler, so a save that wrongly
        // succeeds is reported as such.
        try {
            site->SaveToFile(file);
            QFAIL("saved over a folder");
        } catch (const ESiteError &e) {
            QCOMPARE(e.Message(), u"Die Standort-Datei \"%1\" kann nicht ersetzt werden (geöffnet?)."_s.arg(file));
        }
        QCOMPARE(SiteTempFiles(file).size(), 1);
        QCOMPARE(site->FileName, QString());
    }

    void renameFails()
    {
        HookGuard guard;
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        MakeSite(u"alt"_s, 100)->SaveToFile(file);
        auto site = MakeSite(u"neu"_s, 100);
        // A name set beforehand shows that a failed save keeps the previous value, which an empty
        // name could not tell from one that was cleared.
        site->FileName = u"vorher"_s;
        // Removing the finished temporary file just before the exchange leaves the rename without
        // a source, which gives ENOENT.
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

    // A site without a file name is refused before anything is written (no temporary file in
    // the working folder).
    void emptyFileNameWritesNothing()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // The working folder becomes an empty one, so a file written under a relative name would
        // show up in the listing below.
        QVERIFY(QDir::setCurrent(dir.path()));
        auto site = MakeSite(u"neu"_s, 100);
        try {
            site->SaveToFile(QString());
            QFAIL("saved without a name");
        } catch (const ESiteError &e) {
            QCOMPARE(e.Message(), u"Die Standort-Datei \"\" kann nicht geschrieben werden: %1"_s.arg(QString::fromLocal8Bit(strerror(ENOENT))));
        }
        // Hidden files are listed too, because an empty name followed by ".tmp" would begin with a
        // dot.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // The folder is restored before the comparison, since a failing QCOMPARE returns at once
        // and later tests would start in a deleted folder.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(left, QStringList());
    }

    void temporaryFileCannotBeWritten()
    {
        QTemporaryDir dir;
        // A name that still fits the folder, while the longer temporary name does not.
        const QString file = dir.filePath(QString(240, u'x') + u".kmsite"_s);
        {
            // The old version is written directly, as SaveToFile cannot work with this name. The
            // inner block closes the file before it is read.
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
        // The leftover is far larger than the new site, so a file that still carried its old tail
        // would fail here.
        QVERIFY(QFileInfo(file).size() < 5000000);
    }

    // Leftovers of other processes are removed once nobody can still be writing them; a
    // save of another program in progress keeps its file. Other sites' files stay.
    void leftoversOfOtherSaves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        QTest::newRow("other process, fresh") << u"site.kmsite.0000abcd-1-0123456789abcdef.tmp"_s << 5 << false;
        QTest::newRow("other process, stale") << u"site.kmsite.0000abcd-1-0123456789abcdef.tmp"_s << 3600 << true;
        // The fixed name carries no process part and is expected to go even when only 5 seconds
        // old, unlike the fresh file in the first row.
        QTest::newRow("old fixed name, fresh") << u"site.kmsite.tmp"_s << 5 << true;
        QTest::newRow("another site's, stale") << u"other.kmsite.0000abcd-1-0123456789abcdef.tmp"_s << 3600 << false;
        QTest::newRow("not a temporary name") << u"site.kmsite.0000abcd-1-xyz.tmp"_s << 3600 << false;
    }
    void leftoversOfOtherSaves()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"site.kmsite"_s);
        const QString other = dir.filePath(name);
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            // The byte has to reach the file before its time is set back. Written only on closing,
            // it would set the modification time to now and make a stale file look fresh.
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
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
            // The number of failed saves, at most 30, fits into an exit status, so 0 tells the
            // parent that all of the child's saves succeeded.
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
            // After the parent's own save "v0" must be gone, while "b" is possible because the
            // child may have saved in between.
            const QString version = StoredVersion(file);
            QVERIFY2(version == u"a" || version == u"b", qPrintable(version));
        }
        int status = 0;
        // Waiting comes before the final checks: a child still saving could have a temporary file
        // in the folder, and the failure counts are compared only once it is reaped.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(failed, 0);
        QCOMPARE(SiteTempFiles(file), QStringList());
    }
};

KELMAR_TEST(TestAtomicSave)
#include "tst_atomicsave.moc"
