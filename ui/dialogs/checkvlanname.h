// The name test shared by the VLAN dialogs: no double quotes, and characters beyond plain
// ASCII only after the user agreed, since not every FastIron release stores them correctly.
#pragma once

#include <QString>

namespace Kelmar {

class IUserInteraction;

// True when the name may be used; a refusal or question goes through User.
bool CheckVlanName(IUserInteraction &User, const QString &Name);

} // namespace Kelmar
