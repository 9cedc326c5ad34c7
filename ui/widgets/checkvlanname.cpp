// The name tests of the dialogs and the round trip of a name through its edit.
#include "ui/widgets/checkvlanname.h"

#include "core/namerules.h"
#include "ui/userinteraction.h"

#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

// Tests a VLAN name before use and carries a name through an edit field. CheckVlanName goes from
// refusals to a question: the name rule, then quotes, then special characters, which pass only
// with the user's consent. NameEditText and EditedName work as a pair: the second compares the
// edit with what the first gave it, to tell an untouched name from an edited one.
bool CheckVlanName(IUserInteraction &User, const QString &Name, const QString &Initial)
{
    if (Name != Initial) {
        if (const QString problem = VlanNameProblem(Name.trimmed()); !problem.isEmpty()) {
            User.ShowMessage(problem);
            return false;
        }
    }
    // This test and the next also apply to an unchanged name; only the name rule spares it.
    if (Name.contains(u'"')) {
        User.ShowMessage(u"Der Name darf keine Anführungszeichen enthalten."_s);
        return false;
    }
    // 0x7E is the tilde, the last printable ASCII character, so "ü" (0xFC) leads to the question.
    const bool special = std::any_of(Name.cbegin(), Name.cend(), [](QChar c) { return c.unicode() > 0x7E; });
    if (special)
        return User.Confirm(u"Der Name enthält Umlaute/Sonderzeichen. Nicht jede FastIron-Version speichert diese "
                            u"korrekt. Trotzdem verwenden?"_s,
                            true);
    return true;
}

QString NameEditText(const QString &Initial)
{
    return VisibleName(Initial);
}

QString EditedName(const QLineEdit *Edit, const QString &Initial)
{
    const QString text = Edit->text();
    const QString shown = NameEditText(Initial);
    // Returning the text of an untouched edit would put the visible substitutes into the name
    // itself. A name shown exactly as it is takes the other branch and is trimmed even when
    // untouched.
    return shown != Initial && text == shown ? Initial : text.trimmed();
}

} // namespace Kelmar
