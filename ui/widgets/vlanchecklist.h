// TVlanCheckList, the check list of VLANs: items by VLAN id, the checked and enabled ids as
// the selection, and one VLAN that can be taken out of the choice (a port's untagged VLAN,
// which it cannot also carry tagged).
#pragma once

#include "ui/widgets/checklist.h"
#include "ui/widgets/vlanitemcaption.h"

namespace Kelmar {

class TVlanCheckList : public TCheckList {
    Q_OBJECT
public:
    explicit TVlanCheckList(QWidget *AOwner = nullptr);

    // One item per VLAN, captioned with VlanItemCaption; checked when its id is in Selected.
    void SetItems(const QList<TVlanItem> &Items, const QList<int> &Selected);
    // Ids of the checked and enabled items, ascending.
    QList<int> Selected() const;
    // Enables every item except the one of Vid, which is disabled and unchecked; 0 (or an id
    // not in the list) enables all.
    void SetDisabled(int Vid);
    const QList<int> &Ids() const { return FIds; }
    int IndexOf(int Vid) const { return int(FIds.indexOf(Vid)); }

private:
    QList<int> FIds;
};

} // namespace Kelmar
