// The name tests of the dialogs: the switch's name rule (core/namerules.h) for a name the
// user changed, and for VLAN names no double quotes, and characters beyond plain ASCII only
// after the user agreed, since not every FastIron release stores them correctly. A name
// edit shows a name read from the switch with refused characters made visible; left as
// shown, it gives the name back unchanged.
#pragma once

#include <QString>

class QLineEdit;

namespace Kelmar {

class IUserInteraction;

// True when the name may be used; a refusal or question goes through User. Initial is the
// name the dialog started with: left unchanged, it is not held against the name rule.
bool CheckVlanName(IUserInteraction &User, const QString &Name, const QString &Initial = {});

// The text a name edit starts with (VisibleName).
QString NameEditText(const QString &Initial);
// What a name edit gives back: Initial while the edit still shows NameEditText(Initial) of a
// name with refused characters, otherwise the trimmed text.
QString EditedName(const QLineEdit *Edit, const QString &Initial);

} // namespace Kelmar
