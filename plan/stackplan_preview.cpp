// The preview of a stack's plan: the change planner against the shown state, and the
// "Vorschau" text of the log.
#include "plan/stackplan.h"

#include "core/portpresence.h"
#include "core/textutil.h"
#include "ssh/applytoswitch.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// "  VLAN %-5d %-14s %s"
QString VlanChangeLine(int Vid, const QString &Status, const QString &Name)
{
    // Padding never cuts: a status longer than 14 characters is shown in full and pushes the name
    // to the right.
    return u"  VLAN "_s + QString::number(Vid).leftJustified(5) + u' ' + Status.leftJustified(14) + u' ' + Name;
}

} // namespace

// Errors of the planner, the checks and the port presence test are gathered in one list, so the
// user sees them together. A single error empties the commands, so no partial set can be run;
// warnings are handed on only when there are commands to warn about.
TPreview PlanPreview(const TSwitchState &State, const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                     const TApplyCheckOptions &Checks)
{
    TPreview p;
    p.Specs = Specs;
    p.Changes = PlanChanges(State, Desired, p.Specs, p.Commands, p.Errors);
    const TApplyChecks checks = CheckPlannedChanges(State, p.Changes, p.Specs, Checks);
    p.Errors += checks.Refusals;
    p.Errors += MissingPortErrors(State, p.Changes); // the switch would refuse such a port half way
    if (!p.Errors.isEmpty())
        p.Commands.clear();
    else if (!p.Commands.isEmpty())
        p.Warnings = checks.Warnings;
    return p;
}

TPreview TStackPlan::Preview(const TApplyCheckOptions &Checks)
{
    RequireState();
    TPreview p = PlanPreview(*FState, DesiredPorts(), VlanSpecs(), Checks);

    QStringList &lines = p.Lines;
    lines << QString() << u"=== Vorschau ==="_s;
    if (!p.Specs.isEmpty()) {
        lines << u"VLAN-Änderungen:"_s;
        // The status comes from the plan entry, the name from the spec.
        for (const TVlanSpec &spec : std::as_const(p.Specs))
            lines << VlanChangeLine(spec.Vid, FVlans.value(spec.Vid).Status(), spec.Name);
        lines << QString();
    }
    lines << ChangeListLines(p.Changes, nullptr, [this](int Vid) { return VlanLabel(Vid); });

    // Must come before the branches: a preview with errors or without changes then leaves no older
    // commands behind, and the new ones stored below are not wiped again.
    VoidPreview();
    if (!p.Errors.isEmpty()) {
        for (const QString &line : std::as_const(p.Errors))
            lines << u"FEHLER: "_s + line;
    } else if (!p.Commands.isEmpty()) {
        lines << QString() << u"Befehle (configure terminal):"_s;
        for (const QString &command : std::as_const(p.Commands))
            lines << u"  "_s + command;
        // Kept only for a result without errors that has commands.
        FCommands = p.Commands;
        FWarnings = p.Warnings;
        if (!p.Warnings.isEmpty())
            lines << QString() << p.Warnings;
        lines << u"%1, %2, %3. Mit \"Anwenden\" ausführen."_s.arg(
            CountText(p.Specs.size(), u"VLAN-Änderung"_s, u"VLAN-Änderungen"_s),
            CountText(p.Changes.size(), u"Port"_s, u"Ports"_s), CountText(p.Commands.size(), u"Befehl"_s, u"Befehle"_s));
    } else {
        lines << u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s;
    }
    return p;
}

} // namespace Kelmar
