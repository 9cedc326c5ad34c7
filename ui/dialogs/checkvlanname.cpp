// The name test of the VLAN dialogs.
#include "ui/dialogs/checkvlanname.h"

#include "ui/main/userinteraction.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

bool CheckVlanName(IUserInteraction &User, const QString &Name)
{
    if (Name.contains(u'"')) {
        User.ShowMessage(u"Der Name darf keine Anführungszeichen enthalten."_s);
        return false;
    }
    const bool special = std::any_of(Name.cbegin(), Name.cend(), [](QChar c) { return c.unicode() > 0x7E; });
    if (special)
        return User.Confirm(u"Der Name enthält Umlaute/Sonderzeichen. Nicht jede FastIron-Version speichert diese "
                            u"korrekt. Trotzdem verwenden?"_s,
                            true);
    return true;
}

} // namespace Kelmar
