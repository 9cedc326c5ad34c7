// Whether a stack has a port: a plan for a port the stack does not have makes the switch refuse
// its line half way through an apply.
#pragma once

#include "core/planner.h"
#include "core/switchstate.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace Kelmar {

// Built once from a state, asked for many ports.
class TPortPresence {
public:
    explicit TPortPresence(const TSwitchState &State);

    // Why the stack does not have Port, as a German sentence naming it; empty when it has.
    // A port is there when the configuration or the port status names it; on a unit whose
    // port status has not been read, every port of the unit counts. A LAG is there when the
    // configuration names it. A port of a unit the stack does not have never is.
    QString Problem(TPortKey Port) const;

private:
    const TSwitchState &FState;
    QSet<qint64> FUnits;           // units the configuration or the status names
    QSet<qint64> FUnitsWithStatus; // units with at least one port in the status
};

// One message per planned change whose port the stack does not have, for "Vorschau".
QStringList MissingPortErrors(const TSwitchState &State, const TPortChanges &Changes);

} // namespace Kelmar
