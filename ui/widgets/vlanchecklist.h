// TVlanCheckList, the check list of VLANs: items by VLAN id, the checked and enabled ids as
// the selection, and one VLAN that can be taken out of the choice (a port's untagged VLAN,
// which it cannot also carry tagged). Taking a VLAN out keeps its check state aside, so a
// choice that moves on (arrow keys or the wheel in the untagged combo) gives it back as the
// user left it.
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
    // Enables every item except the one of Vid, which is disabled, shown unchecked and marked
    // as the untagged VLAN; 0 (or an id not in the list) enables all. The item taken out before
    // gets back the check state it had when it was taken out (a third state included); the
    // first one taken out after SetItems comes back unchecked.
    void SetDisabled(int Vid);
    // The VLAN taken out by SetDisabled, 0 for none.
    int DisabledVid() const { return FTakenOutVid; }
    const QList<int> &Ids() const { return FIds; }
    int IndexOf(int Vid) const { return int(FIds.indexOf(Vid)); }

private:
    void GiveBack();

    QList<int> FIds;
    int FTakenOutVid = 0;
    int FTakenOutState = 0; // Qt::CheckState of the item when it was taken out
    bool FFirstTakeOut = true;
};

} // namespace Kelmar
