// A VLAN offered for choice in the dialogs, and its caption there.
#pragma once

#include <QString>

namespace Kelmar {

struct TVlanItem {
    int Id = 0;
    QString Name; // may be empty
};

// "20 - Server"; the id alone when the name is empty.
QString VlanItemCaption(const TVlanItem &Item);

} // namespace Kelmar
