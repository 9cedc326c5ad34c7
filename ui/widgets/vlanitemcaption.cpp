// Caption of a VLAN choice.
#include "ui/widgets/vlanitemcaption.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

QString VlanItemCaption(const TVlanItem &Item)
{
    if (Item.Name.isEmpty())
        return QString::number(Item.Id);
    return u"%1 - %2"_s.arg(Item.Id).arg(Item.Name);
}

} // namespace Kelmar
