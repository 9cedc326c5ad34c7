// The check list of VLANs.
#include "ui/widgets/vlanchecklist.h"

#include <QListWidget>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

TVlanCheckList::TVlanCheckList(QWidget *AOwner) : TCheckList(AOwner)
{
    SetFilterPrompt(u"Filter: Nummer oder Name"_s);
}

void TVlanCheckList::SetItems(const QList<TVlanItem> &Items, const QList<int> &Selected)
{
    FIds.clear();
    FTakenOutVid = 0;
    FFirstTakeOut = true;
    QStringList captions;
    QList<bool> checked;
    for (const TVlanItem &item : Items) {
        FIds << item.Id;
        captions << VlanItemCaption(item);
        checked << Selected.contains(item.Id);
    }
    SetCaptions(captions, checked);
}

QList<int> TVlanCheckList::Selected() const
{
    QList<int> ids;
    for (int i = 0; i < FIds.size(); ++i) {
        if (Checked(i) && ItemEnabled(i))
            ids << FIds.at(i);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void TVlanCheckList::SetDisabled(int Vid)
{
    const int index = Vid != 0 ? IndexOf(Vid) : -1;
    const int vid = index >= 0 ? Vid : 0;
    if (vid == FTakenOutVid)
        return;
    GiveBack();
    if (index < 0)
        return;
    QListWidgetItem *item = List()->item(index);
    FTakenOutVid = vid;
    // The untagged VLAN the items start with is not carried tagged as well, whatever the
    // tagged list handed in says: moving away from it leaves it unticked.
    FTakenOutState = FFirstTakeOut ? Qt::Unchecked : item->checkState();
    FFirstTakeOut = false;
    SetChecked(index, false);
    SetItemEnabled(index, false);
    item->setToolTip(u"Untagged-VLAN – nicht zusätzlich tagged wählbar"_s);
}

void TVlanCheckList::GiveBack()
{
    const int index = FTakenOutVid != 0 ? IndexOf(FTakenOutVid) : -1;
    FTakenOutVid = 0;
    if (index < 0)
        return;
    QListWidgetItem *item = List()->item(index);
    SetItemEnabled(index, true);
    item->setCheckState(Qt::CheckState(FTakenOutState));
    item->setToolTip(QString());
}

} // namespace Kelmar
