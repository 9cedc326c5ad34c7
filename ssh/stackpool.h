// Many stacks at once: a bounded pool of worker threads over a list of stacks. Each stack's
// work runs on one worker with its own log; a failure of one stack is caught and reported
// for that stack only. Results come per stack as soon as it is done, the log lines as one
// block per stack in list order, whatever order the stacks finish in.
#pragma once

#include "ssh/plinksession.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Kelmar {

// How one stack's work ended.
struct TStackOutcome {
    bool Ok = false;
    bool Cancelled = false; // ended by the user's cancel (ESshCancelled), or never started after it
    bool Started = false;   // the work ran (false: cancelled before its turn)
    QString Error;          // the message when neither Ok nor Cancelled
    QStringList LogLines;   // what the stack's work logged, in order
};

struct TStackPoolProcs {
    // The work of stack Index; logs through Log. An exception fails this stack only.
    std::function<void(int Index, const TLogProc &Log)> Work;
    // Asked before a stack's turn; true: the stack is not started (outcome Cancelled).
    std::function<bool()> Cancelled;
    // Right after stack Index has ended, on the worker that ran it, stacks in any order;
    // the calls are not concurrent.
    std::function<void(int Index, const TStackOutcome &Outcome)> Finished;
    // Stack Index's log block, in list order: called once every stack before it has had
    // its block; the calls are not concurrent and follow the stack's Finished.
    std::function<void(int Index, const TStackOutcome &Outcome)> Block;
};

// Runs the work of Count stacks on at most Workers threads at a time (at least one, at most
// Count) and returns when every stack has ended. Workers = 1 takes one stack after the other
// on the calling thread.
void RunStackPool(int Count, int Workers, const TStackPoolProcs &Procs);

} // namespace Kelmar
