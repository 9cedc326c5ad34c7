// The preview of every stack of a site with its text: per stack the VLAN actions, the login,
// the port change table, the commands and warnings; stacks not read with plans are skipped,
// stacks that are not ready are named; a summary at the end.
#include "plan/stackroundtrip.h"

#include "ssh/applytoswitch.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// The action word of a VLAN spec against the stack's state; empty for none.
QString VlanAction(const TVlanSpec &Spec, const TSwitchState &State)
{
    // The checks run in order and the first match wins. With VLAN 20 in State under the name
    // Office, a spec for 20 named Lab gives "umbenennen", a spec for 30 gives "neu", and a delete
    // of 30 gives an empty text because there is nothing to remove.
    const bool has = State.Vlans.contains(Spec.Vid);
    if (Spec.Delete)
        return has ? u"löschen"_s : QString();
    // A default VLAN that State.Vlans does not list is not reported as new. It cannot fall through
    // to a rename either, since that test needs has.
    if (!has && Spec.Vid != State.DefaultVlan)
        return u"neu"_s;
    if (!Spec.Name.isEmpty() && has && Spec.Name != State.Vlans.value(Spec.Vid).Name)
        return u"umbenennen"_s;
    return {};
}

} // namespace

// Stacks are worked through in site order, and each adds one entry to result.Stacks whichever
// branch it takes. The callbacks supply what this method does not work out itself: the parsed
// state, the check options and the reason a stack is not ready, where an empty reason means ready.
TSitePreview TStackRoundTrip::PreviewAll(const TStackStateOf &StateOf, const QHash<int, QString> &Names,
                                         const std::function<TApplyCheckOptions(const TSiteStack &)> &CheckOf,
                                         const std::function<QString(const TSiteStack &)> &NotReady) const
{
    TSitePreview result;
    QStringList &lines = result.Lines;
    lines << u"=== Vorschau – alle Stacks des Standorts „%1“ ==="_s.arg(FSite.Name);
    for (const auto &stackPtr : FSite.Stacks) {
        const TSiteStack &stack = *stackPtr;
        TStackPreviewEntry entry;
        entry.StackId = stack.Id;
        entry.Name = stack.DisplayName();
        const TSwitchState *state = StateOf(stack);
        // Without a state there is nothing to compare the plans with. Such a stack is counted as
        // skipped and gets a line only when it has plans; otherwise just its entry, with Planned
        // false, records it.
        if (!state) {
            entry.Planned = HasPlans(stack);
            if (entry.Planned) {
                lines << u"Stack \"%1\": noch keine Konfiguration gelesen – übersprungen (Stack wählen, \"Vom Switch "
                         u"lesen\")."_s.arg(entry.Name);
                ++result.Skipped;
            }
            result.Stacks << entry;
            continue;
        }
        entry.Desired = StackDesired(FSite, stack, *state, &Names);
        entry.Preview = PlanPreview(*state, entry.Desired.Desired, entry.Desired.Specs, CheckOf(stack));
        const TPreview &preview = entry.Preview;
        // Errors are tested before commands, so a stack that has both counts as failed and its
        // commands are neither listed nor added to the total.
        if (!preview.Errors.isEmpty()) {
            entry.Kind = TStackPreviewEntry::Errors;
            lines << u"Stack \"%1\": FEHLER"_s.arg(entry.Name);
            for (const QString &e : preview.Errors)
                lines << u"  FEHLER: "_s + e;
            result.Errors += int(preview.Errors.size());
            ++result.Failed;
        } else if (!preview.Commands.isEmpty()) {
            entry.Kind = TStackPreviewEntry::Changes;
            lines << QString();
            lines << u"--- Stack \"%1\" (%2): %3 Port(s), %4 Befehl(e)"_s.arg(entry.Name, stack.Host)
                         .arg(preview.Changes.size())
                         .arg(preview.Commands.size());
            for (const TVlanSpec &spec : entry.Desired.Specs) {
                const QString action = VlanAction(spec, *state);
                if (!action.isEmpty())
                    lines << u"  VLAN "_s + QString::number(spec.Vid).leftJustified(5) + u' ' + action.leftJustified(11)
                                 + u' ' + spec.Name;
            }
            lines << u"  Login: "_s + LoginOf(stack).Description();
            LogChangeList(preview.Changes, state, [&lines](const QString &Line) { lines << Line; });
            lines << u"  Befehle (configure terminal):"_s;
            for (const QString &c : preview.Commands)
                lines << u"    "_s + c;
            for (const QString &w : preview.Warnings)
                lines << u"  "_s + w;
            result.Commands += int(preview.Commands.size());
            result.Warnings += int(preview.Warnings.size());
            // Readiness is asked only for stacks with commands. With 2 preview warnings and a
            // reason given, Warnings grows by 3 and Skipped by 1 while Ready stays the same; the
            // entry keeps the kind Changes and its commands remain in the total.
            entry.NotReady = NotReady(stack);
            if (entry.NotReady.isEmpty()) {
                ++result.Ready;
            } else {
                lines << u"  ACHTUNG: "_s + entry.NotReady + u" – wird bei \"Anwenden – alle Stacks\" übersprungen."_s;
                ++result.Warnings;
                ++result.Skipped;
            }
        } else {
            entry.Kind = TStackPreviewEntry::Unchanged;
            lines << u"Stack \"%1\": keine Änderungen."_s.arg(entry.Name);
        }
        result.Stacks << entry;
    }
    lines << QString();
    // These three numbers need not add up to the number of stacks: unchanged stacks and unread
    // stacks without plans are in none of them.
    lines << u"Zusammenfassung: %1 Stack(s) bereit zum Anwenden, %2 übersprungen, %3 mit Fehlern."_s.arg(result.Ready)
                 .arg(result.Skipped)
                 .arg(result.Failed);
    if (result.Ready > 0)
        lines << u"Mit \"Anwenden – alle Stacks\" ausführen (Stand der Switche wird vorher je Stack erneut geprüft)."_s;
    return result;
}

} // namespace Kelmar
