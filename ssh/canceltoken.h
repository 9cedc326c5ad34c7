// The user's cancel of a running switch action. The window cancels; the session checks the
// token while it waits for the switch and ends plink at once. An action that is about to
// change the switch locks the token first: from then on a cancel is refused, so nothing
// stops a configuration half way.
#pragma once

#include "ssh/ssherror.h"

#include <atomic>
#include <functional>
#include <memory>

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
    // A token of one part of a larger action (one stack of many): the parent's cancel
    // cancels it too, unless it has been locked before.
    TCancelToken(std::function<void()> OnLock, std::shared_ptr<const TCancelToken> Parent)
        : FOnLock(std::move(OnLock)), FParent(std::move(Parent)) {}

    // Any thread. True when the action is now cancelled; false when it was locked before.
    bool Cancel()
    {
        int expected = Open;
        return FState.compare_exchange_strong(expected, Cancelled) || expected == Cancelled;
    }
    // The action's thread. True when no cancel came before; a cancel is refused from now on.
    bool Lock()
    {
        FollowParent();
        int expected = Open;
        if (!FState.compare_exchange_strong(expected, Locked))
            return expected == Locked;
        if (FOnLock)
            FOnLock();
        return true;
    }
    bool IsCancelled() const
    {
        FollowParent();
        return FState.load() == Cancelled;
    }
    bool IsLocked() const { return FState.load() == Locked; }
    // Raises ESshCancelled when cancelled.
    void Check() const
    {
        if (IsCancelled())
            throw ESshCancelled();
    }

private:
    // Takes over the parent's cancel while this token is still open.
    void FollowParent() const
    {
        if (FParent && FParent->IsCancelled()) {
            int expected = Open;
            FState.compare_exchange_strong(expected, Cancelled);
        }
    }

    enum { Open, Cancelled, Locked };
    mutable std::atomic<int> FState{Open};
    std::function<void()> FOnLock;
    std::shared_ptr<const TCancelToken> FParent;
};

} // namespace Kelmar
