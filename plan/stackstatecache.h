// Parsed switch states of the stacks of the open site that are not selected, so group views
// and the all-stacks preview do not parse every stored configuration again. An entry is valid
// as long as the stack's configuration and status times are the ones it was parsed from.
#pragma once

#include "core/switchstate.h"
#include "sites/sitemodel.h"
#include "ssh/plinksession.h"

#include <QString>
#include <map>
#include <memory>

namespace Kelmar {

class TStackStateCache {
public:
    // The state of the stack's stored configuration (with its stored status); null without a
    // configuration or when it cannot be read, which Log is told about (nothing is cached then).
    const TSwitchState *Get(const TSiteStack &Stack, const TLogProc &Log);
    void Clear() { FEntries.clear(); }
    void Drop(const QString &StackId) { FEntries.erase(StackId); }
    bool Holds(const QString &StackId) const { return FEntries.count(StackId) != 0; }

private:
    struct TEntry {
        std::unique_ptr<TSwitchState> State;
        TDateTime ConfigTime = 0;
        TDateTime StatusTime = 0;
    };
    std::map<QString, TEntry> FEntries;
};

} // namespace Kelmar
