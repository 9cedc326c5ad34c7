// The bounded pool over many stacks: never more workers than allowed, one block per stack in
// list order whatever order the stacks end in, one stack's failure kept to itself, a cancel
// that stops stacks not yet started; and the stack token that follows the run's cancel
// until it is locked.
#include "core/errors.h"
#include "ssh/canceltoken.h"
#include "ssh/stackpool.h"
#include "testregistry.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace Kelmar;
using namespace Qt::StringLiterals;

class TestStackPool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blocksInListOrder_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("expectedPeak");
        QTest::newRow("one after another") << 1 << 1;
        QTest::newRow("three at once") << 3 << 3;
        QTest::newRow("more workers than stacks") << 16 << 7;
    }
    // With room for more than one, stack 0 ends only after stack 1 has finished, so stacks end
    // out of list order; stack 2 fails. Every stack still runs, each block holds only its own lines, blocks come in list
    // order and after the stack's Finished.
    void blocksInListOrder()
    {
        QFETCH(int, workers);
        QFETCH(int, expectedPeak);
        constexpr int count = 7;
        std::atomic<int> running{0}, peak{0};
        std::mutex lock;
        QList<int> finished, blocks;
        QStringList failures;
        bool linesOwn = true;
        QSemaphore oneEnded;
        TStackPoolProcs procs;
        procs.Work = [&](int Index, const TLogProc &Log) {
            const int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            Log(u"start %1"_s.arg(Index));
            if (Index == 0 && workers > 1)
                oneEnded.tryAcquire(1, 30000);
            Log(u"end %1"_s.arg(Index));
            --running;
            if (Index == 2)
                throw EKelmarError(u"Verbindung verloren"_s);
        };
        procs.Finished = [&](int Index, const TStackOutcome &Outcome) {
            std::lock_guard guard(lock);
            finished << Index;
            if (!Outcome.Ok)
                failures << Outcome.Error;
            if (Index == 1)
                oneEnded.release();
        };
        procs.Block = [&](int Index, const TStackOutcome &Outcome) {
            std::lock_guard guard(lock);
            if (!finished.contains(Index))
                linesOwn = false;
            if (Outcome.LogLines != QStringList{u"start %1"_s.arg(Index), u"end %1"_s.arg(Index)})
                linesOwn = false;
            if (Outcome.Ok != (Index != 2))
                linesOwn = false;
            blocks << Index;
        };
        RunStackPool(count, workers, procs);
        QCOMPARE(blocks, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(finished.size(), count);
        QVERIFY(linesOwn);
        QCOMPARE(failures, QStringList{u"Verbindung verloren"_s});
        QVERIFY(peak.load() <= expectedPeak);
        if (workers > 1) {
            QVERIFY(peak.load() >= 2);
            QVERIFY(finished.first() != 0); // the stacks did end out of list order
        }
    }

    // A cancel during the run: stacks not yet started are never started; the running ones end.
    void cancelStopsStacksNotStarted()
    {
        auto cancel = std::make_shared<TCancelToken>();
        QList<int> started;
        std::mutex lock;
        QList<TStackOutcome> outcomes(6);
        QSemaphore cancelled;
        TStackPoolProcs procs;
        procs.Cancelled = [&] { return cancel->IsCancelled(); };
        procs.Work = [&](int Index, const TLogProc &) {
            {
                std::lock_guard guard(lock);
                started << Index;
            }
            // Stack 0 is still running when stack 1 cancels the run.
            if (Index == 1) {
                cancel->Cancel();
                cancelled.release();
            } else if (Index == 0) {
                cancelled.tryAcquire(1, 30000);
            }
        };
        procs.Block = [&](int Index, const TStackOutcome &Outcome) { outcomes[Index] = Outcome; };
        RunStackPool(6, 2, procs);
        std::sort(started.begin(), started.end());
        QCOMPARE(started, (QList<int>{0, 1}));
        QVERIFY(outcomes[0].Ok && outcomes[1].Ok);
        for (int i = 2; i < 6; ++i)
            QVERIFY(outcomes[i].Cancelled && !outcomes[i].Started && !outcomes[i].Ok);
    }

    // A stack's token follows the run's cancel while open; once locked (configuring) it does not.
    void stackTokenFollowsRunUntilLocked()
    {
        auto run = std::make_shared<TCancelToken>();
        TCancelToken locked({}, run), open({}, run), late({}, run);
        QVERIFY(locked.Lock());
        QVERIFY(run->Cancel());
        QVERIFY(!locked.IsCancelled());
        QVERIFY(locked.IsLocked());
        QVERIFY(open.IsCancelled());
        QVERIFY(!late.Lock()); // a stack about to configure after the cancel does not begin
        QVERIFY_THROWS_EXCEPTION(ESshCancelled, open.Check());
    }
};

TALMERO_TEST(TestStackPool)
#include "tst_stackpool.moc"
