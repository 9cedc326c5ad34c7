// Fuzz target: the plan back to a backup. The input is two configurations separated by a
// line "====" (the backup, then the current one). Planning a configuration back to itself
// plans nothing, and the plan back to the backup is one the planner takes without crashing.
#include "core/errors.h"
#include "core/planner.h"
#include "core/restoreplan.h"
#include "core/runningconfig.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString text = KelmarFuzz::InputText(Data, Size);
    const qsizetype split = text.indexOf(QStringLiteral("\n====\n"));
    const QString backupText = split < 0 ? text : text.left(split);
    const QString currentText = split < 0 ? text : text.mid(split + 6);
    try {
        const auto backup = Kelmar::ParseRunningConfig(backupText);
        const auto current = Kelmar::ParseRunningConfig(currentText);
        const Kelmar::TRestorePlan same = Kelmar::PlanRestore(*current, *current);
        KelmarFuzz::Require(same.Desired.isEmpty() && same.Specs.isEmpty(), "a state planned back to itself plans nothing");
        const Kelmar::TRestorePlan plan = Kelmar::PlanRestore(*backup, *current);
        QStringList commands;
        QStringList errors;
        Kelmar::PlanChanges(*current, plan.Desired, plan.Specs, commands, errors);
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
