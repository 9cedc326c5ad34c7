// Whether a stack has a port, from its configuration and port status.
#include "core/portpresence.h"

namespace Kelmar {

using namespace Qt::StringLiterals;

TPortPresence::TPortPresence(const TSwitchState &State) : FState(State)
{
    for (auto it = State.UnitModels.cbegin(); it != State.UnitModels.cend(); ++it)
        FUnits.insert(it.key());
    for (TPortKey p : State.AllPorts())
        if (!IsLagKey(p))
            FUnits.insert(UnitOfKey(p));
    for (auto it = State.PortStatus.cbegin(); it != State.PortStatus.cend(); ++it)
        if (!IsLagKey(it.key()))
            FUnitsWithStatus.insert(UnitOfKey(it.key()));
}

QString TPortPresence::Problem(TPortKey Port) const
{
    if (FState.KnownPorts.Has(Port) || FState.PortNames.contains(Port))
        return {};
    if (IsLagKey(Port)) {
        const int number = int(Port - LagKeyBase);
        if (FState.Lags.contains(number))
            return {};
        return u"%1 gibt es auf diesem Stack nicht (keine LAG %2 in der Konfiguration)."_s.arg(PortToStr(Port)).arg(number);
    }
    const qint64 unit = UnitOfKey(Port);
    if (!FUnits.contains(unit))
        return u"Port %1: Unit %2 gehört nicht zu diesem Stack."_s.arg(PortToStr(Port)).arg(unit);
    if (!FUnitsWithStatus.contains(unit))
        return {};
    return u"Port %1 gibt es auf diesem Stack nicht (weder in der Konfiguration noch im Port-Status von Unit %2)."_s
        .arg(PortToStr(Port))
        .arg(unit);
}

QStringList MissingPortErrors(const TSwitchState &State, const TPortChanges &Changes)
{
    const TPortPresence presence(State);
    QStringList errors;
    for (const TPortChange &change : Changes)
        if (const QString problem = presence.Problem(change.Port); !problem.isEmpty())
            errors.append(problem);
    return errors;
}

} // namespace Kelmar
