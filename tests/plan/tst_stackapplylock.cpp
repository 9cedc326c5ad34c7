// The per-stack apply lock beside the site file: one holder at a time, the refusal naming who
// holds it since when, and the takeover of a lock left behind: at once when its process on
// this machine is gone, after StackApplyLockStaleMs without renewal when it is another
// machine's.
#include "sites/datetime.h"
#include "sites/stackapplylock.h"
#include "sites/workstation.h"
#include "testregistry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Writes a lock file as QLockFile does (pid, program, host, and this machine's ids when
// Host is this one) and a holder note, both dated AgeMs back.
void ForgeLock(const QString &SiteFile, const QString &StackId, qint64 Pid, const QString &Host, qint64 AgeMs)
{
    const QString lock = StackApplyLockFileName(SiteFile, StackId);
    QByteArray data = QByteArray::number(Pid) + "\ntalmero-cli\n" + Host.toUtf8() + '\n';
    if (Host == QSysInfo::machineHostName())
        data += QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(-AgeMs);
    for (const auto &[file, text] : {std::pair{lock, data},
                                     std::pair{lock + u".holder"_s,
                                               "kollegin\n" + Host.toUtf8() + '\n'
                                                   + QByteArray::number(QDateTimeToDateTime(when.toLocalTime()), 'f', 8)
                                                   + '\n'}}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        QVERIFY(f.flush()); // written before it is dated back
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
}

// The message of the refusal of Take; empty when it took the lock.
QString TakeRefusal(const QString &SiteFile, const QString &StackId, std::unique_ptr<TStackApplyLock> *Held = nullptr)
{
    try {
        auto lock = TStackApplyLock::Take(SiteFile, StackId, u"Core"_s);
        if (Held)
            *Held = std::move(lock);
    } catch (const EStackBusy &e) {
        return e.Message();
    }
    return {};
}

} // namespace

class TestStackApplyLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A second apply is refused with this user, this machine and the time the first began;
    // after the release the lock can be taken again and names nobody.
    void oneHolderAtATime()
    {
        QTemporaryDir folder;
        const QString site = folder.filePath(u"Labor.kmsite"_s);
        const TDateTime before = NowDateTime();
        auto first = TStackApplyLock::Take(site, u"s1"_s, u"Core"_s);
        const TStackLockHolder holder = TStackApplyLock::HolderOf(site, u"s1"_s);
        QCOMPARE(holder.User, CurrentUserName());
        QCOMPARE(holder.Machine, CurrentMachineName());
        // The note keeps the time to about a millisecond, rounded either way.
        const double millisecond = 1.0 / 86400 / 1000;
        QVERIFY(holder.Since >= before - millisecond && holder.Since <= NowDateTime() + millisecond);
        const QString expected = u"Stack \"Core\" wird gerade von %1 auf %2 geändert (seit %3)."_s.arg(
            CurrentUserName(), CurrentMachineName(),
            DateTimeToQDateTime(holder.Since).toString(u"dd.MM.yyyy hh:mm:ss"_s));
        QCOMPARE(TakeRefusal(site, u"s1"_s), expected);
        QCOMPARE(TakeRefusal(site, u"s2"_s), QString()); // another stack of the site is free

        first.reset();
        QVERIFY(!QFile::exists(StackApplyLockFileName(site, u"s1"_s)));
        QCOMPARE(TStackApplyLock::HolderOf(site, u"s1"_s).Machine, QString());
        std::unique_ptr<TStackApplyLock> again;
        QCOMPARE(TakeRefusal(site, u"s1"_s, &again), QString());
        QVERIFY(again);
    }

    // A held lock is renewed: its time moves on while it is held, so that another machine
    // never takes over a long apply.
    void heldLockIsRenewed()
    {
        QTemporaryDir folder;
        const QString site = folder.filePath(u"Labor.kmsite"_s);
        auto held = TStackApplyLock::Take(site, u"s1"_s, u"Core"_s, 100);
        const QString lock = StackApplyLockFileName(site, u"s1"_s);
        const QDateTime old = QDateTime::currentDateTimeUtc().addMSecs(-2 * StackApplyLockStaleMs);
        {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(lock).lastModified().toUTC() > old.addMSecs(StackApplyLockStaleMs), 5000);
        held.reset();
        QVERIFY(!QFile::exists(lock));
    }

    // Another machine's lock: refused while it was renewed lately, taken over once it is
    // older than StackApplyLockStaleMs.
    void otherMachinesLock_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("taken");
        QTest::newRow("renewed a minute ago") << qint64(60 * 1000) << false;
        QTest::newRow("just within the time") << qint64(StackApplyLockStaleMs - 30 * 1000) << false;
        QTest::newRow("left longer than the time") << qint64(StackApplyLockStaleMs + 60 * 1000) << true;
    }
    void otherMachinesLock()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, taken);
        QTemporaryDir folder;
        const QString site = folder.filePath(u"Labor.kmsite"_s);
        ForgeLock(site, u"s1"_s, 4242, u"anderer-rechner"_s, ageMs);
        std::unique_ptr<TStackApplyLock> held;
        const QString refusal = TakeRefusal(site, u"s1"_s, &held);
        QCOMPARE(bool(held), taken);
        if (!taken)
            QVERIFY2(refusal.startsWith(u"Stack \"Core\" wird gerade von kollegin auf anderer-rechner geändert (seit "_s),
                     qPrintable(refusal));
        else
            QCOMPARE(TStackApplyLock::HolderOf(site, u"s1"_s).Machine, CurrentMachineName());
    }

    // A lock of this machine whose process is gone is taken over at once, however new.
    void deadProcessOnThisMachine()
    {
        QProcess gone;
        gone.start(u"sleep"_s, {u"0.2"_s});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QTemporaryDir folder;
        const QString site = folder.filePath(u"Labor.kmsite"_s);
        ForgeLock(site, u"s1"_s, pid, QSysInfo::machineHostName(), 0);
        std::unique_ptr<TStackApplyLock> held;
        QCOMPARE(TakeRefusal(site, u"s1"_s, &held), QString());
        QVERIFY(held);
        QCOMPARE(TStackApplyLock::HolderOf(site, u"s1"_s).User, CurrentUserName());
    }

    // Stack ids come from a shared file: the lock stays beside the site file whatever they hold.
    void lockStaysBesideTheSiteFile_data()
    {
        QTest::addColumn<QString>("stackId");
        QTest::newRow("uuid") << u"6b1f0c2e-1d2a-4c55-9a77-0d1e2f3a4b5c"_s;
        QTest::newRow("path") << u"../../etc/x"_s;
        QTest::newRow("separators") << u"a/b\\c:d"_s;
    }
    void lockStaysBesideTheSiteFile()
    {
        QFETCH(QString, stackId);
        QTemporaryDir folder;
        const QString site = folder.filePath(u"Labor.kmsite"_s);
        const QFileInfo lock(StackApplyLockFileName(site, stackId));
        QCOMPARE(lock.absolutePath(), QFileInfo(site).absolutePath());
        QVERIFY(lock.fileName().startsWith(u"Labor.kmsite."_s));
        auto held = TStackApplyLock::Take(site, stackId, u"Core"_s);
        QVERIFY(lock.exists());
    }
};

TALMERO_TEST(TestStackApplyLock)
#include "tst_stackapplylock.moc"
