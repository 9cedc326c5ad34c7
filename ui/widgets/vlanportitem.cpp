// Caption of a port in the VLAN-members dialog.
#include "ui/widgets/vlanportitem.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

QString VlanPortCaption(const TVlanPortItem &Item, bool WithOtherUntagged)
{
    QString caption = Item.Port;
    if (!Item.PortName.isEmpty())
        caption += u"  "_s + Item.PortName;
    if (WithOtherUntagged && !Item.OtherUntagged.isEmpty())
        caption += u"   (jetzt untagged: "_s + Item.OtherUntagged + u")"_s;
    if (!Item.Group.isEmpty())
        caption += u"   [Gruppe „"_s + Item.Group + u"“]"_s;
    return caption;
}

} // namespace Kelmar
