// The user's cancel of a running switch action. The window cancels; the session checks the
// token while it waits for the switch and ends plink at once. An action that is about to
// change the switch locks the token first: from then on a cancel is refused, so nothing
// stops a configuration half way.
#pragma once

#include "ssh/ssherror.h"

#include <atomic>
#include <functional>

namespace Kelmar {

// Raised by a session (or an action) whose token was cancelled.
class ESshCancelled : public ESshError {
public:
    ESshCancelled() : ESshError(QStringLiteral("Abgebrochen.")) {}
};

class TCancelToken {
public:
    // Called on the locking thread right after a successful Lock (the window queues from it).
    explicit TCancelToken(std::function<void()> OnLock = {}) : FOnLock(std::move(OnLock)) {}

    // Any thread. True when the action is now cancelled; false when it was locked before.
    bool Cancel()
    {
        int expected = Open;
        return FState.compare_exchange_strong(expected, Cancelled) || expected == Cancelled;
    }
    // The action's thread. True when no cancel came before; a cancel is refused from now on.
    bool Lock()
    {
        int expected = Open;
        if (!FState.compare_exchange_strong(expected, Locked))
            return expected == Locked;
        if (FOnLock)
            FOnLock();
        return true;
    }
    bool IsCancelled() const { return FState.load() == Cancelled; }
    bool IsLocked() const { return FState.load() == Locked; }
    // Raises ESshCancelled when cancelled.
    void Check() const
    {
        if (IsCancelled())
            throw ESshCancelled();
    }

private:
    enum { Open, Cancelled, Locked };
    std::atomic<int> FState{Open};
    std::function<void()> FOnLock;
};

} // namespace Kelmar
