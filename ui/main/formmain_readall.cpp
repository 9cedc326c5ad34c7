// "Alle Stacks lesen": every ready stack of the open site read in bounded parallel sessions
// (ssh/stackpool.h runs them); the window only builds the list, stores each result as it
// comes and shows the progress. Stacks that are not ready are listed and never contacted.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "plan/stackroundtrip.h"
#include "sites/datetime.h"
#include "ssh/canceltoken.h"
#include "ssh/ssherror.h"
#include "ssh/stackpool.h"
#include "ssh/stackread.h"
#include "ui/userinteraction.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// One stack to read, filled on the window's thread.
struct TReadTarget {
    // The id is kept instead of a pointer, because the stack is looked up again when its result
    // arrives and may be gone by then.
    QString StackId;
    QString Name;
    TSshParams P;
};

// The busy indicator's step while stacks are read: "Lese Stacks … 3/20" (3 stacks done).
const QString ReadAllStep = u"Lese Stacks"_s;

// Progress of a run, touched only on the window's thread.
struct TRunProgress {
    // Counts every ended stack, whether read, failed or cancelled.
    int Done = 0;
    // Cancelled stacks are not counted as failed.
    int Failed = 0;
    int Total = 0;
};

} // namespace

// Sends all lines in one queued call, so the blocks of stacks read in parallel do not mix in the
// log.
std::function<void(const QStringList &)> TFormMain::WorkerLogBlock()
{
    return [this](const QStringList &Lines) {
        QMetaObject::invokeMethod(
            this,
            [this, Lines] {
                for (const QString &line : Lines)
                    AppendLog(line);
            },
            Qt::QueuedConnection);
    };
}

void TFormMain::StackProgress(int Done, int Failed, int Total)
{
    // A total of 0 empties the text and so takes the progress out of the status line.
    FStackProgress = Total > 0 ? u"Stacks: %1 von %2 fertig, %3 Fehler"_s.arg(Done).arg(Total).arg(Failed) : QString();
    RefreshStatusLine();
}

// Sorts the site's stacks into ready and not ready, then reads the ready ones in a pool run by one
// worker. Each result returns to the window in its own queued call and is stored there at once, so
// stacks already stored are kept if others fail or the run is cancelled.
void TFormMain::DoReadAllStacks()
{
    CheckNotBusy();
    if (!FSite)
        throw EConfigError(u"Kein Standort geöffnet (Menü \"Standort\")."_s);
    SaveBeforeConnecting();
    // One token for the whole run: every stack's token is tied to it, and the pool asks it through
    // procs.Cancelled.
    const auto cancel = NewCancelToken();
    QList<TReadTarget> targets;
    QStringList notReady;
    for (const auto &stackPtr : FSite->Stacks) {
        const TSiteStack &stack = *stackPtr;
        QString reason;
        // Only the reason is collected here; it is logged after the start, or right away if no
        // stack is ready.
        if (!StackReadiness(stack, reason)) {
            notReady << u"Stack \"%1\": nicht bereit – %2 – nicht gelesen."_s.arg(stack.DisplayName(), reason);
            continue;
        }
        TReadTarget target{stack.Id, stack.DisplayName(), SshParamsOf(stack)};
        // The stack's own token follows the run's cancel until its session ends.
        target.P.Cancel = std::make_shared<TCancelToken>(std::function<void()>{}, cancel);
        targets.append(target);
    }
    const int workers = FSettingsFile.Settings().ParallelSessions;
    if (targets.isEmpty()) {
        Log(QString());
        for (const QString &line : std::as_const(notReady))
            Log(line);
        FUser.ShowMessage(u"Kein Stack des Standorts ist bereit zum Lesen – siehe Protokoll."_s);
        return;
    }
    auto progress = std::make_shared<TRunProgress>();
    progress->Total = int(targets.size());
    RunAsync(
        u"Alle Stacks lesen: %1 Stack(s) des Standorts „%2“, %3 gleichzeitig"_s.arg(targets.size())
            .arg(FSite->Name)
            .arg(std::min(workers, int(targets.size()))),
        [this, targets, workers, progress, cancel, block = WorkerLogBlock(), log = WorkerLog()] {
            // Each result is written by the worker of its stack only and read after it ended.
            std::vector<std::shared_ptr<TStackRead>> results(size_t(targets.size()));
            // The callbacks refer to local variables of this function, so RunStackPool must not
            // return before the last of them has ended.
            TStackPoolProcs procs;
            procs.Cancelled = [cancel] { return cancel->IsCancelled(); };
            procs.Work = [&](int Index, const TLogProc &Log) {
                const TReadTarget &t = targets[Index];
                // Each stack writes to its own slot of a vector that never changes its size, so
                // parallel workers do not share an element. If ReadStack throws, the slot stays
                // empty.
                results[size_t(Index)] = std::make_shared<TStackRead>(ReadStack(t.P, Log));
            };
            procs.Finished = [&](int Index, const TStackOutcome &Outcome) {
                const TReadTarget &t = targets[Index];
                // Id, host and result are captured by value, since the locals of the worker may be
                // gone when the window runs this.
                QMetaObject::invokeMethod(
                    this,
                    [this, progress, id = t.StackId, host = t.P.Host, result = results[size_t(Index)],
                     ok = Outcome.Ok, failed = !Outcome.Ok && !Outcome.Cancelled] {
                        ++progress->Done;
                        // The result may be dereferenced only for a successful stack; after a
                        // failure or a cancel the pointer can be null.
                        if (ok)
                            ReadAllStackDone(id, host, *result);
                        if (failed)
                            ++progress->Failed;
                        // Called after both counters are updated. With 5 stacks, the third ending
                        // as the first failure shows 3 of 5 done and 1 error.
                        StackProgress(progress->Done, progress->Failed, progress->Total);
                        ShowStep(ReadAllStep, progress->Done, progress->Total);
                    },
                    Qt::QueuedConnection);
                results[size_t(Index)].reset(); // handed to the window
            };
            int failed = 0, cancelled = 0;
            QString failures;
            procs.Block = [&](int Index, const TStackOutcome &Outcome) {
                const TReadTarget &t = targets[Index];
                QStringList lines{QString(), u"--- Stack \"%1\" (%2) ---"_s.arg(t.Name, t.P.Host)};
                lines += Outcome.LogLines;
                if (Outcome.Ok) {
                    lines << u"Stack \"%1\": gelesen."_s.arg(t.Name);
                } else if (Outcome.Cancelled) {
                    // Started tells a session cut off midway from a stack whose turn never came.
                    lines << (Outcome.Started ? u"Stack \"%1\": abgebrochen – nichts gespeichert."_s.arg(t.Name)
                                              : u"Stack \"%1\": abgebrochen – nicht gelesen."_s.arg(t.Name));
                    ++cancelled;
                } else {
                    lines << u"FEHLER Stack \"%1\": %2"_s.arg(t.Name, Outcome.Error);
                    // Each entry starts with its own line break, so the list follows directly
                    // after the colon of the final message.
                    failures += u"\r\n"_s + t.Name + u": "_s + Outcome.Error;
                    ++failed;
                }
                block(lines);
            };
            RunStackPool(int(targets.size()), workers, procs);
            // What neither failed nor was cancelled has been read: 10 stacks with 2 failed and 3
            // cancelled give 5.
            const int read = int(targets.size()) - failed - cancelled;
            log(QString());
            log(u"Fertig: %1 Stack(s) gelesen, %2 mit Fehler, %3 abgebrochen."_s.arg(read).arg(failed).arg(cancelled));
            // Queued after the pool has ended, so it runs behind the results of all stacks. It has
            // to stand before the throw, which would skip it.
            QMetaObject::invokeMethod(
                this,
                [this] { RefreshGroupGrid(); },
                Qt::QueuedConnection);
            // One failed stack is enough to end the action with an error, yet the results of the
            // others stay stored. Cancelled stacks alone do not raise it.
            if (failed > 0)
                throw ESshError(u"%1 von %2 Stack(s) konnten nicht gelesen werden:%3"_s.arg(failed)
                                    .arg(targets.size())
                                    .arg(failures));
        },
        cancel, true);
    for (const QString &line : std::as_const(notReady))
        Log(line);
    // The worker's progress calls are queued for this same thread, so the starting values of 0 are
    // shown before the first of them runs.
    StackProgress(0, 0, progress->Total);
    ShowStep(ReadAllStep, 0, progress->Total);
}

void TFormMain::ReadAllStackDone(const QString &StackId, const QString &Host, TStackRead &Result)
{
    TSiteStack *stack = FSite ? FSite->StackById(StackId) : nullptr;
    // The site may have been closed or the stack removed while it was read; its result is then
    // dropped.
    if (!stack)
        return;
    // Must precede the move of the state below, as it still needs the complete result.
    const QString source = TStackRoundTrip::StoreRead(*stack, Host, Result);
    // Only the selected stack is shown anew. For another one the window keeps its present view,
    // and just the cached state and the group table are renewed.
    if (stack == FStack) {
        LoadDeviceTables();
        ShowState(std::move(Result.State), source, true);
    } else {
        // The new configuration time makes the cache parse the stack anew on its next use.
        FStackStates.Drop(StackId);
        RefreshGroupGrid();
    }
    // Saved after each stack, not at the end of the run, so a later failure does not cost the
    // results already in.
    SaveSiteNow();
}

} // namespace Kelmar
