// The stack-state cache of the open site.
#include "plan/stackstatecache.h"

#include "core/errors.h"
#include "core/runningconfig.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

const TSwitchState *TStackStateCache::Get(const TSiteStack &Stack, const TLogProc &Log)
{
    if (Stack.ConfigText.isEmpty())
        return nullptr;
    const auto it = FEntries.find(Stack.Id);
    // Both times must match, so a newer status alone also leads to a full parse; the status is
    // applied to a freshly parsed state, not on top of an older one.
    if (it != FEntries.end() && it->second.ConfigTime == Stack.ConfigTime && it->second.StatusTime == Stack.StatusTime)
        return it->second.State.get();
    // A pointer returned earlier for this stack ends its life here. Erasing before the parse also
    // means that a failure leaves no outdated entry behind.
    FEntries.erase(Stack.Id);
    try {
        std::unique_ptr<TSwitchState> state = ParseRunningConfig(Stack.ConfigText);
        if (!Stack.StatusText.isEmpty())
            state->ApplyInterfacesBrief(Stack.StatusText);
        // The entry is made only after parsing and status have both succeeded, so Holds stays
        // false after a failure.
        TEntry &entry = FEntries[Stack.Id];
        entry.State = std::move(state);
        entry.ConfigTime = Stack.ConfigTime;
        entry.StatusTime = Stack.StatusTime;
        return entry.State.get();
    } catch (const EKelmarError &e) {
        if (Log)
            Log(u"Konfiguration von Stack \"%1\" nicht lesbar: %2"_s.arg(Stack.DisplayName(), e.Message()));
    } catch (const std::exception &e) {
        if (Log)
            Log(u"Konfiguration von Stack \"%1\" nicht lesbar: %2"_s.arg(Stack.DisplayName(), QString::fromUtf8(e.what())));
    }
    return nullptr;
}

} // namespace Kelmar
