// The bounded pool of stack workers: an index handed out under a lock, the outcome of each
// stack, and the log blocks released in list order.
#include "ssh/stackpool.h"

#include "core/errors.h"
#include "ssh/canceltoken.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

TStackOutcome RunOne(int Index, const TStackPoolProcs &Procs)
{
    TStackOutcome outcome;
    if (Procs.Cancelled && Procs.Cancelled()) {
        outcome.Cancelled = true;
        return outcome;
    }
    outcome.Started = true;
    const TLogProc log = [&outcome](const QString &Line) { outcome.LogLines.append(Line); };
    try {
        Procs.Work(Index, log);
        outcome.Ok = true;
    } catch (const ESshCancelled &) {
        outcome.Cancelled = true;
    } catch (const EKelmarError &e) {
        outcome.Error = e.Message();
    } catch (const std::exception &e) {
        outcome.Error = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.Error = u"Unbekannter Fehler."_s;
    }
    return outcome;
}

} // namespace

void RunStackPool(int Count, int Workers, const TStackPoolProcs &Procs)
{
    if (Count <= 0)
        return;
    const int workers = std::clamp(Workers, 1, Count);

    std::mutex lock;           // guards next, done, released and the calls of Finished and Block
    int next = 0;              // the next stack to start
    int released = 0;          // stacks whose block has been handed out
    std::vector<std::unique_ptr<TStackOutcome>> done(static_cast<size_t>(Count));

    const auto worker = [&] {
        for (;;) {
            int index;
            {
                std::lock_guard guard(lock);
                if (next >= Count)
                    return;
                index = next++;
            }
            auto outcome = std::make_unique<TStackOutcome>(RunOne(index, Procs));
            std::lock_guard guard(lock);
            if (Procs.Finished)
                Procs.Finished(index, *outcome);
            done[size_t(index)] = std::move(outcome);
            while (released < Count && done[size_t(released)]) {
                if (Procs.Block)
                    Procs.Block(released, *done[size_t(released)]);
                done[size_t(released)]->LogLines.clear();
                ++released;
            }
        }
    };

    if (workers == 1) {
        worker();
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(worker);
    for (std::thread &t : threads)
        t.join();
}

} // namespace Kelmar
